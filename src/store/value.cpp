/*
 * Converts the variant values read from the database into integers and text, and trims text by
 * code point rather than by Qt's idea of whitespace.
 */
#include "store/value.h"

namespace store {

qint64 toInt(const Value &v)
{
    if (const auto *i = std::get_if<qint64>(&v))
        return *i;
    if (const auto *s = std::get_if<QString>(&v))
        return s->trimmed().toLongLong();
    return 0;
}

QString toText(const Value &v)
{
    if (const auto *s = std::get_if<QString>(&v))
        return *s;
    if (const auto *i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (const auto *b = std::get_if<QByteArray>(&v))
        return QString::fromLatin1(*b);
    return {};
}

}

namespace store {

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

}
