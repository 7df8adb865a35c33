#include "fixturefiles.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

#include <stdexcept>

namespace fixtures {

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a fixture file");
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeImage(const QString &path, const QColor &colour, const char *format)
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, format, 100))
        throw std::runtime_error("cannot write an image fixture");
}

namespace {

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

}

// Qt writes single-page TIFF files only, so the pages are laid out here: per page the
// pixels, then an IFD with the baseline tags, each IFD pointing at the next.
void writeMultiPageTiff(const QString &path, const QList<int> &levels)
{
    const quint32 width = 16;
    const quint32 height = 8;
    QByteArray out("II");
    put16(out, 42);
    put32(out, 0); // first IFD offset, patched below
    qsizetype linkAt = 4;
    for (const int level : levels) {
        const quint32 pixelsAt = quint32(out.size());
        out.append(QByteArray(int(width * height), char(level)));
        if (out.size() % 2)
            out.append('\0');
        const quint32 ifdAt = quint32(out.size());
        qToLittleEndian(ifdAt, out.data() + linkAt);
        const struct { quint16 tag, type; quint32 count, value; } entries[] = {
            {256, 4, 1, width},          // ImageWidth
            {257, 4, 1, height},         // ImageLength
            {258, 3, 1, 8},              // BitsPerSample
            {259, 3, 1, 1},              // Compression: none
            {262, 3, 1, 1},              // Photometric: black is zero
            {273, 4, 1, pixelsAt},       // StripOffsets
            {277, 3, 1, 1},              // SamplesPerPixel
            {278, 4, 1, height},         // RowsPerStrip
            {279, 4, 1, width * height}, // StripByteCounts
        };
        put16(out, quint16(std::size(entries)));
        for (const auto &e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            if (e.type == 3) {
                put16(out, quint16(e.value));
                put16(out, 0);
            } else {
                put32(out, e.value);
            }
        }
        linkAt = out.size();
        put32(out, 0); // next IFD
    }
    writeBytes(path, out);
}

void writePdf(const QString &path, const QString &text)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.drawText(QPointF(50, 50), text);
    painter.end();
}

}
