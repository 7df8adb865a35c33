#pragma once

#include <QByteArray>
#include <QString>

namespace formats {

// Whether bytes look like text (hardly any control characters, no NUL but in UTF-16
// with its mark), and their text as Windows and Chinese editors write it: UTF-8 or
// GB 18030 with or without their byte-order mark, or UTF-16 with its mark (mayBeCut:
// the bytes are the start of a longer file and may end inside a character).
bool looksLikeText(const QByteArray &bytes);
QString decodeText(const QByteArray &bytes, bool mayBeCut);

}
