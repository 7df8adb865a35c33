#include "content/folderimport.h"

#include "content/attaching.h"
#include "content/container.h"
#include "content/filekind.h"
#include "content/filestore.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/gb2312.h"
#include "tree/itemcreation.h"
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

// A picture stores its bytes; any other file its bytes and an object made from it.
void FolderImport::storeFile(qint64 key, const QString &path, const QString &ext)
{
    if (fileKind(ext) == FileKind::Image) {
        storeContent(m_ws.db(), key, path, nullptr);
        return;
    }
    Container object(m_folder);
    object.createFromFile(path, key);
    const std::unique_ptr<QIODevice> saved = object.saveToStream();
    storeContent(m_ws.db(), key, path, saved.get());
}

void FolderImport::importEntry(const Entry &entry, tree::Node *parent, bool replaceUnstorable, tree::Node *&made)
{
    const QString name = replaceUnstorable ? storable(entry.name) : entry.name;
    using store::ClientDataSet;
    const QString title = entry.folder ? cutToBytes(name, ClientDataSet::textSize(store::item::Title))
                                       : cutNameToBytes(name, ClientDataSet::textSize(store::item::Title));
    const QString ext = entry.folder || !name.contains(QLatin1Char('.'))
                            ? QString()
                            : cutToBytes(extensionOf(name), ClientDataSet::textSize(store::item::Ext));
    try {
        made = tree::createItem(
            m_ws, {parent, -1, parent->childCount(), m_ws.layerOf(parent) + 1, title, ext},
            [&](qint64 key, tree::Node *) {
                if (!ext.isEmpty())
                    storeFile(key, entry.path, ext);
            },
            made);
    } catch (const std::exception &error) {
        throw AppError(QStringLiteral("导入“%1”时出错：%2").arg(QDir::toNativeSeparators(entry.path),
                                                                QString::fromUtf8(error.what())));
    }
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
        // A failed entry ends the run, so every folder before has its node.
        tree::Node *parent = entry.parent < 0 ? under : nodes[size_t(entry.parent)];
        importEntry(entry, parent, replaceUnstorable, made);
        nodes[size_t(i)] = made;
    }
    if (progress)
        progress(total, total, QString());
}

}
