#pragma once

#include <QValidator>

#include <functional>

class QLineEdit;

// Accepts only what the database can hold in a one-line box: GB 2312 characters, at
// most so many bytes. Line breaks and tabs (a pasted text) become blanks. A paste (or an
// input method's phrase) of more than fits keeps what fits, cut at the end of what came,
// and is said through onCut, unless the box takes nothing cut (a password); a character
// typed into a full box is refused.
class Gb2312Validator : public QValidator
{
public:
    Gb2312Validator(int maxBytes, QLineEdit *box);

    State validate(QString &input, int &position) const override;
    // Why the last text refused was refused, for the window to say when typing is; empty
    // once a text is taken again.
    QString lastRefusal() const { return m_refusal; }
    // What is said of a text too long, in place of the byte count alone.
    void setTooLong(const QString &text) { m_tooLong = text; }
    // Told that a pasted text was cut to what fits; the argument says so.
    std::function<void(const QString &why)> onCut;
    // A password cut short would not be the one the user means: refused whole instead.
    void setCutsPastes(bool cuts) { m_cutsPastes = cuts; }

private:
    QString tooLong() const;

    int m_maxBytes;
    QString m_tooLong;
    bool m_cutsPastes = true;
    // The box's text before the change being validated.
    QString m_before;
    mutable QString m_refusal;
};
