// The recycle bin without a window: deleting a branch to it, restoring it where it was
// or where it can go, who sees what, and removal for good.

#include "heldrows.h"
#include "serverdatabase.h"
#include "storedvalues.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"
#include "windowfixture.h"

#include "store/apperror.h"
#include "store/database.h"

namespace {

// A(B, C(D), E) and F; C and D hold files, and are granted to bob.
struct Fixture
{
    TempDatabase temp;
    tree::Workspace ws{temp.db()};

    Fixture()
    {
        insertItems(temp, {"1|0|1|1|A", "2|1|2|1|B", "3|1|2|2|C", "4|3|3|1|D", "5|1|2|3|E", "6|0|1|2|F"});
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
        temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (3, 'contract')"));
        temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (4, 'annex')"));
        for (int key : {1, 3, 4})
            temp.exec(QStringLiteral("insert into Roles values ('bob', %1, 1)").arg(key));
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
        ws.load(QStringLiteral("admin"), true);
    }

    QString shape() { return treeShape(ws.tree().root()); }
    QString value(const QString &sql) { return storedValue(temp.db(), sql); }
    // Items as stored: "key:parent/layer/sort" in key order.
    QString stored()
    {
        QStringList rows;
        store::Query query(temp.db());
        query.setSql(QStringLiteral("select KindCode, trim(ParentCode), Layer, SortID from Document order by KindCode"));
        query.open();
        while (query.next())
            rows << QStringLiteral("%1:%2/%3/%4")
                        .arg(query.asText(QStringLiteral("KINDCODE")), store::toText(query.value(1)),
                             store::toText(query.value(2)), store::toText(query.value(3)));
        return rows.join(QLatin1Char(' '));
    }
    void toBin(qint64 key) { tree::RecycleBin(ws).moveToBin(ws.nodeOf(key)); }
    qint64 entryOf(const QString &title)
    {
        for (const tree::BinEntry &entry : tree::RecycleBin(ws).entries())
            if (entry.title == title)
                return entry.id;
        return 0;
    }
};

}

