#pragma once

#include <QByteArray>
#include <QString>

// The database's text codec: GB 2312 in its EUC-CN form. A byte below 0x80 is ASCII;
// any other byte starts a two-byte character.
//
// Writing is strict: only ASCII and the characters of GB 2312 proper are accepted, so
// every byte pair that reaches the database is one GB 2312 knows. Reading is lenient:
// the wider GBK range decodes too, so rows written by other programs still show.
//
// The two places where GB 2312's usual Unicode mapping and the one of Windows and the
// input methods differ are read as the latter and written from either:
//   A1A4  "·" U+00B7 (also U+30FB)    A1AA  "—" U+2014 (also U+2015)
//
// The lookup tables are built on first use (through iconv) and shared by all threads.
namespace store::gb2312 {

// Throws store::DatabaseError naming the value (and fieldName, if given) and the first
// character that is not ASCII and not in GB 2312 (e.g. "€", "镕", an emoji, U+FFFD).
QByteArray encode(const QString &text, const QString &fieldName = {});

// Index of the first UTF-16 unit of the first character encode() refuses; -1 if none.
int firstUnencodable(const QString &text);

// Never throws. Invalid or unmapped bytes, and a lead byte cut off at the end, each
// become U+FFFD; an ASCII byte after a bad lead byte is kept.
QString decode(const char *data, int size);
QString decode(const QByteArray &bytes);

// Length of the longest prefix of at most maxBytes that does not end inside a
// two-byte character. Only lead bytes are recognised, so the walk runs from the start.
int cutLength(const char *data, int size, int maxBytes);
QByteArray cut(const QByteArray &bytes, int maxBytes);

// Stored length of one UTF-16 unit: 1 for ASCII, 2 for any other (a surrogate pair,
// which is never stored, counts 4).
inline int unitBytes(QChar unit)
{
    return unit.unicode() < 0x80 ? 1 : 2;
}

// Stored length of text: the sum of its units'. Exact whenever firstUnencodable(text)
// is -1.
int byteLength(const QString &text);

// Text for a column of the program's own that only shows it (a place, an old file's
// name): every character encode() refuses becomes "?", and it is cut to maxBytes on a
// character's boundary. Never throws.
QString storable(QString text, int maxBytes);

}
