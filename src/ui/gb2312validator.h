#pragma once

#include <QValidator>

// Accepts only what the database can hold: GB 2312 characters, at most so many bytes.
class Gb2312Validator : public QValidator
{
public:
    Gb2312Validator(int maxBytes, QObject *parent);

    State validate(QString &input, int &position) const override;
    // Why the last text refused was refused, for the window to say when typing is.
    QString lastRefusal() const { return m_refusal; }

private:
    int m_maxBytes;
    mutable QString m_refusal;
};
