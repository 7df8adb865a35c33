#include "tree/recyclebin.h"

#include "store/afterwards.h"
#include "store/apperror.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/savepoint.h"
#include "store/settings.h"
#include "store/statements.h"
#include "tree/storedparents.h"
#include "tree/workspace.h"

#include <QStringList>

#include <algorithm>

namespace tree {

namespace {

// The keys of a bin entry's items, for "in (...)".
constexpr const char EntryItems[] = "(select KINDCODE from BIN_DOCUMENT where ENTRYID=:Entry)";

// Every column of an item's row, in the order both tables hold them.
constexpr const char ItemColumns[] =
    "KINDCODE, TITLE, PARENTCODE, PROPERTY, LAYER, LASTLAYER, FILENAME, MEMO, SORTID, CONTRACTNO, EXT";

// The same, of the table named D.
constexpr const char ItemColumnsOfD[] = "D.KINDCODE, D.TITLE, D.PARENTCODE, D.PROPERTY, D.LAYER, D.LASTLAYER, "
                                        "D.FILENAME, D.MEMO, D.SORTID, D.CONTRACTNO, D.EXT";

const QString Separator = QStringLiteral("／");

// An entry another workstation has taken (restoring it, deleting it for good).
const QString HeldEntry = QStringLiteral("该项正由其他用户还原或删除，请稍后再试。");

// A place is kept to its column, the nearest parents mattering most; a title another
// program stored with a character this one cannot write shows "?" there.
QString placeFor(QStringList titles)
{
    QString place = titles.join(Separator);
    while (store::gb2312::byteLength(place) > 1800 && titles.size() > 1) {
        titles.removeFirst();
        place = QStringLiteral("…") + Separator + titles.join(Separator);
    }
    return store::gb2312::storable(place, 2000);
}

// store::atomically, where a row another workstation holds (an item below the one taken,
// the parent to restore under) refuses the work at once with `refusal`: an ordinary
// refusal, said in words without the engine's lines.
void atomicallyUnlessHeld(store::Database &db, const QString &name, const QString &refusal,
                          const std::function<void()> &work)
{
    try {
        store::atomically(db, name, work);
    } catch (const store::DatabaseError &error) {
        if (error.cause() != store::DatabaseError::Cause::Conflict)
            throw;
        throw AppError(refusal);
    }
}

// The entry's item as the record names it, from a row of ROOTKEY, PARENTCODE, SORTID,
// ANCESTORS, TITLE.
store::RecordSubject subjectOf(const store::Query &entry)
{
    store::RecordSubject subject;
    subject.key = store::toInt(entry.value(0));
    const QString ancestors = store::trimmed(store::toText(entry.value(3)));
    subject.ancestors = ancestors.isEmpty() ? QStringLiteral("/") : QLatin1Char('/') + ancestors + QLatin1Char('/');
    subject.title = store::trimmed(store::toText(entry.value(4)));
    return subject;
}

void execute(store::Query &query, const QString &sql, qint64 entry)
{
    query.setSql(sql);
    query.bind(QStringLiteral("Entry"), entry);
    query.execute();
}

// The entry's rows in the bin, once its items are back or gone for good.
void forgetEntry(store::Query &query, qint64 entry)
{
    for (const char *table : {"BIN_ROLES", "BIN_DOCUMENT", "BIN_ENTRY"})
        execute(query, QStringLiteral("delete from %1 where ENTRYID=:Entry").arg(QLatin1String(table)), entry);
}

// An item's parents as stored, top first, with their titles: the same for every user,
// whatever his tree shows of them.
struct StoredPlace
{
    QStringList keys;
    QString place; // their titles, as BinEntry::place
};

StoredPlace storedPlaceUnder(store::Database &db, qint64 parent)
{
    StoredPlace found;
    if (parent <= 0)
        return found;
    std::vector<qint64> chain{parent};
    for (const qint64 above : storedParents(db, parent))
        chain.push_back(above);
    QStringList titles;
    store::Query title(db);
    title.setSql(QStringLiteral("select Title from Document where KindCode=:KindCode"));
    for (auto key = chain.rbegin(); key != chain.rend(); ++key) {
        title.bind(QStringLiteral("KindCode"), *key);
        title.open();
        if (title.next()) {
            found.keys << QString::number(*key);
            titles << store::trimmed(store::toText(title.value(0)));
        }
        title.close();
    }
    found.place = placeFor(titles);
    return found;
}

StoredPlace storedPlaceOf(store::Database &db, qint64 key)
{
    const std::vector<qint64> parents = storedParents(db, key);
    return storedPlaceUnder(db, parents.empty() ? 0 : parents.front());
}

}

RecycleBin::RecycleBin(Workspace &ws)
    : m_ws(ws)
{
}

void RecycleBin::moveToBin(Node *node)
{
    m_ws.awaitWholeTree();
    m_ws.lock(node);
    const qint64 key = m_ws.keyOf(node).toLongLong();
    store::Query query(m_ws.db());
    const QString refusal = QStringLiteral("该项目或其下的项目正由其他用户修改，请稍后再试。");
    atomicallyUnlessHeld(m_ws.db(), QStringLiteral("DELETE_TO_BIN"), refusal, [&] {
        query.setSql(QStringLiteral("select gen_id(BIN_ENTRY_SEQ, 1) from RDB$DATABASE"));
        query.open();
        query.next();
        const qint64 entry = store::toInt(query.value(0));
        query.close();
        // Where it stood as stored, also above what this user sees.
        const StoredPlace stood = storedPlaceOf(m_ws.db(), key);
        QStringList ancestors = stood.keys;
        // The item and every item below it, as stored: those hidden from this user too. A
        // branch deeper than the engine's recursion bound is refused whole, never cut.
        query.setSql(QStringLiteral("insert into BIN_DOCUMENT (ENTRYID, %1) "
                                    "with recursive Branch as ("
                                    "select %1 from Document where KindCode=:Root "
                                    "union all "
                                    "select %2 from Document D join Branch B "
                                    "on (D.ParentCode=cast(B.KindCode as varchar(20)) or (D.ParentCode starting with ' ' "
                                    "and trim(D.ParentCode)=cast(B.KindCode as varchar(20))))) "
                                    "select :Entry, %1 from Branch")
                         .arg(QLatin1String(ItemColumns), QLatin1String(ItemColumnsOfD)));
        query.bind(QStringLiteral("Root"), key);
        query.bind(QStringLiteral("Entry"), entry);
        query.execute();
        query.setSql(QStringLiteral("insert into BIN_ENTRY (ENTRYID, ROOTKEY, TITLE, PARENTCODE, SORTID, ANCESTORS, "
                                    "PLACE, DELETEDBY, DELETEDAT, ITEMS, BYTES) "
                                    "select :Entry, KINDCODE, TITLE, PARENTCODE, SORTID, :Ancestors, :Place, :UserID, "
                                    "current_timestamp, (select count(*) from BIN_DOCUMENT where ENTRYID=:Entry), "
                                    "(select coalesce(sum(coalesce(octet_length(B.FILECONTENT), 0) "
                                    "+ coalesce(octet_length(B.CONTENT), 0)), 0) from BIN_DOCUMENT I "
                                    "join BLOBFILE B on B.KINDCODE=I.KINDCODE where I.ENTRYID=:Entry) "
                                    // The earlier versions go with the entry when it is deleted for good.
                                    "+ (select coalesce(sum(coalesce(V.BYTES, 0) + coalesce(octet_length(V.CONTENT), 0)), 0) "
                                    "from BIN_DOCUMENT I join FILE_VERSION V on V.KINDCODE=I.KINDCODE where I.ENTRYID=:Entry) "
                                    "from BIN_DOCUMENT where ENTRYID=:Entry and KINDCODE=:Root"));
        query.bind(QStringLiteral("Entry"), entry);
        query.bind(QStringLiteral("Root"), key);
        // Whole keys only, the nearest kept.
        while (ancestors.join(QLatin1Char('/')).size() > 1000)
            ancestors.removeFirst();
        query.bind(QStringLiteral("Ancestors"), ancestors.join(QLatin1Char('/')));
        query.bind(QStringLiteral("Place"), stood.place);
        query.bind(QStringLiteral("UserID"), m_ws.userId());
        query.executeOnOneRow(store::item::Gone);
        execute(query,
                QStringLiteral("insert into BIN_ROLES (ENTRYID, USERID, KINDCODE, DOCROLE) select :Entry, USERID, "
                               "KINDCODE, DOCROLE from ROLES where KINDCODE in %1")
                    .arg(QLatin1String(EntryItems)),
                entry);
        execute(query, QStringLiteral("delete from ROLES where KINDCODE in %1").arg(QLatin1String(EntryItems)), entry);
        // Row by row from the bin's list: "in" would read every item of the tree.
        execute(query,
                QStringLiteral("execute block (Entry integer = :Entry) as declare variable K integer; begin "
                               "for select KINDCODE from BIN_DOCUMENT where ENTRYID=:Entry into :K do "
                               "delete from DOCUMENT where KINDCODE=:K; end"),
                entry);
        store::record(m_ws.db(), store::Act::ToBin, m_ws.subjectOf(node), stood.place);
    });
    m_ws.commit();
    // The deletion is done; what follows shows it.
    m_ws.forgetNode(node);
}

std::vector<BinEntry> RecycleBin::entries(const QString &filter) const
{
    store::Query query(m_ws.db());
    QString sql = QStringLiteral("select E.ENTRYID, E.ROOTKEY, E.TITLE, E.PLACE, E.DELETEDBY, "
                                 "cast(E.DELETEDAT as varchar(24)), E.ITEMS, E.BYTES from BIN_ENTRY E ");
    // Another user sees what was granted to him when it was deleted.
    const bool everything = m_ws.isAdministrator() || m_ws.userId().isEmpty();
    if (!everything)
        sql += QStringLiteral("where exists (select 1 from BIN_ROLES R where R.ENTRYID=E.ENTRYID "
                              "and R.KINDCODE=E.ROOTKEY and R.USERID=:UserID and R.DOCROLE=1) ");
    sql += QStringLiteral("order by E.DELETEDAT desc, E.ENTRYID desc");
    query.setSql(sql);
    if (!everything)
        query.bind(QStringLiteral("UserID"), m_ws.userId());
    query.open();
    std::vector<BinEntry> found;
    const QString wanted = filter.trimmed();
    while (query.next()) {
        BinEntry entry;
        entry.id = store::toInt(query.value(0));
        entry.rootKey = store::toInt(query.value(1));
        entry.title = store::trimmed(store::toText(query.value(2)));
        if (!wanted.isEmpty() && !entry.title.contains(wanted, Qt::CaseInsensitive))
            continue;
        entry.place = store::trimmed(store::toText(query.value(3)));
        entry.deletedBy = store::trimmed(store::toText(query.value(4)));
        entry.deletedAt = store::toText(query.value(5)).left(16);
        entry.items = int(store::toInt(query.value(6)));
        entry.bytes = store::toInt(query.value(7));
        found.push_back(entry);
    }
    return found;
}

qint64 RecycleBin::totalBytes() const
{
    qint64 total = 0;
    for (const BinEntry &entry : entries())
        total += entry.bytes;
    return total;
}

std::vector<Restored> RecycleBin::restore(const std::vector<qint64> &entryIds)
{
    m_ws.awaitWholeTree();
    std::vector<Restored> done;
    {
        // The restored branches are shown as a new load shows them, with the user's
        // rights: once, after the last (or after a failure, those restored before it); the
        // last is selected once it comes in.
        const store::Afterwards reload([this, &done] {
            if (done.empty())
                return;
            m_ws.load(m_ws.userId(), m_ws.isAdministrator());
            if (Node *node = m_ws.nodeOf(done.back().key))
                m_ws.select(node);
        });
        for (const qint64 id : entryIds)
            done.push_back(restoreOne(id));
    }
    return done;
}

Restored RecycleBin::restore(qint64 entryId)
{
    return restore(std::vector<qint64>{entryId}).front();
}

Restored RecycleBin::restoreOne(qint64 entryId)
{
    store::Query query(m_ws.db());
    Restored restored;
    const QString refusal = QStringLiteral("其他用户正在还原此项或修改它要还原到的位置，请稍后再试。");
    atomicallyUnlessHeld(m_ws.db(), QStringLiteral("RESTORE_FROM_BIN"), refusal, [&] {
        // Taken first: two workstations restoring the same entry, one of them is refused.
        query.setSql(QStringLiteral("select ROOTKEY, PARENTCODE, SORTID, ANCESTORS, TITLE from BIN_ENTRY "
                                    "where ENTRYID=:Entry with lock"));
        query.bind(QStringLiteral("Entry"), entryId);
        query.open();
        if (!query.next())
            throw AppError(QStringLiteral("该项已被其他用户还原或彻底删除"));
        restored.key = store::toInt(query.value(0));
        const QString parentCode = store::trimmed(store::toText(query.value(1)));
        const qint64 sortId = store::toInt(query.value(2));
        QStringList candidates = store::toText(query.value(3)).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const store::RecordSubject subject = subjectOf(query);
        query.close();
        // The parent it had, else the nearest of its parents still stored, else the top.
        std::reverse(candidates.begin(), candidates.end());
        candidates.prepend(parentCode);
        QString parent = QStringLiteral("0");
        qint64 parentLayer = 0;
        for (const QString &candidate : candidates) {
            if (candidate == QLatin1String("0"))
                break;
            // Taken, as an insertion takes its parent: it cannot go to the bin meanwhile.
            query.setSql(QStringLiteral("select Layer from Document where KindCode=:KindCode with lock"));
            query.bind(QStringLiteral("KindCode"), candidate.toLongLong());
            query.open();
            if (query.next()) {
                parent = candidate;
                parentLayer = store::toInt(query.value(0));
                query.close();
                break;
            }
            query.close();
        }
        restored.elsewhere = parent != parentCode;

        // Its depth follows its new parent, and its branch's with it.
        query.setSql(QStringLiteral("select coalesce(LAYER, 1) from BIN_DOCUMENT where ENTRYID=:Entry and KINDCODE=:Root"));
        query.bind(QStringLiteral("Entry"), entryId);
        query.bind(QStringLiteral("Root"), restored.key);
        query.open();
        const qint64 rootLayer = query.next() ? store::toInt(query.value(0)) : 1;
        query.close();
        if (rootLayer != parentLayer + 1) {
            query.setSql(QStringLiteral("update BIN_DOCUMENT set LAYER=coalesce(LAYER, 1)+:Shift where ENTRYID=:Entry"));
            query.bind(QStringLiteral("Shift"), parentLayer + 1 - rootLayer);
            query.bind(QStringLiteral("Entry"), entryId);
            query.execute();
        }
        qint64 place = sortId;
        if (restored.elsewhere) {
            query.setSql(QStringLiteral("select coalesce(max(SortID)+1, 0) from Document where ParentCode=:ParentCode"));
            query.bind(QStringLiteral("ParentCode"), parent);
            query.open();
            query.next();
            place = store::toInt(query.value(0));
            query.close();
        } else {
            query.setSql(QString::fromLatin1(store::sql::ShiftSiblings));
            query.bind(QStringLiteral("ParentCode"), parent);
            query.bind(QStringLiteral("SortID"), sortId);
            query.bind(QStringLiteral("KindCode"), restored.key);
            query.execute();
        }
        execute(query,
                QStringLiteral("insert into DOCUMENT (%1) select %1 from BIN_DOCUMENT where ENTRYID=:Entry")
                    .arg(QLatin1String(ItemColumns)),
                entryId);
        query.setSql(QStringLiteral("update DOCUMENT set PARENTCODE=:ParentCode, SORTID=:SortID where KINDCODE=:Root"));
        query.bind(QStringLiteral("ParentCode"), parent);
        query.bind(QStringLiteral("SortID"), place);
        query.bind(QStringLiteral("Root"), restored.key);
        query.execute();
        // A grant another workstation gave the key meanwhile (its rights window still
        // showing the item) gives way to the one kept.
        execute(query,
                QStringLiteral("execute block (Entry integer = :Entry) as declare variable U varchar(10); "
                               "declare variable K integer; declare variable R integer; begin "
                               "for select USERID, KINDCODE, DOCROLE from BIN_ROLES where ENTRYID=:Entry "
                               "into :U, :K, :R do update or insert into ROLES (USERID, KINDCODE, DOCROLE) "
                               "values (:U, :K, :R) matching (USERID, KINDCODE); end"),
                entryId);
        forgetEntry(query, entryId);
        restored.place = storedPlaceUnder(m_ws.db(), parent.toLongLong()).place;
        store::record(m_ws.db(), store::Act::Restore, subject, restored.elsewhere ? QStringLiteral("原位置已不在") : QString());
    });
    m_ws.commit();
    return restored;
}

bool RecycleBin::purge(qint64 entryId)
{
    return purge(entryId, {});
}

bool RecycleBin::purge(qint64 entryId, const QString &why)
{
    store::Query query(m_ws.db());
    bool there = true;
    atomicallyUnlessHeld(m_ws.db(), QStringLiteral("PURGE_FROM_BIN"), HeldEntry, [&] {
        // Taken first: an entry another workstation is restoring is not touched.
        query.setSql(QStringLiteral("select ROOTKEY, PARENTCODE, SORTID, ANCESTORS, TITLE from BIN_ENTRY "
                                    "where ENTRYID=:Entry with lock"));
        query.bind(QStringLiteral("Entry"), entryId);
        query.open();
        there = query.next();
        const store::RecordSubject subject = there ? subjectOf(query) : store::RecordSubject();
        query.close();
        if (!there)
            return;
        // The files of the entry's items, their earlier versions too; never those of an
        // item back in the tree.
        execute(query,
                QStringLiteral("execute block (Entry integer = :Entry) as declare variable K integer; begin "
                               "for select KINDCODE from BIN_DOCUMENT where ENTRYID=:Entry into :K do "
                               "if (not exists (select 1 from DOCUMENT where KINDCODE=:K)) then begin "
                               "delete from BLOBFILE where KINDCODE=:K; "
                               "delete from FILE_VERSION where KINDCODE=:K; "
                               "delete from FILE_STORED where KINDCODE=:K; end end"),
                entryId);
        forgetEntry(query, entryId);
        if (why.isEmpty())
            store::record(m_ws.db(), store::Act::Purge, subject);
        else
            store::recordByProgram(m_ws.db(), store::Act::Purge, subject, why);
    });
    m_ws.commit();
    return there;
}

int RecycleBin::empty()
{
    std::vector<qint64> all;
    {
        store::Query query(m_ws.db());
        query.setSql(QStringLiteral("select ENTRYID from BIN_ENTRY"));
        query.open();
        while (query.next())
            all.push_back(store::toInt(query.value(0)));
    }
    // Entries another workstation is restoring or deleting meanwhile (two emptying the bin
    // at once) are left to it; only those still there afterwards are said.
    int removed = 0;
    std::vector<qint64> held;
    for (const qint64 entry : all) {
        try {
            removed += purge(entry) ? 1 : 0;
        } catch (const AppError &error) {
            if (!error.text().startsWith(HeldEntry))
                throw;
            held.push_back(entry);
        }
    }
    store::Query query(m_ws.db());
    query.setSql(QStringLiteral("select 1 from BIN_ENTRY where ENTRYID=:Entry"));
    const auto stillThere = std::count_if(held.begin(), held.end(), [&query](qint64 entry) {
        query.bind(QStringLiteral("Entry"), entry);
        query.open();
        const bool there = query.next();
        query.close();
        return there;
    });
    if (stillThere > 0)
        throw AppError(QStringLiteral("回收站中有 %1 项正由其他用户还原或删除，未能删除，请稍后再试。").arg(stillThere));
    return removed;
}

int RecycleBin::purgeExpired(int atMost)
{
    std::vector<qint64> old;
    const int days = keepDays(m_ws.db());
    {
        store::Query query(m_ws.db());
        query.setSql(QStringLiteral("select first %1 ENTRYID from BIN_ENTRY where DELETEDAT < "
                                    "dateadd(-%2 day to current_timestamp) order by DELETEDAT")
                         .arg(atMost)
                         .arg(days));
        query.open();
        while (query.next())
            old.push_back(store::toInt(query.value(0)));
    }
    int removed = 0;
    for (const qint64 entry : old)
        removed += purge(entry, QStringLiteral("超过保留天数（%1 天）").arg(days)) ? 1 : 0;
    return removed;
}

int RecycleBin::keepDays(store::Database &db)
{
    return store::readSetting(db, store::BinDays);
}

void RecycleBin::setKeepDays(store::Database &db, int days)
{
    store::writeSetting(db, store::BinDays, days);
}

}
