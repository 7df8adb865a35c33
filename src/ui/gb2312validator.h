#pragma once

#include <QValidator>

#include <functional>

// Accepts only what the database can hold: GB 2312 characters, at most so many bytes.
class Gb2312Validator : public QValidator
{
public:
    Gb2312Validator(int maxBytes, QObject *parent);

    State validate(QString &input, int &position) const override;

    // Told why a text was refused, so that the window can say it.
    std::function<void(const QString &why)> refused;

private:
    int m_maxBytes;
};
