#include "content/imagedocument.h"

#include "content/blobfile.h"
#include "content/filekind.h"
#include "content/viewfolder.h"

namespace content {

ImageDocument::ImageDocument(ViewFolder &folder)
    : m_folder(folder)
{
}

void ImageDocument::openStored(const BlobFile &blob, const QString &ext)
{
    const QString file = m_folder.viewFile(ext);
    blob.saveFileContent(file);
    openFile(file, ext, nullptr);
}

void ImageDocument::openFile(const QString &path, const QString &ext, const Container *)
{
    m_image = {};
    m_path = path;
    m_turnsPages = content::turnsPages(ext);
    // Every item shown starts at its first page.
    m_pager.restart();
    load();
}

void ImageDocument::close()
{
    // A large scan takes as much memory as its pixels: nothing hidden keeps one.
    m_image = {};
    m_turnsPages = false;
}

bool ImageDocument::turnPage(int delta)
{
    if (m_path.isEmpty() || !(delta < 0 ? m_pager.previous() : m_pager.next()))
        return false;
    load();
    return true;
}

void ImageDocument::load()
{
    m_image = {};
    m_image = m_pager.load(m_path, m_bound);
}

}
