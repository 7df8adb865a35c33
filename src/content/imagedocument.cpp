#include "content/imagedocument.h"

#include "content/blobfile.h"
#include "content/filekind.h"
#include "content/viewfolder.h"
#include "store/value.h"

namespace content {

ImageDocument::ImageDocument(ViewFolder &folder)
    : m_folder(folder)
{
}

// Read straight from the database where the stored file allows it (no copy on disk);
// a file older programs stored, which can only be read front to back, goes through a view file.
void ImageDocument::openStored(const BlobFile &blob, const QString &ext)
{
    std::unique_ptr<QIODevice> device = blob.openFileContent();
    if (device && !device->isSequential()) {
        m_image = {};
        m_path.clear();
        m_device = std::move(device);
        m_format = store::trimmed(ext).toLower().toLatin1();
        m_turnsPages = content::turnsPages(ext);
        m_pager.restart();
        load();
        return;
    }
    const QString file = m_folder.viewFile(ext);
    blob.saveFileContent(file);
    openFile(file, ext, nullptr);
}

void ImageDocument::openFile(const QString &path, const QString &ext, const Container *)
{
    m_image = {};
    m_device.reset();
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
    m_device.reset();
    m_path.clear();
    m_turnsPages = false;
}

bool ImageDocument::turnPage(int delta)
{
    if ((m_path.isEmpty() && !m_device) || !(delta < 0 ? m_pager.previous() : m_pager.next()))
        return false;
    load();
    return true;
}

void ImageDocument::load()
{
    m_image = {};
    m_image = m_device ? m_pager.load(m_device.get(), m_format, m_bound) : m_pager.load(m_path, m_bound);
}

}
