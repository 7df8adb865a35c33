#pragma once

#include <QString>

namespace content {

// How the container previews a file: by what its bytes are, whatever its name says.
enum class PreviewKind { Image, Text, Pdf, Summary };

PreviewKind previewKind(const QString &path);

// The start of a text file, read as UTF-8 when it is valid UTF-8, otherwise as GB 18030.
QString previewText(const QString &path, qint64 maxBytes = 1 << 20);

// A readable size, e.g. "1.5 MB".
QString sizeText(qint64 bytes);

}
