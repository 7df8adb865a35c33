#pragma once

#include "content/blobfile.h"
#include "content/imagedocument.h"
#include "content/objectdocument.h"
#include "content/officepreviews.h"
#include "content/pdfdocument.h"

#include <QSize>
#include <QString>

namespace content {

class ViewFolder;

// The document area's contents: the stored file of the item shown (or a file just
// attached), opened by the back end of its kind. The window draws what it holds.
class DocumentViewer
{
public:
    enum class Shown { Nothing, Image, Pdf, Object };

    DocumentViewer(store::Database &db, ViewFolder &folder);

    // Called when what is shown changes by itself (an Office document's pages are ready).
    void setChanged(std::function<void()> changed) { m_object.setChanged(std::move(changed)); }
    OfficePreviews &officePreviews() { return m_office; }

    // The largest size a picture is decoded at: the screen's.
    void setImageBound(const QSize &bound);

    // Shows an item's stored file by the kind of its extension; the name is what its file
    // is called (for a document's summary and when it is opened).
    void showItem(qint64 kindCode, const QString &ext, const QString &name = {});
    // Shows a file just attached to an item; an other-kind file is shown by the object
    // made of it, which stays the attachment's own.
    void showFile(const QString &path, const QString &ext, const Container *object);
    // Shows nothing and holds nothing.
    void clear();

    Shown shown() const { return m_shown; }
    bool turnsPages() const;
    // Turns a page of a picture that has several; false when nothing changed.
    bool pageUp();
    bool pageDown();

    // The packed file of an item's stored object, extracted for the desktop's application;
    // empty when the item shown has none to open. Never another item's.
    QString documentToOpen(qint64 kindCode);

    BlobFile &blobFile() { return m_blobFile; }
    ImageDocument &image() { return m_image; }
    PdfDocument &pdf() { return m_pdf; }
    ObjectDocument &object() { return m_object; }

private:
    DocumentBackend *backend(Shown shown);
    void switchTo(Shown shown);

    ViewFolder &m_folder;
    BlobFile m_blobFile;
    QString m_name;
    ImageDocument m_image;
    PdfDocument m_pdf;
    OfficePreviews m_office;
    ObjectDocument m_object;
    Shown m_shown = Shown::Nothing;
};

}
