#include "content/attaching.h"

#include "content/container.h"
#include "content/filekind.h"
#include "content/filenames.h"
#include "content/filestore.h"
#include "content/fileversions.h"
#include "store/gb2312.h"
#include "tree/itemediting.h"
#include "tree/titletext.h"
#include "tree/workspace.h"

#include <QFileInfo>

namespace content {

AttachedFields fieldsFromPath(const QString &path)
{
    const QString name = tree::oneLineTitle(QFileInfo(path).fileName());
    using store::ClientDataSet;
    AttachedFields fields{cutToBytes(path, ClientDataSet::textSize(store::item::FileName)),
                          cutNameToBytes(name, ClientDataSet::textSize(store::item::Title)),
                          cutToBytes(extensionOf(name), ClientDataSet::textSize(store::item::Ext))};
    store::gb2312::encode(fields.fileName, QStringLiteral("FILENAME"));
    store::gb2312::encode(fields.title, QStringLiteral("TITLE"));
    store::gb2312::encode(fields.ext, QStringLiteral("EXT"));
    return fields;
}

namespace {

// The object an attachment makes of a file shown through the container: it is what the
// save stores, never whatever object the viewer last loaded.
class AttachedDocument : public tree::AttachedObject
{
public:
    explicit AttachedDocument(ViewFolder &folder)
        : container(folder)
    {
    }

    Container container;
};

}

Attaching::Attaching(tree::Workspace &ws, ViewFolder &folder)
    : m_ws(ws)
    , m_folder(folder)
{
}

bool Attaching::canAttach() const
{
    return m_ws.currentKey() > 0;
}

Attaching::Preview Attaching::attach(const QString &path)
{
    return attachAs(path, fieldsFromPath(path), false);
}

Attaching::Preview Attaching::attachScan(const QString &path, const QString &name)
{
    return attachAs(path, fieldsFromPath(name), true);
}

Attaching::Preview Attaching::attachAs(const QString &path, const AttachedFields &fields, bool keepTitle)
{
    const qint64 key = m_ws.currentKey();
    std::unique_ptr<AttachedDocument> document;
    if (fileKind(fields.ext) == FileKind::Other) {
        document = std::make_unique<AttachedDocument>(m_folder);
        document->container.createFromFile(path, key);
    }

    store::ClientDataSet &items = m_ws.items();
    tree::ItemEditing(m_ws).edit();
    tree::AttachedFile file;
    file.owner = key;
    file.path = path;
    // The values to go back to stay those from before the first of several attaches.
    const tree::AttachedFile &earlier = m_ws.attachedFile();
    const bool again = m_ws.pendingFile() && earlier.owner == key;
    file.extBefore = again ? earlier.extBefore : items.value(store::item::Ext);
    file.fileNameBefore = again ? earlier.fileNameBefore : items.value(store::item::FileName);
    items.setValue(store::item::FileName, fields.fileName);
    // The title as the row holds it now, read again by the edit: another workstation's
    // rename is kept, never written back from an older copy.
    if (!keepTitle || store::trimmed(items.asText(store::item::Title)).isEmpty()) {
        items.setValue(store::item::Title, fields.title);
        file.titleGiven = store::trimmed(fields.title);
    } else if (again) {
        file.titleGiven = earlier.titleGiven;
    }
    items.setValue(store::item::Ext, fields.ext.isEmpty() ? store::Value() : store::Value(fields.ext));

    const Container *object = document ? &document->container : nullptr;
    file.object = std::move(document);
    m_ws.setAttachedFile(std::move(file));
    return {path, fields.ext, object};
}

// The item's row and its attached file are one step with one commit: whenever the
// program stops, the item is either as it was or completely saved.
QString Attaching::save()
{
    store::ClientDataSet &items = m_ws.items();
    const qint64 key = m_ws.currentKey();
    const FileKind kind = fileKind(items.asText(store::item::Ext));
    // Only the item's own file is stored with it.
    const tree::AttachedFile &attached = m_ws.attachedFile();
    const bool ownFile = m_ws.pendingFile() && attached.owner == key;
    const QString path = ownFile ? attached.path : QString();
    // A document of the container's kind is stored through the object made from its
    // file; without one nothing is stored.
    const auto *document = ownFile ? dynamic_cast<const AttachedDocument *>(attached.object.get()) : nullptr;
    const bool stores = kind != FileKind::Other || document;
    std::unique_ptr<QIODevice> savedObject;
    if (kind == FileKind::Other && document)
        savedObject = document->container.saveToStream();

    // The file it replaces stays as an earlier version, under the name it had.
    const QString nameBefore = ownFile ? store::toText(attached.fileNameBefore) : QString();
    const QString extBefore = ownFile ? store::toText(attached.extBefore) : QString();
    int dropped = 0;
    tree::ItemEditing(m_ws).save(
        [&] {
            if (!stores)
                return;
            const bool replaces = ownFile && keepStoredFile(m_ws.db(), key, nameBefore, extBefore);
            storeContent(m_ws.db(), key, path, savedObject.get());
            if (ownFile) {
                stampStoredFile(m_ws.db(), key, m_ws.userId());
                dropped = trimVersions(m_ws.db(), key);
                store::RecordSubject subject = m_ws.subjectOf(m_ws.selected());
                subject.title = store::trimmed(items.asText(store::item::Title));
                // The name the item keeps for the file, never a scratch file's (a scan's).
                store::record(m_ws.db(), replaces ? store::Act::Replace : store::Act::Attach, subject,
                              QFileInfo(items.asText(store::item::FileName)).fileName());
            }
        },
        [&] {
            if (ownFile)
                m_ws.dropAttachedFile();
        });
    if (dropped == 0)
        return {};
    return QStringLiteral("已保存；最早的 %1 个历史版本已被删除（每个文档最多保留 %2 个）")
        .arg(dropped)
        .arg(versionsKept(m_ws.db()));
}

}
