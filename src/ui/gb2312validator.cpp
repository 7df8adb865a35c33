#include "ui/gb2312validator.h"

#include "store/gb2312.h"

Gb2312Validator::Gb2312Validator(int maxBytes, QObject *parent)
    : QValidator(parent)
    , m_maxBytes(maxBytes)
{
}

QValidator::State Gb2312Validator::validate(QString &input, int &) const
{
    const qsizetype at = store::gb2312::firstUnencodable(input);
    if (at >= 0) {
        const qsizetype width = input[at].isHighSurrogate() && at + 1 < input.size() ? 2 : 1;
        m_refusal = QStringLiteral("“%1”无法保存：它不在 GB 2312 字符集中。").arg(input.mid(at, width));
        return Invalid;
    }
    if (store::gb2312::byteLength(input) > m_maxBytes) {
        m_refusal = m_tooLong.isEmpty() ? QStringLiteral("最多 %1 个字节（一个汉字占两个字节）。").arg(m_maxBytes) : m_tooLong;
        return Invalid;
    }
    m_refusal.clear();
    return Acceptable;
}
