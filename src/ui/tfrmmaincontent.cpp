// The main window's handlers for the viewer, attaching and storing files.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "content/attaching.h"
#include "store/database.h"
#include "content/filekind.h"
#include "content/filestore.h"

#include <QPdfView>
#include "ui/containerview.h"
#include "ui/prompts.h"
#include "ui/viewerpanel.h"

void TfrmMain::ClientDataSetAfterScroll()
{
    if (!m_viewerRefresh)
        return;
    m_viewer->showItem(ClientDataSet.asInt(store::item::KindCode), ClientDataSet.asText(store::item::Ext));
}

// A file attached to an item stays with it until it is saved or cancelled; leaving the
// item drops it, and the item's EXT and FILENAME go back to what they were, so that no
// row ever names a file it does not hold.
void TfrmMain::ClientDataSetBeforeLeave()
{
    if (m_pendingFile && m_attached.owner == ClientDataSet.asInt(store::item::KindCode))
        dropAttachedFile();
}

void TfrmMain::dropAttachedFile()
{
    const store::CachedDataSet::State state = ClientDataSet.state();
    if (state == store::CachedDataSet::State::Edit || state == store::CachedDataSet::State::Insert) {
        ClientDataSet.setValue(store::item::Ext, m_attached.extBefore);
        ClientDataSet.setValue(store::item::FileName, m_attached.fileNameBefore);
    }
    m_pendingFile = false;
    m_attached = {};
}

void TfrmMain::SpeedButton1Click()
{
    const qint64 key = ClientDataSet.asInt(store::item::KindCode);
    if (key <= 0)
        return;
    const QString path = m_prompts.openFile(QString(), QString());
    if (path.isEmpty())
        return;

    m_viewer->setVisibleViewers(ViewerPanel::ContainerViewer);
    ClientDataSet.edit();
    // A second attach before saving replaces the first; the values to go back to stay those
    // from before the first.
    if (!m_pendingFile || m_attached.owner != key) {
        m_attached.extBefore = ClientDataSet.value(store::item::Ext);
        m_attached.fileNameBefore = ClientDataSet.value(store::item::FileName);
    }
    const content::AttachedFields fields = content::fieldsFromPath(path);
    ClientDataSet.setValue(store::item::FileName, fields.fileName);
    ClientDataSet.setValue(store::item::Title, fields.title);
    ClientDataSet.setValue(store::item::Ext, fields.ext.isEmpty() ? store::Value() : store::Value(fields.ext));

    m_pendingFile = false;
    try {
        m_viewer->previewFile(path, fields.ext, key);
    } catch (...) {
        // No object, no pending file: the row must not name one.
        ClientDataSet.setValue(store::item::Ext, m_attached.extBefore);
        ClientDataSet.setValue(store::item::FileName, m_attached.fileNameBefore);
        m_attached = {};
        throw;
    }
    m_attached.owner = key;
    m_attached.path = path;
    m_pendingFile = true;
}

void TfrmMain::storeAttachedFile()
{
    content::BlobFile &blobFile = m_viewer->blobFile();
    blobFile.close();
    const qint64 key = ClientDataSet.asInt(store::item::KindCode);
    const content::FileKind kind = content::fileKind(ClientDataSet.asText(store::item::Ext));
    // Only the item's own file is stored with it.
    const QString path = m_pendingFile && m_attached.owner == key ? m_attached.path : QString();

    std::unique_ptr<QIODevice> savedObject;
    switch (kind) {
    case content::FileKind::Pdf:
        m_viewer->pdfView()->show();
        m_viewer->containerView()->hide();
        break;
    case content::FileKind::Image:
        m_viewer->pdfView()->hide();
        m_viewer->containerView()->hide();
        break;
    case content::FileKind::Other:
        // An object left from another item is not this item's to store.
        if (!m_viewer->container().holdsObjectOf(key)) {
            m_viewer->containerView()->hide();
            return;
        }
        savedObject = m_viewer->container().saveToStream();
        break;
    }
    content::storeContent(QyTemp, key, path, savedObject.get());
    m_pendingFile = false;
    m_attached = {};
    blobFile.open(key);
    m_db.commitRetaining();
    if (kind == content::FileKind::Other)
        m_viewer->containerView()->show();
}

void TfrmMain::SpeedButton2Click()
{
    m_viewer->activate(ClientDataSet.asInt(store::item::KindCode));
}

void TfrmMain::SpeedButton4Click()
{
    m_viewer->pageUp();
}

void TfrmMain::SpeedButton5Click()
{
    m_viewer->pageDown();
}
