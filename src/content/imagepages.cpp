#include "content/imagepages.h"

#include <QImageReader>

namespace content {

namespace {

// Bytes a decoder allocates for a picture of this size: the format's own depth where the
// header tells it, four bytes a pixel otherwise.
qint64 decodedBytes(const QSize &size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 7) / 8 * size.height();
}

}

QImage ImagePager::load(const QString &path, const QSize &bound)
{
    QImageReader reader(path);
    return load(reader, bound);
}

QImage ImagePager::load(QIODevice *device, const QByteArray &format, const QSize &bound)
{
    device->seek(0);
    QImageReader reader(device, format);
    return load(reader, bound);
}

QImage ImagePager::load(QImageReader &reader, const QSize &bound)
{
    m_refusal.clear();
    // Our own bound below decides; the reader's limit only backs it up.
    QImageReader::setAllocationLimit(int(MaxDecodedBytes / (1024 * 1024)) + 16);
    const int count = reader.imageCount();
    m_count = count > 0 ? count : (reader.canRead() ? 1 : 0);
    if (m_count > 1) {
        // A file with fewer pages than the last one shows its last page.
        m_index = qMin(m_index, m_count - 1);
        if (m_index > 0 && !reader.jumpToImage(m_index))
            return {};
    }

    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        QSize target = size;
        if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
            target = size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // JPEG is decoded scaled, down to an eighth at most before the rest is scaled;
        // every other format is read whole first.
        const bool scalesWhileReading = reader.format() == "jpeg";
        const QSize decoded = scalesWhileReading
                                  ? QSize((size.width() + 7) / 8, (size.height() + 7) / 8).expandedTo(target)
                                  : size;
        // A picture decoded scaled is bound closer: what a header claims costs the window
        // whatever an eighth of it takes, whatever the file really holds.
        const qint64 budget = scalesWhileReading ? MaxScaledDecodeBytes : MaxDecodedBytes;
        if (decodedBytes(decoded, reader.imageFormat()) > budget) {
            m_refusal = QStringLiteral("图片太大（%1 × %2 像素），无法显示。").arg(size.width()).arg(size.height());
            return {};
        }
        if (target != size)
            reader.setScaledSize(target);
    }
    return reader.read();
}

bool ImagePager::previous()
{
    if (m_index < 1)
        return false;
    --m_index;
    return true;
}

bool ImagePager::next()
{
    if (m_index >= m_count - 1)
        return false;
    ++m_index;
    return true;
}

}
