/*
 * Sniffs a file's first bytes to choose its preview, reads a bounded start of text, and formats
 * sizes; the path overloads open the file and defer to the device overloads.
 */
#include "content/preview.h"

#include "formats/textdecoding.h"

#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QStringDecoder>

namespace content {

using formats::decodeText;
using formats::looksLikeText;

namespace {

constexpr qint64 SniffBytes = 64 * 1024;

}

PreviewKind previewKind(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return PreviewKind::Summary;
    return previewKind(file);
}

PreviewKind previewKind(QIODevice &device)
{
    if (!device.seek(0))
        return PreviewKind::Summary;
    const QByteArray head = device.read(SniffBytes);
    if (head.startsWith("%PDF-"))
        return PreviewKind::Pdf;
    // Rewinds before and after the image reader sniffs, so it reads from the start and the caller
    // gets position zero back.
    device.seek(0);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const bool image = !head.isEmpty() && reader.canRead();
    device.seek(0);
    if (image)
        return PreviewKind::Image;
    if (!head.isEmpty() && looksLikeText(head))
        return PreviewKind::Text;
    return PreviewKind::Summary;
}

TextPreview previewText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return previewText(file);
}

TextPreview previewText(QIODevice &device)
{
    if (!device.seek(0))
        return {};
    const QByteArray bytes = device.read(PreviewBytes);
    // The text is marked cut when the device holds more than was read.
    TextPreview preview{decodeText(bytes, device.size() > PreviewBytes), device.size() > PreviewBytes};
    qsizetype at = -1;
    // Finds the PreviewLines-th newline; with 2000 lines and text going on after that newline, the
    // text is cut just after it, else it stays whole.
    for (int line = 0; line < PreviewLines; ++line) {
        at = preview.text.indexOf(QLatin1Char('\n'), at + 1);
        if (at < 0)
            break;
    }
    if (at >= 0 && at + 1 < preview.text.size()) {
        preview.text.truncate(at + 1);
        preview.cut = true;
    }
    return preview;
}

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Divides until under 1024 or at TB, so 1536 bytes gives 1.5 KB.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

}
