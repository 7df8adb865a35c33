#include "content/folderimport.h"

#include "content/attaching.h"
#include "content/filenames.h"
#include "content/container.h"
#include "content/filekind.h"
#include "store/afterwards.h"
#include "store/databasefile.h"
#include "store/databaseerror.h"
#include "content/filestore.h"
#include "content/viewfolder.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/gb2312.h"
#include "tree/itemcreation.h"
#include "tree/siblingorder.h"
#include "tree/titletext.h"
#include "tree/workspace.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <functional>
#include <optional>

#include <dirent.h>
#include <unistd.h>

namespace content {

namespace {

// Whether a folder can be listed, as the user running the program.
bool listable(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

// Names compared as a file manager compares them: runs of digits by their value, the rest
// by the collation of the user's language, letters in either case alike.
int compareNames(const QString &a, const QString &b, const QCollator &collator)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = a[i].isDigit();
        const bool digitB = b[j].isDigit();
        qsizetype endA = i;
        qsizetype endB = j;
        while (endA < a.size() && a[endA].isDigit() == digitA)
            ++endA;
        while (endB < b.size() && b[endB].isDigit() == digitB)
            ++endB;
        const QStringView runA = QStringView(a).mid(i, endA - i);
        const QStringView runB = QStringView(b).mid(j, endB - j);
        int order = 0;
        if (digitA && digitB) {
            // By value: fewer digits once leading zeros are gone is smaller.
            auto significant = [](QStringView run) {
                qsizetype k = 0;
                while (k + 1 < run.size() && run[k] == QLatin1Char('0'))
                    ++k;
                return run.mid(k);
            };
            const QStringView valueA = significant(runA);
            const QStringView valueB = significant(runB);
            order = valueA.size() != valueB.size() ? (valueA.size() < valueB.size() ? -1 : 1)
                                                   : valueA.compare(valueB);
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    return (a.size() - i > 0 ? 1 : 0) - (b.size() - j > 0 ? 1 : 0);
}

// The entries of a folder as a file manager shows them: folders and files together.
QFileInfoList sortedEntries(const QString &folder)
{
    QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&collator](const QFileInfo &a, const QFileInfo &b) {
        return compareNames(a.fileName(), b.fileName(), collator) < 0;
    });
    return entries;
}

}

void FolderImport::add(const QFileInfo &info, const QString &name, int parent, Plan &plan) const
{
    // The database in use is never read into itself, nor its delta during a backup.
    if (!info.isDir() && store::isDatabaseFile(m_ws.db(), info.filePath()))
        return;
    if (store::gb2312::firstUnencodable(name) >= 0)
        plan.unstorable << info.filePath();
    Entry entry{info.filePath(), name, parent, info.isDir()};
    entry.size = info.isDir() ? 0 : info.size();
    entry.unreadable = info.isDir() && !listable(info.filePath());
    plan.entries.push_back(entry);
    if (info.isDir() && !entry.unreadable)
        walk(info.filePath(), int(plan.entries.size()) - 1, plan);
}

QString FolderImport::linkTo(const QByteArray &target, const QString &name) const
{
    const QString folder = m_folder.uniqueFile(QStringLiteral("name-"), QString());
    QDir().mkpath(folder);
    const QString link = folder + QLatin1Char('/') + name;
    if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return {};
    return link;
}

void FolderImport::walk(const QString &folder, int parent, Plan &plan) const
{
    struct Found
    {
        QFileInfo info;
        QString name;
        bool named = false; // reached through a link of ours
    };
    std::vector<Found> found;
    for (const QFileInfo &info : sortedEntries(folder))
        found.push_back({info, info.fileName()});
    // Names that are not UTF-8 are not listed above at all: they are looked for in the
    // folder's bytes, read as GBK, and reached through a link with that name.
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *e = ::readdir(dir)) {
            const QByteArray raw(e->d_name);
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString asUtf8 = utf8(raw);
            if (!utf8.hasError() || raw.startsWith('.'))
                continue;
            QString name = store::gb2312::decode(raw);
            if (name.contains(QChar::ReplacementCharacter) || name.contains(QLatin1Char('/'))) {
                QString readable = name;
                readable.replace(QChar::ReplacementCharacter, QLatin1Char('_'));
                plan.renamed << QStringLiteral("%1 → %2").arg(QString::fromLatin1(raw.toPercentEncoding("/ ._-()")),
                                                              readable);
                name = readable;
            }
            const QString link = linkTo(QFile::encodeName(folder) + '/' + raw, name);
            if (link.isEmpty())
                continue;
            found.push_back({QFileInfo(link), name, true});
        }
        ::closedir(dir);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(found.begin(), found.end(), [&collator](const Found &a, const Found &b) {
        return compareNames(a.name, b.name, collator) < 0;
    });
    for (const Found &f : found) {
        // A link to a folder is never followed: one back to a parent would never end.
        if (f.name.startsWith(QLatin1Char('.')) || (!f.named && f.info.isSymLink() && f.info.isDir())
            || !(f.info.isDir() || f.info.isFile()))
            continue;
        add(f.info, f.name, parent, plan);
    }
}

