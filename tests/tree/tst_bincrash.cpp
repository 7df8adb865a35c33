// A delete to the recycle bin or a restore killed at any moment leaves the branch whole in
// one place: all in the tree with its grants, or all in the bin with them; the record
// holds a row for each step done, and none for a step undone.

#include "storedvalues.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QProcess>

namespace {

constexpr int Children = 20000;

// Where the branch of item 1 is: "tree", "bin", or what is wrong with it.
QString whereIsTheBranch(store::Database &db)
{
    auto count = [&](const QString &sql) { return storedValue(db, sql).toInt(); };
    const int items = count(QStringLiteral("select count(*) from Document where KindCode=1 or ParentCode='1'"));
    const int grants = count(QStringLiteral("select count(*) from Roles where KindCode >= 1000"));
    const int entries = count(QStringLiteral("select count(*) from Bin_Entry"));
    const int binned = count(QStringLiteral("select count(*) from Bin_Document"));
    const int binnedGrants = count(QStringLiteral("select count(*) from Bin_Roles"));
    const int files = count(QStringLiteral("select count(*) from BlobFile"));
    const int binnedRows = count(QStringLiteral("select count(*) from Action_Record where Act='to-bin'"))
        - count(QStringLiteral("select count(*) from Action_Record where Act='restore'"));
    const QString seen = QStringLiteral("items %1, grants %2, entries %3, binned %4, binned grants %5, files %6, "
                                        "recorded %7")
                             .arg(items).arg(grants).arg(entries).arg(binned).arg(binnedGrants).arg(files).arg(binnedRows);
    if (files != 2)
        return seen;
    if (items == Children + 1 && grants == Children && entries == 0 && binned == 0 && binnedGrants == 0
        && binnedRows == 0)
        return QStringLiteral("tree");
    if (items == 0 && grants == 0 && entries == 1 && binned == Children + 1 && binnedGrants == Children
        && binnedRows == 1)
        return QStringLiteral("bin");
    return seen;
}

// Runs the helper and kills it `delay` ms after it starts its work, or lets it finish when
// `delay` is negative; true when it was killed at work.
bool killDuring(const QString &database, const char *what, qint64 id, int delay)
{
    QProcess helper;
    helper.start(QStringLiteral(BINCRASH_HELPER), {database, QString::fromLatin1(what), QString::number(id)});
    if (!helper.waitForStarted())
        qFatal("the helper did not start");
    while (!helper.readAllStandardOutput().contains("working"))
        if (!helper.waitForReadyRead(60000))
            qFatal("the helper never started its work");
    if (helper.waitForFinished(delay < 0 ? 120000 : delay))
        return false;
    helper.kill();
    helper.waitForFinished();
    return true;
}

}

class TestBinCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedWhileDeletingOrRestoring();
};

void TestBinCrash::killedWhileDeletingOrRestoring()
{
    TempDatabase temp;
    insertItems(temp, {"1|0|1|1|A", "2|0|1|2|B"});
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    temp.exec(QStringLiteral(
                  "execute block as declare i integer = 0; begin "
                  "while (i < %1) do begin "
                  "insert into Document (KindCode, Title, ParentCode, Property, Layer, SortID) "
                  "values (1000 + :i, 'item ' || :i, '1', 0, 2, :i); "
                  "insert into Roles values ('bob', 1000 + :i, 1); "
                  "i = i + 1; end end").arg(Children));
    temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (1000, 'contract')"));
    temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (1001, 'annex')"));
    temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to %1").arg(1000 + Children));
    temp.db().close();

    // Killed early, later, and left to finish: a delete, then a restore.
    QStringList steps;
    for (const char *what : {"delete", "restore"}) {
        for (const int delay : {5, 50, 200, -1}) {
            temp.db().open(temp.path());
            const QString before = whereIsTheBranch(temp.db());
            const qint64 id = before == QLatin1String("tree")
                ? 1 : storedValue(temp.db(), QStringLiteral("select EntryId from Bin_Entry")).toLongLong();
            temp.db().close();
            QCOMPARE(before, QLatin1String(qstrcmp(what, "delete") == 0 ? "tree" : "bin"));

            const bool killed = killDuring(temp.path(), what, id, delay);
            temp.db().open(temp.path());
            const QString after = whereIsTheBranch(temp.db());
            temp.db().close();
            QVERIFY2(after == QLatin1String("tree") || after == QLatin1String("bin"),
                     qPrintable(QStringLiteral("%1 killed after %2 ms: %3").arg(QLatin1String(what)).arg(delay).arg(after)));
            QVERIFY(killed || after != before);
            if (killed && after == before)
                steps << QLatin1String(what);
        }
    }
    QVERIFY2(steps.contains(QLatin1String("delete")) && steps.contains(QLatin1String("restore")),
             qPrintable(QStringLiteral("killed inside: %1").arg(steps.join(QLatin1Char(',')))));
}

HUIJIAN_TEST_MAIN(TestBinCrash)
#include "tst_bincrash.moc"
