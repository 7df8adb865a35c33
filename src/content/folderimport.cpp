#include "content/folderimport.h"

#include "content/attaching.h"
#include "content/container.h"
#include "content/fileerrors.h"
#include "content/filekind.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/gb2312.h"
#include "store/statements.h"
#include "tree/creatorgrant.h"
#include "tree/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace content {

namespace {

void walk(const QString &folder, int parent, FolderImport::Plan &plan)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        // A link to a folder is never followed: one back to a parent would never end.
        if (name.startsWith(QLatin1Char('.')) || (info.isSymLink() && info.isDir()) || !(info.isDir() || info.isFile()))
            continue;
        if (store::gb2312::firstUnencodable(name) >= 0)
            plan.unstorable << info.filePath();
        plan.entries.push_back({info.filePath(), name, parent, info.isDir()});
        if (info.isDir())
            walk(info.filePath(), int(plan.entries.size()) - 1, plan);
    }
}

QString storable(const QString &name)
{
    QString fixed;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString c = name.mid(i, width);
        fixed += store::gb2312::firstUnencodable(c) >= 0 ? QStringLiteral("_") : c;
        i += width;
    }
    return fixed;
}

}

FolderImport::FolderImport(tree::Workspace &ws, ViewFolder &folder)
    : m_ws(ws)
    , m_folder(folder)
{
}

FolderImport::Plan FolderImport::plan(const QStringList &sources) const
{
    Plan plan;
    for (const QString &source : sources) {
        const QFileInfo info(QDir::cleanPath(source));
        if ((info.isSymLink() && info.isDir()) || !(info.isDir() || info.isFile()))
            continue;
        const QString name = info.isDir() ? QDir(info.filePath()).dirName().trimmed() : info.fileName();
        if (store::gb2312::firstUnencodable(name) >= 0)
            plan.unstorable << info.filePath();
        plan.entries.push_back({info.filePath(), name, -1, info.isDir()});
        if (info.isDir())
            walk(info.filePath(), int(plan.entries.size()) - 1, plan);
    }
    return plan;
}

void FolderImport::storeFile(qint64 key, const QString &path, const QString &ext)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw readError(file);
    store::Query &query = m_ws.QyTemp;
    query.close();
    std::unique_ptr<Container> object;
    std::unique_ptr<QIODevice> saved;
    if (fileKind(ext) == FileKind::Image) {
        query.setSql(QString::fromLatin1(store::sql::ImportFileContent));
    } else {
        object = std::make_unique<Container>(m_folder);
        object->createFromFile(path, key);
        saved = object->saveToStream();
        query.setSql(QString::fromLatin1(store::sql::ImportFileWithObject));
        query.bindBlob(QStringLiteral("Content"), saved.get());
    }
    query.bind(QStringLiteral("KindCode"), key);
    query.bindBlob(QStringLiteral("FileContent"), &file);
    query.execute();
}

void FolderImport::importEntry(const Entry &entry, tree::Node *parent, bool replaceUnstorable, tree::Node *&made)
{
    store::ClientDataSet &items = m_ws.items();
    const QString title = cutToBytes(replaceUnstorable ? storable(entry.name) : entry.name, 80);
    const QString ext = entry.folder || !entry.name.contains(QLatin1Char('.'))
                            ? QString()
                            : cutToBytes(extensionOf(replaceUnstorable ? storable(entry.name) : entry.name), 10);
    items.append();
    items.setValue(store::item::Title, title);
    items.setValue(store::item::ParentCode, m_ws.keyOf(parent));
    items.setValue(store::item::Layer, qint64(m_ws.layerOf(parent) + 1));
    items.setValue(store::item::SortId, qint64(parent->childCount()));
    if (!ext.isEmpty())
        items.setValue(store::item::Ext, ext);
    items.post();
    const qint64 key = m_ws.currentKey();
    const store::CachedDataSet::Bookmark bookmark = items.bookmark();
    tree::Node *node = m_ws.tree().insert(parent, -1, store::trimmed(title), bookmark);
    m_ws.index().add(tree::NodeIndex::keyOf(key), node);
    m_ws.selectOnly(node);
    try {
        items.applyUpdates([&] {
            if (!ext.isEmpty())
                storeFile(key, entry.path, ext);
            tree::grantToCreator(m_ws, key);
        });
        m_ws.commit();
    } catch (const std::exception &error) {
        // Nothing of the entry was stored: its item goes again.
        m_ws.dropNewItem(node, made);
        throw AppError(QStringLiteral("导入“%1”时出错：%2").arg(QDir::toNativeSeparators(entry.path),
                                                                QString::fromUtf8(error.what())));
    }
    made = node;
}

void FolderImport::run(const Plan &plan, tree::Node *under, bool replaceUnstorable, const Progress &progress)
{
    tree::Node *root = m_ws.tree().root();
    if (!under)
        under = root;
    // The viewer rests for the run, whatever ends it.
    m_ws.setViewerRefresh(false);
    struct Refresh
    {
        tree::Workspace &ws;
        ~Refresh() { ws.setViewerRefresh(true); }
    } refresh{m_ws};

    const int total = int(plan.entries.size());
    std::vector<tree::Node *> nodes(plan.entries.size(), nullptr);
    tree::Node *made = nullptr;
    for (int i = 0; i < total; ++i) {
        const Entry &entry = plan.entries[size_t(i)];
        if (progress && !progress(i, total, entry.name))
            return;
        tree::Node *parent = entry.parent < 0 ? under : nodes[size_t(entry.parent)];
        if (!parent)
            continue;
        importEntry(entry, parent, replaceUnstorable, made);
        nodes[size_t(i)] = made;
    }
    if (progress)
        progress(total, total, QString());
}

}
