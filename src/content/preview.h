#pragma once

#include <QString>

namespace content {

// How the container previews a file: by what its bytes are, whatever its name says.
enum class PreviewKind { Image, Text, Pdf, Summary };

PreviewKind previewKind(const QString &path);

// The start of a text file: at most so many bytes and lines, so that any text shows at
// once, however long its lines. Read as UTF-8 when it is valid UTF-8, otherwise as GB 18030.
constexpr qint64 PreviewBytes = 64 * 1024;
constexpr int PreviewLines = 2000;
struct TextPreview
{
    QString text;
    bool cut = false; // the file goes on after the text
};
TextPreview previewText(const QString &path);

// A readable size, e.g. "1.5 MB".
QString sizeText(qint64 bytes);

}
