#include "store/gb2312.h"

#include "store/databaseerror.h"

#include <array>
#include <cstdint>

#include <iconv.h>

namespace store::gb2312 {

namespace {

// GBK pairs as read: lead 0x81-0xFE, trail 0x40-0xFE (0x7F is never a trail).
constexpr int firstLead = 0x81;
constexpr int lastLead = 0xFE;
constexpr int firstTrail = 0x40;
constexpr int lastTrail = 0xFE;
constexpr int trailCount = lastTrail - firstTrail + 1;

// GB 2312 proper, the only pairs ever written.
constexpr int firstGbByte = 0xA1;
constexpr int lastGbLead = 0xF7;
constexpr int lastGbTrail = 0xFE;

// Shown in an error message before the value is cut short with "…".
constexpr qsizetype shownValueLength = 40;

class Converter
{
public:
    explicit Converter(const char *from)
        : m_cd(iconv_open("UTF-16LE", from))
    {
        if (m_cd == iconv_t(-1)) {
            throw DatabaseError(
                QStringLiteral("无法载入 GB 2312 编码表：系统的 iconv 不支持“%1”编码。")
                    .arg(QLatin1StringView(from)));
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    // The one BMP character a byte pair stands for; 0 if the pair is not one character.
    char16_t convert(int lead, int trail) const
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char in[2] = {char(lead), char(trail)};
        unsigned char out[4] = {};
        char *inPtr = in;
        size_t inLeft = sizeof in;
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0
            || outLeft != sizeof out - 2) {
            return 0;
        }
        const char16_t ch = char16_t(out[0] | out[1] << 8);
        // A pair that read as ASCII or half a surrogate could not be written back as it came.
        if (ch < 0x80 || QChar::isSurrogate(ch))
            return 0;
        return ch;
    }

private:
    iconv_t m_cd;
};

struct Tables
{
    Tables()
    {
        const Converter gbk("GBK");
        for (int lead = firstLead; lead <= lastLead; ++lead) {
            for (int trail = firstTrail; trail <= lastTrail; ++trail) {
                if (trail != 0x7F)
                    decoded[index(lead, trail)] = gbk.convert(lead, trail);
            }
        }

        // Each pair of GB 2312 proper is written from its GB 2312 character, and also from
        // the character it is read as (GBK differs at A1A4 and A1AA), so that what was read
        // is written back unchanged.
        const Converter gb2312("GB2312");
        for (int lead = firstGbByte; lead <= lastGbLead; ++lead) {
            for (int trail = firstGbByte; trail <= lastGbTrail; ++trail) {
                const char16_t ch = gb2312.convert(lead, trail);
                if (ch == 0)
                    continue;
                const auto pair = std::uint16_t(lead << 8 | trail);
                encoded[ch] = pair;
                char16_t &read = decoded[index(lead, trail)];
                if (read == 0)
                    read = ch;
                else if (encoded[read] == 0)
                    encoded[read] = pair;
            }
        }
    }

    static int index(int lead, int trail)
    {
        return (lead - firstLead) * trailCount + (trail - firstTrail);
    }

    // 0 when the pair is out of range or stands for no character.
    char16_t decode(uchar lead, uchar trail) const
    {
        if (lead < firstLead || lead > lastLead || trail < firstTrail || trail > lastTrail)
            return 0;
        return decoded[index(lead, trail)];
    }

    bool canEncode(char16_t ch) const { return ch < 0x80 || encoded[ch] != 0; }

    std::array<char16_t, (lastLead - firstLead + 1) * trailCount> decoded{};
    // Lead byte in the high half; 0 when the character cannot be written.
    std::array<std::uint16_t, 0x10000> encoded{};
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

qsizetype findUnencodable(const Tables &t, const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!t.canEncode(units[i]))
            return i;
    }
    return -1;
}

// The value as an error message shows it: cut short, but never inside a surrogate pair.
QString shownValue(const QString &text)
{
    if (text.size() <= shownValueLength)
        return text;
    qsizetype length = shownValueLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length) + QStringLiteral("…");
}

[[noreturn]] void refuse(const QString &text, qsizetype at, const QString &fieldName)
{
    char32_t code = text.at(at).unicode();
    qsizetype length = 1;
    if (QChar::isHighSurrogate(code) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        length = 2;
    }
    const QString character = text.mid(at, length);
    const QString codePoint =
        QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    if (fieldName.isEmpty()) {
        throw DatabaseError(
            QStringLiteral("“%1”中的字符“%2”（%3）无法保存：它不在 GB 2312 字符集中。")
                .arg(shownValue(text), character, codePoint));
    }
    throw DatabaseError(
        QStringLiteral("字段“%1”的值“%2”中的字符“%3”（%4）无法保存：它不在 GB 2312 字符集中。")
            .arg(fieldName, shownValue(text), character, codePoint));
}

}

QByteArray encode(const QString &text, const QString &fieldName)
{
    const Tables &t = tables();
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char *dst = out.data();
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = units[i];
        if (ch < 0x80) {
            *dst++ = char(ch);
            continue;
        }
        const std::uint16_t pair = t.encoded[ch];
        if (pair == 0)
            refuse(text, i, fieldName);
        *dst++ = char(pair >> 8);
        *dst++ = char(pair & 0xFF);
    }
    out.truncate(dst - out.constData());
    return out;
}

int firstUnencodable(const QString &text)
{
    return int(findUnencodable(tables(), text));
}

QString decode(const char *data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    int i = 0;
    while (i < size && bytes[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(data, size);

    const Tables &t = tables();
    // Every byte gives at most one UTF-16 unit.
    QString out(size, Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *dst = begin;
    for (int k = 0; k < i; ++k)
        *dst++ = bytes[k];
    while (i < size) {
        const uchar lead = bytes[i];
        if (lead < 0x80) {
            *dst++ = lead;
            ++i;
        } else if (i + 1 == size) {
            *dst++ = QChar::ReplacementCharacter;
            ++i;
        } else {
            const uchar trail = bytes[i + 1];
            const char16_t ch = t.decode(lead, trail);
            if (ch != 0) {
                *dst++ = ch;
                i += 2;
            } else {
                // An unknown pair is one character lost; an ASCII byte after a bad lead
                // byte is read again on its own, so a stray byte never swallows it.
                *dst++ = QChar::ReplacementCharacter;
                i += (trail < 0x80 || lead < firstLead || lead > lastLead) ? 1 : 2;
            }
        }
    }
    out.truncate(dst - begin);
    return out;
}

QString decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), int(bytes.size()));
}

int cutLength(const char *data, int size, int maxBytes)
{
    const int limit = qMin(size, maxBytes);
    int length = 0;
    while (length < limit) {
        const int step = uchar(data[length]) < 0x80 ? 1 : 2;
        if (length + step > limit)
            break;
        length += step;
    }
    return length;
}

QByteArray cut(const QByteArray &bytes, int maxBytes)
{
    return bytes.left(cutLength(bytes.constData(), int(bytes.size()), maxBytes));
}

int byteLength(const QString &text)
{
    int length = 0;
    for (const QChar ch : text)
        length += unitBytes(ch);
    return length;
}

QString storable(QString text, int maxBytes)
{
    for (int at = firstUnencodable(text); at >= 0; at = firstUnencodable(text)) {
        const int units = text.at(at).isHighSurrogate() && at + 1 < text.size() ? 2 : 1;
        text.replace(at, units, QLatin1Char('?'));
    }
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        bytes += unitBytes(text.at(i));
        if (bytes > maxBytes)
            return text.left(i);
    }
    return text;
}

}
