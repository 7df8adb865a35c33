#include "content/exporting.h"

#include "content/filebeside.h"
#include "content/fileversions.h"
#include "content/filenames.h"
#include "content/filestore.h"
#include "content/filewriterthread.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/databasefile.h"
#include "store/statements.h"
#include "tree/workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace content {

namespace {

// The longest name, in bytes of the file system's encoding, that a folder takes.
constexpr int NameBytes = 255;

}

QString exportFileName(const QString &title, const QString &ext)
{
    // A title that names its file (it ends in the item's extension, as this program or an
    // older one read it) is the name as stored; any other title gets the extension.
    const QString trimmedTitle = store::trimmed(title);
    const QString trimmedExt = store::trimmed(ext);
    const QString titleExt = cutToBytes(extensionOf(trimmedTitle), store::ClientDataSet::textSize(store::item::Ext));
    if (title.contains(QLatin1Char('.'))
        && (trimmedExt.isEmpty() || titleExt.compare(trimmedExt, Qt::CaseInsensitive) == 0
            || olderExtensionOf(trimmedTitle) == trimmedExt))
        return title;
    return trimmedTitle + QLatin1Char('.') + trimmedExt;
}

QString safeFileName(const QString &name)
{
    QString safe = name;
    for (QChar &c : safe) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    }
    if (safe.startsWith(QLatin1String("..")))
        safe.replace(0, 2, QStringLiteral("__"));
    if (safe.isEmpty() || safe == QLatin1String("."))
        safe = QStringLiteral("_");
    return cutNameToBytes(safe, NameBytes, Bytes::FileSystem);
}

Exporting::Exporting(tree::Workspace &ws)
    : m_ws(ws)
    , m_stored(ws.db())
{
    m_stored.setSql(QString::fromLatin1(store::sql::SelectFile));
}

QString Exporting::proposedName() const
{
    const tree::Node *node = m_ws.selected();
    if (!node)
        return {};
    const store::ClientDataSet &items = m_ws.items();
    return safeFileName(exportFileName(store::toText(items.valueOf(node->bookmark, items.title)),
                                       store::toText(items.valueOf(node->bookmark, items.ext))));
}

// The file is written beside its final name and takes that name only once complete:
// a failure (a full disk) leaves whatever was there before as it was. `beforeWriting`
// runs once it is known that there is a file to write.
bool Exporting::writeStoredFile(const tree::Node *node, const QString &path, const std::function<void()> &beforeWriting)
{
    const store::ClientDataSet &items = m_ws.items();
    store::Query &query = m_stored;
    query.close();
    query.bind(QStringLiteral("KindCode"), store::toInt(items.valueOf(node->bookmark, items.kindCode)));
    query.open();
    if (!query.next() || query.blobSize(QStringLiteral("FILECONTENT")) <= 0) {
        query.close();
        return false;
    }
    if (beforeWriting)
        beforeWriting();
    if (m_writer) {
        // Written on the writer's thread while the next file is read.
        m_writer->open(path);
        query.readBlob(QStringLiteral("FILECONTENT"),
                       [this](const char *data, unsigned size) { m_writer->write(data, size); });
        query.close();
        m_writer->close();
        return true;
    }
    FileBeside file(path);
    try {
        query.readBlob(QStringLiteral("FILECONTENT"), file.device());
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(path)));
    }
    query.close();
    file.commit();
    return true;
}

bool Exporting::selectedHasStoredFile()
{
    const tree::Node *node = m_ws.selected();
    const store::ClientDataSet &items = m_ws.items();
    return node && storedFileSize(m_ws.db(), store::toInt(items.valueOf(node->bookmark, items.kindCode))) > 0;
}

void Exporting::refuseDatabaseTarget(const QString &path) const
{
    if (store::isDatabasePlace(m_ws.db(), path))
        throw AppError(QStringLiteral("不能导出到数据库所在的文件夹：%1").arg(QDir::toNativeSeparators(path)));
}

bool Exporting::exportSelected(const QString &path)
{
    refuseDatabaseTarget(path);
    const tree::Node *node = m_ws.selected();
    m_ws.checkStillAllowed(node);
    if (!node || !writeStoredFile(node, path))
        return false;
    store::record(m_ws.db(), store::Act::ExportFile, m_ws.subjectOf(node), QDir::toNativeSeparators(path));
    m_ws.commit();
    return true;
}

