#include "ui/gb2312validator.h"

#include "store/gb2312.h"

Gb2312Validator::Gb2312Validator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State Gb2312Validator::validate(QString &input, int &) const
{
    if (store::gb2312::firstUnencodable(input) >= 0 || store::gb2312::byteLength(input) > m_maxBytes)
        return Invalid;
    return Acceptable;
}
