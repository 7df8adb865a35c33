// The main window's handlers for the viewer, attaching and storing files.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "content/attaching.h"
#include "content/filekind.h"
#include "content/filestore.h"
#include "store/database.h"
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

    // What cannot be stored is refused before anything changes.
    const content::AttachedFields fields = content::fieldsFromPath(path);
    std::unique_ptr<content::Container> object;
    if (content::fileKind(fields.ext) == content::FileKind::Other) {
        object = std::make_unique<content::Container>(m_viewFolder);
        object->createFromFile(path, key);
    }

    m_viewer->setVisibleViewers(ViewerPanel::ContainerViewer);
    ClientDataSet.edit();
    // A second attach before saving replaces the first; the values to go back to stay those
    // from before the first.
    if (!m_pendingFile || m_attached.owner != key) {
        m_attached.extBefore = ClientDataSet.value(store::item::Ext);
        m_attached.fileNameBefore = ClientDataSet.value(store::item::FileName);
    }
    ClientDataSet.setValue(store::item::FileName, fields.fileName);
    ClientDataSet.setValue(store::item::Title, fields.title);
    ClientDataSet.setValue(store::item::Ext, fields.ext.isEmpty() ? store::Value() : store::Value(fields.ext));
    m_viewer->previewFile(path, fields.ext, object.get());
    m_attached.owner = key;
    m_attached.path = path;
    m_attached.object = std::move(object);
    m_pendingFile = true;
}

// The item's row and its attached file are one step with one commit: whenever the
// program stops, the item is either as it was or completely saved.
void TfrmMain::saveCurrentItem()
{
    ClientDataSet.post();
    const qint64 key = ClientDataSet.asInt(store::item::KindCode);
    const content::FileKind kind = content::fileKind(ClientDataSet.asText(store::item::Ext));
    // Only the item's own file is stored with it.
    const bool ownFile = m_pendingFile && m_attached.owner == key;
    const QString path = ownFile ? m_attached.path : QString();
    // A document of the container's kind is stored through the object made from its
    // file; without one nothing is stored.
    const bool stores = kind != content::FileKind::Other || (ownFile && m_attached.object);
    std::unique_ptr<QIODevice> savedObject;
    if (kind == content::FileKind::Other && stores)
        savedObject = m_attached.object->saveToStream();

    ClientDataSet.applyUpdates([&] {
        if (stores)
            content::storeContent(QyTemp, key, path, savedObject.get());
    });
    m_db.commitRetaining();
    if (tree::Node *node = selectedNode())
        m_tree.setText(node, store::trimmed(ClientDataSet.asText(store::item::Title)));
    if (ownFile) {
        m_pendingFile = false;
        m_attached = {};
    }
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
