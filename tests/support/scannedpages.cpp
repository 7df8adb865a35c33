#include "scannedpages.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

namespace scannedpages {

namespace {

constexpr int Dpi = 300;

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}


// White paper of the given size in pixels at 300 dpi, and a painter writing 12-point type.
QImage paper(int width, int height)
{
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    picture.setDotsPerMeterX(int(Dpi / 0.0254));
    picture.setDotsPerMeterY(int(Dpi / 0.0254));
    return picture;
}

void typeOn(QPainter &painter)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(50);
    painter.setFont(font);
    painter.setPen(Qt::black);
}

}

QImage page(const QString &line)
{
    // A line across an A4 width.
    QImage picture = paper(2480, 300);
    QPainter painter(&picture);
    typeOn(painter);
    painter.drawText(QRect(150, 0, 2200, 300), Qt::AlignVCenter | Qt::AlignLeft, line);
    return picture;
}

QImage sheet(const QStringList &lines)
{
    QImage picture = paper(2480, 3508);
    QPainter painter(&picture);
    typeOn(painter);
    int top = 250;
    for (const QString &line : lines) {
        painter.drawText(QRect(200, top, 2080, 80), Qt::AlignVCenter | Qt::AlignLeft, line);
        top += 100;
    }
    return picture;
}

QByteArray tiff(const QList<QImage> &pages)
{
    // Little-endian TIFF: the header, then for each page its pixels, its resolution and
    // its directory, which names the next.
    QByteArray out("II*\0", 4);
    put32(out, 0); // the first directory, filled in below
    qsizetype link = 4;
    for (const QImage &source : pages) {
        const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
        const quint32 pixels = quint32(out.size());
        for (int y = 0; y < grey.height(); ++y)
            out.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
        const quint32 resolution = quint32(out.size());
        put32(out, Dpi);
        put32(out, 1);
        if (out.size() % 2)
            out.append('\0');
        const quint32 directory = quint32(out.size());
        qToLittleEndian(directory, out.data() + link);
        struct Entry
        {
            quint16 tag, type;
            quint32 count, value;
        };
        const Entry entries[] = {
            {256, 4, 1, quint32(grey.width())},
            {257, 4, 1, quint32(grey.height())},
            {258, 3, 1, 8},
            {259, 3, 1, 1},
            {262, 3, 1, 1},
            {273, 4, 1, pixels},
            {277, 3, 1, 1},
            {278, 4, 1, quint32(grey.height())},
            {279, 4, 1, quint32(grey.width() * grey.height())},
            {282, 5, 1, resolution},
            {283, 5, 1, resolution},
            {296, 3, 1, 2},
        };
        put16(out, quint16(std::size(entries)));
        for (const Entry &entry : entries) {
            put16(out, entry.tag);
            put16(out, entry.type);
            put32(out, entry.count);
            put32(out, entry.value);
        }
        link = out.size();
        put32(out, 0);
    }
    return out;
}

QByteArray pdf(const QList<QImage> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(Dpi);
        QPainter painter(&writer);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawImage(QPointF(0, 0), pages[i]);
        }
    }
    return bytes;
}

}