void Exporting::exportVersion(const FileVersion &version, const QString &path)
{
    refuseDatabaseTarget(path);
    const tree::Node *node = m_ws.selected();
    m_ws.checkStillAllowed(node);
    FileBeside file(path);
    writeVersion(m_ws.db(), version.id, file.device());
    file.commit();
    store::record(m_ws.db(), store::Act::ExportFile, m_ws.subjectOf(node),
                  QStringLiteral("历史版本 %1（%2 被替换）导出到 %3")
                      .arg(version.fileName, version.replacedAt, QDir::toNativeSeparators(path)));
    m_ws.commit();
}

QString Exporting::unusedPath(const QString &folder, const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    QString path = folder + QLatin1Char('/') + name;
    for (int n = 2; m_taken.count(path); ++n) {
        // The stem gives way, never the number, or a long name would come back to itself.
        const QString suffix = QStringLiteral(" (%1)").arg(n) + ext;
        path = folder + QLatin1Char('/') + cutToBytes(base, NameBytes - int(QFile::encodeName(suffix).size()), Bytes::FileSystem) + suffix;
    }
    m_taken.insert(path);
    return path;
}

// A link met in the target is never followed: a file's link is replaced by the file, a
// link where a folder goes is refused.
void Exporting::writeFileOf(const tree::Node *node, const QString &folder)
{
    const store::ClientDataSet &items = m_ws.items();
    const QString name = safeFileName(exportFileName(store::toText(items.valueOf(node->bookmark, items.title)),
                                                     store::toText(items.valueOf(node->bookmark, items.ext))));
    const QString path = unusedPath(folder, name);
    const bool written = writeStoredFile(node, path, [&path] {
        if (QFileInfo(path).isSymLink() && !QFile::remove(path))
            throw AppError(QStringLiteral("不能替换链接“%1”。").arg(QDir::toNativeSeparators(path)));
    });
    if (written)
        ++m_written;
    else
        m_taken.erase(path);
}

void Exporting::exportNode(tree::Node *node, const QString &folder, tree::Node *&last)
{
    last = node;
    if (!node->hasChildren()) {
        writeFileOf(node, folder);
        return;
    }
    const QString target = unusedPath(folder, safeFileName(node->text));
    if (QFileInfo(target).isSymLink())
        throw AppError(QStringLiteral("“%1”是一个链接，导出不会写到它指向的地方。").arg(QDir::toNativeSeparators(target)));
    if (!QFileInfo(target).isDir() && !QDir().mkdir(target))
        throw AppError(QStringLiteral("不能建立目录，请检查有无建立目录权限 "));
    for (int i = node->childCount() - 1; i >= 0; --i)
        exportNode(node->child(i), target, last);
    // An item with children keeps its own file too: inside its folder, numbered if a
    // child took its name.
    writeFileOf(node, target);
}

// The viewer is not asked to show each item on the way; it shows the last one at the end.
int Exporting::exportBranch(const QString &folder)
{
    m_ws.awaitWholeTree();
    tree::Node *node = m_ws.selected();
    if (!node)
        return 0;
    m_ws.checkStillAllowed(node);
    if (store::isInDatabaseFolder(m_ws.db(), QDir::cleanPath(folder) + QStringLiteral("/x")))
        throw AppError(QStringLiteral("不能导出到数据库所在的文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    m_taken.clear();
    m_written = 0;
    tree::Node *last = node;
    FileWriterThread writer;
    m_writer = &writer;
    // Recorded whatever came of it: the files written before a failure are out too. The
    // item is named as it is now: it may leave the tree on the way (deleted elsewhere).
    const store::RecordSubject subject = m_ws.subjectOf(node);
    auto record = [&](const QString &ending) {
        store::record(m_ws.db(), store::Act::ExportBranch, subject,
                      QStringLiteral("%1，%2 个文件%3").arg(QDir::toNativeSeparators(folder)).arg(m_written).arg(ending));
        m_ws.commit();
    };
    try {
        exportNode(node, QDir::cleanPath(folder), last);
        writer.finish();
    } catch (...) {
        m_writer = nullptr;
        record(QStringLiteral("，未完成"));
        m_ws.select(last);
        throw;
    }
    m_writer = nullptr;
    record(QString());
    m_ws.select(last);
    return m_written;
}

}
