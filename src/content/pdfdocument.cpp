#include "content/pdfdocument.h"

#include "content/blobfile.h"
#include "content/viewfolder.h"

#include <QPdfDocument>

namespace content {

PdfDocument::PdfDocument(ViewFolder &folder)
    : m_folder(folder)
    , m_document(new QPdfDocument)
{
}

PdfDocument::~PdfDocument()
{
    delete m_document;
    m_device.reset();
}

void PdfDocument::openStored(const BlobFile &blob, const QString &ext)
{
    // The document reads its file as it goes: let go of it before it is rewritten.
    close();
    // Read straight from the database where the stored file allows it: no copy on disk.
    std::unique_ptr<QIODevice> device = blob.openFileContent();
    if (device && !device->isSequential()) {
        m_device = std::move(device);
        m_document->load(m_device.get());
        return;
    }
    const QString file = m_folder.viewFile(ext);
    blob.saveFileContent(file);
    openFile(file, ext, nullptr);
}

void PdfDocument::openFile(const QString &path, const QString &, const Container *)
{
    close();
    // The result is not looked at: an empty or broken file shows nothing.
    m_document->load(path);
}

void PdfDocument::close()
{
    // A document not shown need not hold its file open nor its pages in memory.
    m_document->close();
    m_device.reset();
}

}
