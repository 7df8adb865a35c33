#include "content/imagepages.h"

#include <QImageReader>

namespace content {

QImage ImagePager::load(const QString &path)
{
    // Large scans are allowed; the default limit refuses images above 256 MB decoded.
    QImageReader::setAllocationLimit(4096);
    QImageReader reader(path);
    const int count = reader.imageCount();
    m_count = count > 0 ? count : (reader.canRead() ? 1 : 0);
    if (m_index > 0 && !reader.jumpToImage(m_index))
        return {};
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
