#include "content/documentviewer.h"

#include "content/filekind.h"
#include "content/viewfolder.h"

#include <QDir>
#include <QFileInfo>

namespace content {

namespace {

DocumentViewer::Shown shownFor(const QString &ext)
{
    switch (fileKind(ext)) {
    case FileKind::Image:
        return DocumentViewer::Shown::Image;
    case FileKind::Pdf:
        return DocumentViewer::Shown::Pdf;
    case FileKind::Other:
        break;
    }
    return DocumentViewer::Shown::Object;
}

}

DocumentViewer::DocumentViewer(store::Database &db, ViewFolder &folder)
    : m_folder(folder)
    , m_blobFile(db)
    , m_image(folder)
    , m_pdf(folder)
    , m_office(db)
    , m_object(folder)
{
    m_object.setOfficePreviews(&m_office);
}

void DocumentViewer::setImageBound(const QSize &bound)
{
    m_image.setBound(bound);
    m_object.setBound(bound);
}

DocumentBackend *DocumentViewer::backend(Shown shown)
{
    switch (shown) {
    case Shown::Image:
        return &m_image;
    case Shown::Pdf:
        return &m_pdf;
    case Shown::Object:
        return &m_object;
    case Shown::Nothing:
        break;
    }
    return nullptr;
}

// The back end shown before lets go of its document: nothing hidden holds one.
void DocumentViewer::switchTo(Shown shown)
{
    if (shown != m_shown) {
        if (DocumentBackend *before = backend(m_shown))
            before->close();
    }
    m_shown = shown;
}

void DocumentViewer::showItem(qint64 kindCode, const QString &ext, const QString &name)
{
    m_blobFile.close();
    m_blobFile.open(kindCode);
    m_name = name;
    m_object.setName(name);
    const Shown shown = shownFor(ext);
    // An item without a stored object shows nothing, and nothing of the one before.
    if (shown == Shown::Object && m_blobFile.contentEmpty()) {
        clear();
        return;
    }
    switchTo(shown);
    try {
        backend(shown)->openStored(m_blobFile, ext);
    } catch (...) {
        // Nothing of the item shown before may stand for this one.
        clear();
        throw;
    }
}

void DocumentViewer::showFile(const QString &path, const QString &ext, const Container *object)
{
    const Shown shown = shownFor(ext);
    switchTo(shown);
    backend(shown)->openFile(path, ext, object);
}

void DocumentViewer::clear()
{
    for (DocumentBackend *each : {static_cast<DocumentBackend *>(&m_image), static_cast<DocumentBackend *>(&m_pdf),
                                  static_cast<DocumentBackend *>(&m_object)})
        each->close();
    m_shown = Shown::Nothing;
}

bool DocumentViewer::turnsPages() const
{
    return m_shown == Shown::Image && m_image.turnsPages();
}

bool DocumentViewer::pageUp()
{
    return turnsPages() && m_image.turnPage(-1);
}

bool DocumentViewer::pageDown()
{
    return turnsPages() && m_image.turnPage(1);
}

QString DocumentViewer::documentToOpen(qint64 kindCode)
{
    if (kindCode <= 0 || m_blobFile.kindCode() != kindCode || !m_blobFile.hasRow() || m_blobFile.contentEmpty())
        return {};
    // The stored file itself, copied out under its own name, when the row holds it.
    if (!m_blobFile.fileContentEmpty()) {
        const QString folder = m_folder.uniqueFile(QStringLiteral("open-"), QString());
        QDir().mkpath(folder);
        const QString name = QFileInfo(m_name).fileName();
        const QString path = folder + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("document") : name);
        m_blobFile.saveFileContent(path);
        return path;
    }
    // An item shown as a picture or a PDF may hold an object too; it is this item's that
    // opens, never the one the container held for another.
    Container &container = m_object.container();
    if (!container.holdsObjectOf(kindCode))
        m_object.openStored(m_blobFile, QString());
    if (container.payload().kind == ole::Payload::Kind::Unknown)
        return {};
    return container.payloadPath();
}

}
