/*
 * Draws pages that look scanned. paper() makes white 8-bit grey images tagged 300 dpi, and
 * typeOn() sets black 50-pixel type on a painter. page() and sheet() write text onto them, and
 * tiff() and pdf() pack a list of them into one file.
 */
#include "scannedpages.h"

#include "fixturefiles.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

namespace scannedpages {

namespace {

constexpr int Dpi = 300;

// White paper of the given size in pixels at 300 dpi, and a painter writing 12-point type.
QImage paper(int width, int height)
{
    QImage picture(width, height, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    // 300 / 0.0254 ≈ 11811.02 dots per metre, truncated to 11811.
    picture.setDotsPerMeterX(int(Dpi / 0.0254));
    picture.setDotsPerMeterY(int(Dpi / 0.0254));
    return picture;
}

void typeOn(QPainter &painter)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // 50 px at 300 dpi is 12 points: 50/300 inch × 72 = 12.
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
    // 2480 × 3508 px is A4 (210 × 297 mm) at 300 dpi. Lines start at y = 250, 100 px apart, so the
    // 32nd ends at 3430 and the 33rd runs past the bottom edge.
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
    return fixtures::multiPageTiff(pages, Dpi);
}

QByteArray pdf(const QList<QImage> &pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Pixels are drawn at 300 per inch, matching the images' own dpi, so pages keep their
        // printed size.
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
