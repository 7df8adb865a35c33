#pragma once

#include <QString>

class QIODevice;

namespace content {

// How the container previews a file: by what its bytes are, whatever its name says.
enum class PreviewKind { Image, Text, Pdf, Summary };

PreviewKind previewKind(const QString &path);
// The same for a document read from a device that can be read from any position.
PreviewKind previewKind(QIODevice &device);

// The start of a text file: at most so many bytes and lines, so that any text shows at
// once, however long its lines. UTF-8 and GB 18030 with or without their byte-order mark,
// and UTF-16 with its mark; anything else decodes as far as it goes.
constexpr qint64 PreviewBytes = 64 * 1024;
constexpr int PreviewLines = 2000;
struct TextPreview
{
    QString text;
    bool cut = false; // the file goes on after the text
};
TextPreview previewText(const QString &path);
TextPreview previewText(QIODevice &device);

// A readable size, e.g. "1.5 MB".
QString sizeText(qint64 bytes);

}
