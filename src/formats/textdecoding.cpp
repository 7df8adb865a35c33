#include "formats/textdecoding.h"

#include <QStringDecoder>

namespace formats {

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF", 3);
const QByteArray Gb18030Mark("\x84\x31\x95\x33", 4);
const QByteArray Utf16LeMark("\xFF\xFE", 2);
const QByteArray Utf16BeMark("\xFE\xFF", 2);

bool validUtf8(const QByteArray &bytes, bool mayBeCut)
{
    QByteArrayView probe(bytes);
    // A sniffed start may end inside a character; drop up to three trailing bytes of one.
    if (mayBeCut) {
        qsizetype i = probe.size() - 1;
        int back = 0;
        while (i >= 0 && back < 3 && (uchar(probe[i]) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        if (i >= 0 && uchar(probe[i]) >= 0xC0)
            probe.truncate(i);
    }
    return probe.isValidUtf8();
}

}

// Text as Windows and Chinese editors write it: UTF-8 or GB 18030, either with its
// byte-order mark or without, or UTF-16 with its mark. Bytes that are neither decode
// as far as they go, the rest as replacement characters.
QString decodeText(const QByteArray &bytes, bool mayBeCut)
{
    if (bytes.startsWith(Utf16LeMark) || bytes.startsWith(Utf16BeMark)) {
        QStringDecoder utf16(bytes.startsWith(Utf16LeMark) ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    if (bytes.startsWith(Utf8Mark))
        return QString::fromUtf8(bytes.mid(3));
    QStringDecoder gb("GB18030");
    if (bytes.startsWith(Gb18030Mark) && gb.isValid())
        return gb.decode(bytes.mid(4));
    if (validUtf8(bytes, mayBeCut) || !gb.isValid())
        return QString::fromUtf8(bytes);
    return gb.decode(bytes);
}

// Text has no NUL bytes (but UTF-16 with its mark) and hardly any control characters.
bool looksLikeText(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf16LeMark) || bytes.startsWith(Utf16BeMark))
        return true;
    if (bytes.contains('\0'))
        return false;
    int control = 0;
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 && u != '\n' && u != '\r' && u != '\t' && u != '\f')
            ++control;
    }
    return control <= bytes.size() / 100;
}

}
