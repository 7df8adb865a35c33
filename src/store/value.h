#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace store {

// One field or parameter value: null, an integer, a text, or the bytes of a blob.
using Value = std::variant<std::monostate, qint64, QString, QByteArray>;

inline bool isNull(const Value &v) { return std::holds_alternative<std::monostate>(v); }

// Integer of a value; null and text that is no integer count as 0.
qint64 toInt(const Value &v);
// Text of a value, untrimmed; null is empty, integers are written in decimal.
QString toText(const Value &v);

}

namespace store {

// Removes the blanks and control characters (code points up to U+0020) at both ends,
// as every text read from the database is trimmed; a full-width blank is text and stays.
QString trimmed(const QString &text);

}
