/*
 * Declares a PDF backend that owns a QPdfDocument and, for stored files read without a disk copy,
 * the device it reads from.
 */
#pragma once

#include "content/documentbackend.h"

#include <QIODevice>

#include <memory>

class QPdfDocument;

namespace content {

class ViewFolder;

// A PDF file, read by QtPdf as it is shown.
class PdfDocument : public DocumentBackend
{
public:
    explicit PdfDocument(ViewFolder &folder);
    ~PdfDocument() override;

    void openStored(const BlobFile &blob, const QString &ext) override;
    void openFile(const QString &path, const QString &ext, const Container *object) override;
    void close() override;

    QPdfDocument *document() const { return m_document; }

private:
    ViewFolder &m_folder;
    // Owned; deleted before m_device in the destructor.
    QPdfDocument *m_document;
    std::unique_ptr<QIODevice> m_device;
};

}
