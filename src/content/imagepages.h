#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

namespace content {

// The image viewer's pages: the page index chooses the page the next load of a
// multi-page file shows, the count is what the last load found.
class ImagePager
{
public:
    // Decoding an image never takes more memory than this.
    static constexpr qint64 MaxDecodedBytes = 256LL * 1024 * 1024;
    // For a format decoded scaled (JPEG, an eighth at most): a picture of about a
    // gigapixel and more, which no document is, is refused.
    static constexpr qint64 MaxScaledDecodeBytes = 64LL * 1024 * 1024;

    // The page at the page index, or the last page of a file with fewer pages; a file
    // of one page shows it whatever the index. The picture is decoded no larger than
    // bound (keeping its proportions), at a fraction of the cost where the format
    // allows it. A null image when the file cannot be decoded, or when even so it
    // would take more than MaxDecodedBytes: refusal() then says so. The decoder is
    // chosen by the file's extension.
    QImage load(const QString &path, const QSize &bound);
    // The same from a device that can be read from any position, in the given format.
    QImage load(QIODevice *device, const QByteArray &format, const QSize &bound);

    int pageIndex() const { return m_index; }
    int pageCount() const { return m_count; }
    // Why the last load showed nothing although the file is a picture; empty otherwise.
    QString refusal() const { return m_refusal; }
    // Back to the first page, for another file.
    void restart() { m_index = 0; }
    // Turn one page; false (and nothing changes) at the first or the last page.
    bool previous();
    bool next();

private:
    QImage load(QImageReader &reader, const QSize &bound);

    int m_index = 0;
    int m_count = 0;
    QString m_refusal;
};

}
