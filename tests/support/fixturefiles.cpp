#include "fixturefiles.h"

#include <QBuffer>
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
namespace {

// Uncompressed grey pages of 16 x 8 pixels, each of one level.
QList<QImage> levelPages(const QList<int> &levels)
{
    QList<QImage> pages;
    for (const int level : levels) {
        QImage page(16, 8, QImage::Format_Grayscale8);
        page.fill(QColor(level, level, level));
        pages << page;
    }
    return pages;
}

// The pages as an uncompressed grey TIFF; each page claims the given size when one is
// given, and the resolution when one is given.
QByteArray tiffBytes(const QList<QImage> &pages, quint32 claimedWidth = 0, quint32 claimedHeight = 0, quint32 dpi = 0)
{
    QByteArray out("II");
    put16(out, 42);
    put32(out, 0); // first IFD offset, patched below
    qsizetype linkAt = 4;
    for (const QImage &source : pages) {
        const QImage page = source.convertToFormat(QImage::Format_Grayscale8);
        const quint32 width = quint32(page.width());
        const quint32 height = quint32(page.height());
        const quint32 pixelsAt = quint32(out.size());
        for (int y = 0; y < page.height(); ++y)
            out.append(reinterpret_cast<const char *>(page.constScanLine(y)), page.width());
        const quint32 resolutionAt = quint32(out.size());
        put32(out, dpi);
        put32(out, 1);
        if (out.size() % 2)
            out.append('\0');
        const quint32 ifdAt = quint32(out.size());
        qToLittleEndian(ifdAt, out.data() + linkAt);
        struct Entry
        {
            quint16 tag, type;
            quint32 count, value;
        };
        QList<Entry> entries{
            {256, 4, 1, claimedWidth ? claimedWidth : width},    // ImageWidth
            {257, 4, 1, claimedHeight ? claimedHeight : height}, // ImageLength
            {258, 3, 1, 8},                                      // BitsPerSample
            {259, 3, 1, 1},                                      // Compression: none
            {262, 3, 1, 1},                                      // Photometric: black is zero
            {273, 4, 1, pixelsAt},                               // StripOffsets
            {277, 3, 1, 1},                                      // SamplesPerPixel
            {278, 4, 1, height},                                 // RowsPerStrip
            {279, 4, 1, width * height},                         // StripByteCounts
        };
        if (dpi > 0)
            entries << Entry{282, 5, 1, resolutionAt} << Entry{283, 5, 1, resolutionAt} << Entry{296, 3, 1, 2};
        put16(out, quint16(entries.size()));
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
    return out;
}

}

void writeMultiPageTiff(const QString &path, const QList<int> &levels)
{
    writeBytes(path, tiffBytes(levelPages(levels)));
}

QByteArray multiPageTiff(const QList<QImage> &pages, int dpi)
{
    return tiffBytes(pages, 0, 0, quint32(dpi));
}

void writePdf(const QString &path, const QString &text)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.drawText(QPointF(50, 50), text);
    painter.end();
}

QByteArray pictureClaimingSize(const char *format, int width, int height)
{
    if (qstrcmp(format, "TIF") == 0)
        return tiffBytes(levelPages({128}), quint32(width), quint32(height));
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, format);
    if (qstrcmp(format, "PNG") == 0) {
        // The IHDR chunk: length, "IHDR", width, height, ..., then its CRC-32.
        qToBigEndian<quint32>(quint32(width), bytes.data() + 16);
        qToBigEndian<quint32>(quint32(height), bytes.data() + 20);
        quint32 crc = 0xffffffff;
        for (int i = 12; i < 29; ++i) {
            crc ^= uchar(bytes[i]);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
        }
        qToBigEndian<quint32>(~crc, bytes.data() + 29);
        return bytes;
    }
    // The JPEG frame header (FFC0) holds precision, then height and width, big-endian.
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    qToBigEndian<quint16>(quint16(height), bytes.data() + frame + 5);
    qToBigEndian<quint16>(quint16(width), bytes.data() + frame + 7);
    return bytes;
}

}