class TestRecycleBin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A branch goes out whole, with its grants, its files left where they are; it comes
    // back at its old place, a sibling made meanwhile moving one on.
    void branchGoesAndComesBackWhole()
    {
        Fixture f;
        const QString before = f.stored();
        f.toBin(3);
        QCOMPARE(f.shape(), QStringLiteral("A(B,E),F"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from Document where KindCode in (3, 4)")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from Roles where KindCode in (3, 4)")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from BlobFile where KindCode in (3, 4)")), QStringLiteral("2"));

        const std::vector<tree::BinEntry> entries = tree::RecycleBin(f.ws).entries();
        QCOMPARE(int(entries.size()), 1);
        QCOMPARE(entries[0].title, QStringLiteral("C"));
        QCOMPARE(entries[0].place, QStringLiteral("A"));
        QCOMPARE(entries[0].deletedBy, QStringLiteral("admin"));
        QCOMPARE(entries[0].items, 2);
        QCOMPARE(entries[0].bytes, qint64(13));
        QCOMPARE(tree::RecycleBin(f.ws).totalBytes(), qint64(13));
        QCOMPARE(int(tree::RecycleBin(f.ws).entries(QStringLiteral("c")).size()), 1);
        QCOMPARE(int(tree::RecycleBin(f.ws).entries(QStringLiteral("合同")).size()), 0);

        // A grant another workstation gave the binned key meanwhile gives way to the kept one.
        f.temp.exec(QStringLiteral("insert into Roles values ('bob', 3, 0)"));
        const tree::Restored restored = tree::RecycleBin(f.ws).restore(entries[0].id);
        QCOMPARE(restored.key, qint64(3));
        QVERIFY(!restored.elsewhere);
        QCOMPARE(restored.place, QStringLiteral("A"));
        QCOMPARE(f.shape(), QStringLiteral("A(B,C(D),E),F"));
        // As an insertion at its old place: the siblings after it move one on.
        QCOMPARE(f.stored(), QString(before).replace(QStringLiteral("5:1/2/3"), QStringLiteral("5:1/2/4")));
        QCOMPARE(f.ws.currentKey(), qint64(3));
        QCOMPARE(f.value(QStringLiteral("select sum(DocRole) from Roles where UserID='bob' and KindCode in (3, 4)")),
                 QStringLiteral("2"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from BIN_DOCUMENT")), QStringLiteral("0"));
        QVERIFY(tree::RecycleBin(f.ws).entries().empty());
        // Gone already: said, nothing changed.
        const QString restoredRows = f.stored();
        QVERIFY_THROWS_EXCEPTION(AppError, tree::RecycleBin(f.ws).restore(entries[0].id));
        QCOMPARE(f.stored(), restoredRows);
    }

    // Its parent gone for good: under the nearest parent still there, last among its
    // children, else at the top; its branch's depths follow.
    void restoredWhereItCanGo_data()
    {
        QTest::addColumn<qint64>("goneForGood");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("rows");
        QTest::newRow("parent gone, grandparent there") << qint64(5) << "A(B,C(D)),F" << "3:1/2/2 4:3/3/1";
        QTest::newRow("every parent gone") << qint64(1) << "F,C(D)" << "3:0/1/3 4:3/2/1";
    }
    void restoredWhereItCanGo()
    {
        QFETCH(qint64, goneForGood);
        QFETCH(QString, shape);
        QFETCH(QString, rows);
        Fixture f;
        // C under E: A(B, E(C(D))), F.
        f.temp.exec(QStringLiteral("update Document set ParentCode='5', Layer=3, SortID=0 where KindCode=3"));
        f.temp.exec(QStringLiteral("update Document set Layer=4 where KindCode=4"));
        f.ws.load(QStringLiteral("admin"), true);
        f.toBin(3);
        const QString goneTitle = f.ws.nodeOf(goneForGood)->text;
        f.toBin(goneForGood);
        tree::RecycleBin(f.ws).purge(f.entryOf(goneTitle));
        const tree::Restored restored = tree::RecycleBin(f.ws).restore(f.entryOf(QStringLiteral("C")));
        QVERIFY(restored.elsewhere);
        QCOMPARE(f.shape(), shape);
        QStringList mine;
        for (const QString &row : f.stored().split(QLatin1Char(' ')))
            if (row.startsWith(QLatin1String("3:")) || row.startsWith(QLatin1String("4:")))
                mine << row;
        QCOMPARE(mine.join(QLatin1Char(' ')), rows);
    }

    // A user sees in the bin what was his to see; removal for good takes the files.
    void whoSeesWhatAndRemovalForGood()
    {
        Fixture f;
        // A file outside the bin, and an earlier version of one inside it.
        f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (6, 'other')"));
        f.temp.exec(QStringLiteral("insert into FILE_VERSION (VERSIONID, KINDCODE, BYTES, REPLACEDAT, FILECONTENT) "
                                   "values (1, 4, 7, current_timestamp, 'version')"));
        f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (2, 'bb')"));
        f.toBin(3);
        f.toBin(2);
        QCOMPARE(int(tree::RecycleBin(f.ws).entries().size()), 2);
        // The sizes count the earlier versions a removal for good takes with the files.
        QCOMPARE(tree::RecycleBin(f.ws).totalBytes(), qint64(13 + 7 + 2));
        f.ws.load(QStringLiteral("bob"), false);
        const std::vector<tree::BinEntry> bobs = tree::RecycleBin(f.ws).entries();
        QCOMPARE(int(bobs.size()), 1);
        QCOMPARE(bobs[0].title, QStringLiteral("C"));
        QCOMPARE(bobs[0].bytes, qint64(13 + 7));
        // A user's total is of what he sees.
        QCOMPARE(tree::RecycleBin(f.ws).totalBytes(), qint64(13 + 7));

        f.ws.load(QStringLiteral("admin"), true);
        QCOMPARE(tree::RecycleBin(f.ws).empty(), 2);
        QCOMPARE(f.value(QStringLiteral("select count(*) from BlobFile where KindCode in (3, 4)")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from BIN_ROLES")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from FILE_VERSION")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from BlobFile where KindCode=6")), QStringLiteral("1"));
        QCOMPARE(f.shape(), QStringLiteral("A(E),F"));
        // Gone already: nothing to do, nothing said.
        QVERIFY(!tree::RecycleBin(f.ws).purge(12345));
    }

    // Only what is older than the days kept goes, one entry a step.
    void oldEntriesExpire()
    {
        Fixture f;
        QCOMPARE(tree::RecycleBin::keepDays(f.temp.db()), 30);
        f.toBin(3);
        f.toBin(2);
        f.temp.exec(QStringLiteral("update BIN_ENTRY set DeletedAt=dateadd(-31 day to current_timestamp) where RootKey=3"));
        QCOMPARE(tree::RecycleBin(f.ws).purgeExpired(10), 1);
        // The program's own step, whoever is logged in, with the workstation that did it.
        QCOMPARE(f.value(QStringLiteral("select trim(USERID) || '|' || DETAIL || '|' || iif(WORKSTATION > '', 'pc', '') "
                                        "from ACTION_RECORD where ACT='purge'")),
                 QStringLiteral("（程序）|超过保留天数（30 天）|pc"));
        QCOMPARE(f.entryOf(QStringLiteral("C")), qint64(0));
        QVERIFY(f.entryOf(QStringLiteral("B")) > 0);
        QCOMPARE(f.value(QStringLiteral("select count(*) from BlobFile where KindCode in (3, 4)")), QStringLiteral("0"));

        tree::RecycleBin::setKeepDays(f.temp.db(), 7);
        QCOMPARE(tree::RecycleBin::keepDays(f.temp.db()), 7);
        f.temp.exec(QStringLiteral("update BIN_ENTRY set DeletedAt=dateadd(-8 day to current_timestamp)"));
        QCOMPARE(tree::RecycleBin(f.ws).purgeExpired(10), 1);
        QVERIFY(tree::RecycleBin(f.ws).entries().empty());
        for (int days : {0, -1, 4000})
            QVERIFY_THROWS_EXCEPTION(AppError, tree::RecycleBin::setKeepDays(f.temp.db(), days));
    }

    // Another workstation editing the item or an item below it: the delete is refused at
    // once with a word, and nothing moves.
    void heldBranchIsRefused_data()
    {
        QTest::addColumn<int>("held");
        QTest::newRow("the item") << 3;
        QTest::newRow("an item below it") << 4;
    }
    void heldBranchIsRefused()
    {
        QFETCH(int, held);
        Fixture f;
        const QString before = f.stored();
        HeldRows other(f.temp.path(), QStringLiteral("update Document set Memo='busy' where KindCode=%1").arg(held));
        try {
            f.toBin(3);
            QFAIL("deleted while another workstation held it");
        } catch (const AppError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("正由其他用户修改")), qPrintable(error.text()));
        }
        QVERIFY(!other.ranOut());
        other.release();
        QCOMPARE(f.stored(), before);
        QCOMPARE(f.value(QStringLiteral("select count(*) from Bin_Document")), QStringLiteral("0"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from Roles where KindCode in (3, 4)")), QStringLiteral("2"));
        QCOMPARE(f.shape(), QStringLiteral("A(B,C(D),E),F"));
    }

    // Another workstation editing the parent: the restore is refused at once with a word,
    // and the entry stays in the bin.
    void restoreUnderHeldParentIsRefused()
    {
        Fixture f;
        f.toBin(3);
        HeldRows other(f.temp.path(), QStringLiteral("update Document set Memo='busy' where KindCode=1"));
        try {
            tree::RecycleBin(f.ws).restore(f.entryOf(QStringLiteral("C")));
            QFAIL("restored under a parent another workstation held");
        } catch (const AppError &error) {
            QVERIFY2(error.text().contains(QStringLiteral("修改它要还原到的位置")), qPrintable(error.text()));
        }
        QVERIFY(!other.ranOut());
        other.release();
        QCOMPARE(f.value(QStringLiteral("select count(*) from Bin_Document")), QStringLiteral("2"));
        QCOMPARE(f.value(QStringLiteral("select count(*) from Document where KindCode in (3, 4)")), QStringLiteral("0"));
        tree::RecycleBin(f.ws).restore(f.entryOf(QStringLiteral("C")));
        QCOMPARE(f.shape(), QStringLiteral("A(B,C(D),E),F"));
    }

    // A user who cannot see an item's parents deletes it: the bin keeps where it stood as
    // stored, for everyone, and a restore whose parent is gone goes under the nearest
    // parent still there, not to the top.
    void placeIsTheStoredOne()
    {
        Fixture f;
        // C under E, which bob does not see: A(B, E(C(D))), F.
        f.temp.exec(QStringLiteral("update Document set ParentCode='5', Layer=3, SortID=0 where KindCode=3"));
        f.temp.exec(QStringLiteral("update Document set Layer=4 where KindCode=4"));
        f.ws.load(QStringLiteral("bob"), false);
        QVERIFY(f.ws.nodeOf(3));
        f.toBin(3);
        const std::vector<tree::BinEntry> bobs = tree::RecycleBin(f.ws).entries();
        QCOMPARE(int(bobs.size()), 1);
        QCOMPARE(bobs[0].place, QStringLiteral("A／E"));
        QCOMPARE(f.value(QStringLiteral("select trim(ANCESTORS) from BIN_ENTRY")), QStringLiteral("1/5"));

        f.ws.load(QStringLiteral("admin"), true);
        f.toBin(5);
        tree::RecycleBin(f.ws).purge(f.entryOf(QStringLiteral("E")));
        const tree::Restored restored = tree::RecycleBin(f.ws).restore(f.entryOf(QStringLiteral("C")));
        QVERIFY(restored.elsewhere);
        QCOMPARE(restored.place, QStringLiteral("A"));
        QCOMPARE(f.shape(), QStringLiteral("A(B,C(D)),F"));
    }

    // Several entries restored at once: the tree is loaded once, each goes where it
    // belongs and the last is selected.
    void severalRestoredAtOnce()
    {
        Fixture f;
        f.toBin(2);
        f.toBin(4);
        const std::vector<qint64> ids{f.entryOf(QStringLiteral("D")), f.entryOf(QStringLiteral("B"))};
        const std::vector<tree::Restored> restored = tree::RecycleBin(f.ws).restore(ids);
        QCOMPARE(int(restored.size()), 2);
        QCOMPARE(restored[0].place, QStringLiteral("A／C"));
        QCOMPARE(restored[1].place, QStringLiteral("A"));
        QCOMPARE(f.shape(), QStringLiteral("A(B,C(D),E),F"));
        QCOMPARE(f.ws.currentKey(), qint64(2));
    }

    // Two workstations emptying the bin at once: an entry the other has taken is left to
    // it, and one still there afterwards is said in words, without the engine's lines.
    void emptyingMeetsAnotherWorkstation()
    {
        Fixture f;
        f.toBin(2);
        f.toBin(3);
        const qint64 held = f.entryOf(QStringLiteral("C"));
        {
            HeldRows other(f.temp.path(), QStringLiteral("update BIN_ENTRY set TITLE=TITLE where ENTRYID=%1").arg(held));
            try {
                tree::RecycleBin(f.ws).empty();
                QFAIL("an entry another workstation held was said to be gone");
            } catch (const AppError &error) {
                QVERIFY2(error.text().contains(QStringLiteral("1 项正由其他用户还原或删除")), qPrintable(error.text()));
                QVERIFY2(!error.text().contains(QStringLiteral("conflict"), Qt::CaseInsensitive), qPrintable(error.text()));
            }
            QVERIFY(!other.ranOut());
        }
        QCOMPARE(f.entryOf(QStringLiteral("B")), qint64(0));
        QCOMPARE(f.entryOf(QStringLiteral("C")), held);
    }

    // Two workstations restoring one entry at once: one gets it, the other is told.
    void twoWorkstationsRestoreOnce()
    {
        Fixture f;
        f.toBin(3);
        const qint64 entry = f.entryOf(QStringLiteral("C"));
        store::Database second;
        second.open(f.temp.path());
        tree::Workspace other(second);
        other.load(QStringLiteral("admin"), true);
        tree::RecycleBin(f.ws).restore(entry);
        try {
            tree::RecycleBin(other).restore(entry);
            QFAIL("restored twice");
        } catch (const std::exception &) {
        }
        second.rollbackRetaining();
        QCOMPARE(f.value(QStringLiteral("select count(*) from Document where KindCode=3")), QStringLiteral("1"));
        QCOMPARE(f.shape(), QStringLiteral("A(B,C(D),E),F"));
    }
};

HUIJIAN_TEST_MAIN(TestRecycleBin)
#include "tst_recyclebin.moc"
