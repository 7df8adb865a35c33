#pragma once

#include <QValidator>

// Accepts only what the database can hold: GB 2312 characters, at most so many bytes.
class Gb2312Validator : public QValidator
{
public:
    Gb2312Validator(int maxBytes, QObject *parent);

    State validate(QString &input, int &position) const override;
    // Why the last text refused was refused, for the window to say when typing is; empty
    // once a text is taken again.
    QString lastRefusal() const { return m_refusal; }
    // What is said of a text too long, in place of the byte count alone.
    void setTooLong(const QString &text) { m_tooLong = text; }

private:
    int m_maxBytes;
    QString m_tooLong;
    mutable QString m_refusal;
};
