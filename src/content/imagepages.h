#pragma once

#include <QImage>
#include <QString>

namespace content {

// The image viewer's pages: the page index chooses the page the next load shows (it
// is left as it is when another file is loaded), the count is what the last load found.
class ImagePager
{
public:
    // The page at the page index, or a null image when the file cannot be decoded or
    // has no such page. The decoder is chosen by the file's extension.
    QImage load(const QString &path);

    int pageIndex() const { return m_index; }
    int pageCount() const { return m_count; }
    // Turn one page; false (and nothing changes) at the first or the last page.
    bool previous();
    bool next();

private:
    int m_index = 0;
    int m_count = 0;
};

}