namespace {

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

// Entries committed in groups: a durable commit costs as much as writing megabytes, so
// one per entry would cost more than the copy itself. A group ends when a quarter of a
// second has passed since the last commit or 32 MB wait, and at the end of the run
// whatever ends it. Each entry is written inside its own savepoint, so a group holds
// whole entries only; a crash loses at most the last group. Each group's commit carries
// its own row of the record: what is recorded was stored, whatever cuts the run later.
class GroupedCommit
{
public:
    // `record` writes the row of the entries from `first` (counted from 0) up to `end`,
    // inside the group's step; `ending` closes the run's last row.
    using Record = std::function<void(int first, int end, const QString &ending)>;

    GroupedCommit(tree::Workspace &ws, Record record)
        : m_ws(ws)
        , m_record(std::move(record))
    {
        m_since.start();
    }
    GroupedCommit(const GroupedCommit &) = delete;
    GroupedCommit &operator=(const GroupedCommit &) = delete;

    void entryDone(qint64 bytes)
    {
        ++m_pending;
        m_bytes += bytes;
        if (m_since.elapsed() >= 250 || m_bytes >= 32LL * 1024 * 1024)
            finish();
    }

    // Commits what waits; with an ending, the run's last row goes with it even when no
    // entry waits.
    void finish(const QString &ending = {})
    {
        if (m_pending == 0 && ending.isEmpty())
            return;
        m_record(m_committed, m_committed + m_pending, ending);
        m_ws.commit();
        m_committed += m_pending;
        m_pending = 0;
        m_bytes = 0;
        m_since.restart();
    }

