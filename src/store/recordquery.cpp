/*
 * Reads, counts, exports and prunes rows of the ACTION_RECORD table, and records views of items.
 * whereOf and bindFilter turn a RecordFilter into SQL conditions and their parameters, and they
 * must agree: each condition whereOf writes names a parameter that bindFilter binds under the same
 * test. readRecords pages through the table newest first by RECORDID, and exportRecords walks
 * those pages into a CSV file. pruneRecords and recordView write through record() and commit, and
 * recordView skips repeats by checking a process-wide map of last views.
 */
#include "store/recordquery.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/query.h"
#include "store/savepoint.h"
#include "store/value.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <limits>

namespace store {

namespace {

// Timestamps go to the database as text in this form and are cast there, so a filter keeps its
// seconds but drops anything finer.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Each filter part that is set adds one condition. The result starts with " and " so it can follow
// any where clause. A filter with a user and an act gives " and USERID = :UserID and ACT = :Act",
// and an empty filter gives an empty string.
QString whereOf(const RecordFilter &filter)
{
    QStringList parts;
    if (filter.from.isValid())
        parts << QStringLiteral("DONEAT >= cast(:From as timestamp)");
    if (filter.to.isValid())
        parts << QStringLiteral("DONEAT < cast(:To as timestamp)");
    if (!filter.userId.isEmpty())
        parts << QStringLiteral("USERID = :UserID");
    if (filter.act >= 0)
        parts << QStringLiteral("ACT = :Act");
    // With branch set, items below the key match too, found by a substring search of ANCESTORS.
    // The slashes bound around the key keep 12 from matching inside "/120/".
    if (filter.key != 0)
        parts << (filter.branch ? QStringLiteral("(KINDCODE = :KindCode or ANCESTORS containing :Below)")
                                : QStringLiteral("KINDCODE = :KindCode"));
    return parts.isEmpty() ? QString() : QStringLiteral(" and ") + parts.join(QStringLiteral(" and "));
}

// Binds exactly the parameters whereOf named, under the same tests. A part added to one function
// needs the same test in the other.
void bindFilter(Query &query, const RecordFilter &filter)
{
    if (filter.from.isValid())
        query.bind(QStringLiteral("From"), filter.from.toString(TimeFormat));
    if (filter.to.isValid())
        query.bind(QStringLiteral("To"), filter.to.toString(TimeFormat));
    if (!filter.userId.isEmpty())
        query.bind(QStringLiteral("UserID"), filter.userId);
    // The act is compared as its stored code, not as its number or its name.
    if (filter.act >= 0)
        query.bind(QStringLiteral("Act"), QString::fromLatin1(actCode(Act(filter.act))));
    if (filter.key != 0) {
        query.bind(QStringLiteral("KindCode"), filter.key);
        if (filter.branch)
            query.bind(QStringLiteral("Below"), QStringLiteral("/%1/").arg(filter.key));
    }
}

// Reads columns by position, so their order must match the select list in readRecords.
RecordRow rowOf(const Query &query)
{
    RecordRow row;
    row.id = toInt(query.value(0));
    // The timestamp arrives as text cast in the query. Its first 19 characters keep whole seconds,
    // in the form of TimeFormat.
    row.at = toText(query.value(1)).left(19);
    row.userId = trimmed(toText(query.value(2)));
    row.workstation = trimmed(toText(query.value(3)));
    const QString code = trimmed(toText(query.value(4)));
    const int act = actOfCode(code);
    // A code that no Act knows is shown as stored rather than dropped.
    row.act = act < 0 ? code : actName(Act(act));
    row.key = toInt(query.value(5));
    row.title = trimmed(toText(query.value(6)));
    row.detail = trimmed(toText(query.value(7)));
    return row;
}

// A text a spreadsheet would take for a formula (a title another user typed) is kept a
// text by a leading apostrophe.
QString csvField(const QString &text)
{
    const bool formula = !text.isEmpty() && QStringLiteral("=+-@").contains(text.front());
    if (!formula && !text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Quotes inside the field are doubled and the whole field is wrapped in quotes. "=SUM(A1)"
    // becomes "'=SUM(A1)" in quotes, and a,b becomes "a,b".
    QString quoted = formula ? QLatin1Char('\'') + text : text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}

std::vector<RecordRow> readRecords(Database &db, const RecordFilter &filter, qint64 before, int count)
{
    Query query(db);
    // Keyset paging: at most count rows with ids below Before, newest first. The next page passes
    // the last id of this one, so rows added in between do not shift the pages. count is placed in
    // the text rather than bound.
    query.setSql(QStringLiteral("select first %1 RECORDID, cast(DONEAT as varchar(24)), USERID, WORKSTATION, ACT, "
                                "KINDCODE, TITLE, DETAIL from ACTION_RECORD where RECORDID < :Before%2 "
                                "order by RECORDID desc")
                     .arg(count)
                     .arg(whereOf(filter)));
    // A before of zero or less means no upper bound, since the largest qint64 lets every id
    // through.
    query.bind(QStringLiteral("Before"), before > 0 ? before : std::numeric_limits<qint64>::max());
    bindFilter(query, filter);
    query.open();
    std::vector<RecordRow> rows;
    while (query.next())
        rows.push_back(rowOf(query));
    return rows;
}

QStringList knownUsers(Database &db)
{
    Query query(db);
    query.setSql(QStringLiteral("select USERID from MSYSUSERS order by USERID"));
    query.open();
    QStringList users;
    while (query.next())
        users << trimmed(toText(query.value(0)));
    return users;
}

qint64 countRecords(Database &db, const RecordFilter &filter)
{
    Query query(db);
    // "where 1=1" gives the leading " and " from whereOf something to follow. A missing row reads
    // as 0.
    query.setSql(QStringLiteral("select count(*) from ACTION_RECORD where 1=1%1").arg(whereOf(filter)));
    bindFilter(query, filter);
    query.open();
    return query.next() ? toInt(query.value(0)) : 0;
}

qint64 exportRecords(Database &db, const RecordFilter &filter, const QString &path,
                     const std::function<void(qint64)> &progress)
{
    // QSaveFile writes to a separate file and replaces path only at commit(), so a throw partway
    // leaves any earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    // The byte order mark and the header stay in out and are written together with the first page.
    QByteArray out("\xEF\xBB\xBF");
    out += QStringLiteral("时间,用户,工作站,操作,编号,标题,说明\r\n").toUtf8();
    qint64 written = 0;
    qint64 before = 0;
    for (;;) {
        // A page shorter than 1000 is the last one. When the total is an exact multiple of 1000,
        // one more empty page is read, which writes nothing and ends the loop.
        const std::vector<RecordRow> rows = readRecords(db, filter, before, 1000);
        for (const RecordRow &row : rows) {
            const QStringList fields{row.at, row.userId, row.workstation, row.act,
                                     row.key ? QString::number(row.key) : QString(), row.title, row.detail};
            QStringList quoted;
            for (const QString &field : fields)
                quoted << csvField(field);
            out += quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
        }
        // Each page is written and cleared before the next is read, so only one page is held in
        // memory.
        if (file.write(out) != out.size())
            throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
        out.clear();
        written += qint64(rows.size());
        if (progress)
            progress(written);
        if (rows.size() < 1000)
            break;
        before = rows.back().id;
    }
    if (!file.commit())
        throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return written;
}

qint64 pruneRecords(Database &db, const QDateTime &before)
{
    Query query(db);
    query.setSql(QStringLiteral("delete from ACTION_RECORD where DONEAT < cast(:Before as timestamp)"));
    query.bind(QStringLiteral("Before"), before.toString(TimeFormat));
    qint64 gone = 0;
    // The delete and the row that records it share one savepoint. If recording fails, the delete
    // is undone too and nothing is committed.
    atomically(db, QStringLiteral("PRUNE_RECORD"), [&] {
        gone = query.execute();
        record(db, Act::Prune, {}, QStringLiteral("删除 %1 以前的 %2 条记录").arg(before.toString(TimeFormat)).arg(gone));
    });
    // The commit comes after the savepoint is released, making both the delete and its record
    // durable together.
    db.commitRetaining();
    return gone;
}

void recordView(Database &db, const RecordSubject &subject)
{
    if (subject.key == 0)
        return;
    // This process's views: one workstation's user looking at an item again and again.
    static QHash<QString, QDateTime> lastSeen;
    // The key combines database, actor and item, so views by another actor or of another item are
    // never held back.
    const QString who = db.name() + QLatin1Char('|') + db.actor() + QLatin1Char('|') + QString::number(subject.key);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto seen = lastSeen.constFind(who);
    // Within 60 seconds of the last recorded view under the same key, nothing is written.
    if (seen != lastSeen.constEnd() && seen->secsTo(now) < 60)
        return;
    record(db, Act::View, subject);
    db.commitRetaining();
    // The time is stored only after the commit succeeded, so a view whose record or commit threw
    // is tried again the next time.
    lastSeen.insert(who, now);
}

}