    // Entries stored for good so far.
    int committed() const { return m_committed; }

private:
    tree::Workspace &m_ws;
    Record m_record;
    QElapsedTimer m_since;
    int m_committed = 0;
    int m_pending = 0;
    qint64 m_bytes = 0;
};

FolderImport::FolderImport(tree::Workspace &ws, ViewFolder &folder)
    : m_ws(ws)
    , m_folder(folder)
{
}

bool FolderImport::canStart() const
{
    return m_ws.items().state() == store::CachedDataSet::State::Browse;
}

FolderImport::Plan FolderImport::plan(const QStringList &sources) const
{
    Plan plan;
    for (const QString &source : sources) {
        const QFileInfo info(QDir::cleanPath(source));
        if ((info.isSymLink() && info.isDir()) || !(info.isDir() || info.isFile()))
            continue;
        const QString name = info.isDir() ? QDir(info.filePath()).dirName().trimmed() : info.fileName();
        add(info, name, -1, plan);
    }
    return plan;
}

// A picture stores its bytes; any other file its bytes and an object made from it. A file
// is read no further than its size when the plan was made: one that grows meanwhile (a
// database being written) cannot grow this one without end.
void FolderImport::storeFile(qint64 key, const Entry &entry, const QString &ext)
{
    if (fileKind(ext) == FileKind::Image) {
        storeContent(m_ws.db(), key, entry.path, nullptr, entry.size);
        return;
    }
    Container object(m_folder);
    object.createFromFile(entry.path, key, entry.size);
    const std::unique_ptr<QIODevice> saved = object.saveToStream();
    storeContent(m_ws.db(), key, entry.path, saved.get(), entry.size);
}

void FolderImport::importEntry(const Entry &entry, tree::Node *parent, bool replaceUnstorable, tree::Node *&made)
{
    const QString name = replaceUnstorable ? storable(entry.name) : entry.name;
    using store::ClientDataSet;
    const QString shown = tree::oneLineTitle(name);
    const QString title = entry.folder ? cutToBytes(shown, ClientDataSet::textSize(store::item::Title))
                                       : cutNameToBytes(shown, ClientDataSet::textSize(store::item::Title));
    // A file whose name holds a "." stores its content, also when nothing follows the "."
    // (an empty extension is of the other kind).
    const bool stores = !entry.folder && name.contains(QLatin1Char('.'));
    const QString ext = stores ? cutToBytes(extensionOf(name), ClientDataSet::textSize(store::item::Ext)) : QString();
    try {
        // Checked again now: a folder gone or closed since the plan is said, not made empty.
        if (entry.folder && (entry.unreadable || !listable(entry.path)))
            throw AppError(QStringLiteral("无法读取文件夹。"));
        // A new folder's entries are all its children; the target may have children the
        // user does not see, which keep their places before the new one.
        std::optional<tree::NewChildPlace> place;
        if (entry.parent < 0)
            place.emplace(m_ws, parent, -1);
        made = tree::createItem(
            m_ws, {parent, -1, place ? int(place->sortId()) : parent->childCount(), m_ws.layerOf(parent) + 1, title, ext},
            [&](qint64 key, tree::Node *) {
                if (place)
                    place->makeRoom(key);
                if (stores)
                    storeFile(key, entry, ext);
            },
            made, tree::Commit::ByCaller);
        if (place)
            place->keepInStep();
    } catch (const store::DatabaseError &error) {
        // A lost connection stays what it is, so that the window offers to connect again.
        const QString said = QStringLiteral("导入“%1”时出错：%2").arg(QDir::toNativeSeparators(entry.path), error.text());
        throw store::DatabaseError(said, error.cause());
    } catch (const std::exception &error) {
        throw AppError(QStringLiteral("导入“%1”时出错：%2").arg(QDir::toNativeSeparators(entry.path),
                                                                QString::fromUtf8(error.what())));
    }
}

FolderImport::Outcome FolderImport::run(const Plan &plan, tree::Node *under, bool replaceUnstorable,
                                        const Progress &progress)
{
    m_ws.awaitWholeTree();
    tree::Node *root = m_ws.tree().root();
    if (!under)
        under = root;
    // Then the item selected is shown.
    const tree::Workspace::ViewerPause pause(m_ws, true);

    // Taken now: the target may leave the tree on the way (deleted elsewhere).
    const store::RecordSubject target = m_ws.subjectOf(under);
    QStringList sources;
    for (const Entry &entry : plan.entries)
        if (entry.parent < 0)
            sources << QDir::toNativeSeparators(entry.path);
    const int total = int(plan.entries.size());
    GroupedCommit group(m_ws, [&](int first, int end, const QString &ending) {
        const QString entries = end > first ? QStringLiteral("第 %1-%2 项").arg(first + 1).arg(end) : QStringLiteral("无新项");
        store::record(m_ws.db(), store::Act::Import, target,
                      QStringLiteral("%1，%2（共 %3 项）%4").arg(sources.join(QLatin1Char(';')), entries).arg(total).arg(ending));
    });
    Outcome outcome;
    int reached = 0;
    try {
        outcome = importEntries(plan, under, replaceUnstorable,
                                [&](int done, int count, const QString &name) {
                                    reached = done;
                                    return !progress || progress(done, count, name);
                                },
                                group);
        group.finish(outcome.stopped() ? QStringLiteral("，已中止") : QStringLiteral("，已完成"));
    } catch (const std::exception &error) {
        // A new item whose row never got stored is not left in the cache.
        if (m_ws.items().state() == store::CachedDataSet::State::Insert)
            m_ws.items().cancel();
        // The entries before the failure stay, committed before the error is shown (a
        // failing commit, a lost connection, is the error then); the user is told how many
        // are stored and where the run stopped.
        try {
            group.finish(QStringLiteral("，未完成"));
        } catch (const std::exception &) {
        }
        // Nothing stored: the failure says enough.
        if (group.committed() == 0)
            throw;
        const QString stopped = reached < total ? QDir::toNativeSeparators(plan.entries[size_t(reached)].path) : QString();
        const QString said = QStringLiteral("导入没有完成：已保存 %1 项（共 %2 项）%3。\n\n%4")
                                 .arg(group.committed())
                                 .arg(total)
                                 .arg(stopped.isEmpty() ? QString() : QStringLiteral("，停在“%1”").arg(stopped),
                                      QString::fromUtf8(error.what()));
        if (const auto *database = dynamic_cast<const store::DatabaseError *>(&error))
            throw store::DatabaseError(said, database->cause());
        throw AppError(said);
    }
    return outcome;
}

FolderImport::Outcome FolderImport::importEntries(const Plan &plan, tree::Node *under, bool replaceUnstorable,
                                                  const Progress &progress, GroupedCommit &group)
{
    tree::Node *root = m_ws.tree().root();
    const int total = int(plan.entries.size());
    std::vector<tree::Node *> nodes(plan.entries.size(), nullptr);
    tree::Node *made = nullptr;
    for (int i = 0; i < total; ++i) {
        const Entry &entry = plan.entries[size_t(i)];
        if (progress && !progress(i, total, entry.name))
            return {i, total, entry.path};
        // A failed entry ends the run, so every folder before has its node.
        tree::Node *parent = entry.parent < 0 ? under : nodes[size_t(entry.parent)];
        // The target is read again and held, as an edit does: one another workstation
        // deleted leaves the tree, and nothing is put under it.
        if (entry.parent < 0 && under != root)
            m_ws.lock(under);
        importEntry(entry, parent, replaceUnstorable, made);
        nodes[size_t(i)] = made;
        // An object is about as large as the file it holds.
        const bool object = !entry.folder && fileKind(extensionOf(entry.name)) != FileKind::Image;
        group.entryDone(entry.size * (object ? 2 : 1));
    }
    if (progress)
        progress(total, total, QString());
    return {total, total, {}};
}

}
