// Finding items by title and by stored content: the presses walk the matches in tree
// order and start over; the position follows the tree as it changes.

#include "content/attaching.h"
#include "content/search.h"
#include "content/viewfolder.h"
#include "fixturefiles.h"
#include "store/clientdataset.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/statements.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "tree/itemediting.h"
#include "tree/itemmoves.h"
#include "tree/itemremoval.h"
#include "tree/workspace.h"
#include "windowfixture.h"

using Mode = content::Search::Mode;

namespace {

// A folder 合同 with three items (two with 合同 in their titles, one of them below in a
// collapsed sub-folder), and two items titled alike of which only one has a stored object.
const QStringList Items = {
    "1|0|1|0|合同",       "2|1|2|0|采购合同一", "3|1|2|1|发票",       "4|3|3|0|销售合同",
    "5|0|1|1|ABC",        "6|0|1|2|报告",       "7|0|1|3|报告",       "8|0|1|4|100%_done",
};

struct Fixture
{
    TempDatabase temp;
    tree::Workspace ws{temp.db()};
    content::Search search{ws};

    explicit Fixture(const QStringList &rows = Items)
    {
        insertItems(temp, rows);
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 1000"));
    }
    // Stores an object holding these words for an item, as a document of the container's kind.
    void storeObject(qint64 key, const QString &words)
    {
        store::Query insert(temp.db());
        insert.setSql(QString::fromLatin1(store::sql::InsertFileWithObject));
        insert.bind(QStringLiteral("KindCode"), key);
        insert.bindBlob(QStringLiteral("Content"), "BDOC...." + store::gb2312::encode(words) + "....");
        insert.bindBlob(QStringLiteral("Filecontent"), QByteArray("x"));
        insert.execute();
        temp.db().commitRetaining();
    }
    void load() { ws.load(QStringLiteral("admin"), true); }
    // The keys one press after another finds; 0 for a press that finds nothing.
    QList<qint64> presses(Mode mode, const QString &text, int count)
    {
        QList<qint64> keys;
        for (int i = 0; i < count; ++i) {
            tree::Node *node = search.next(mode, text);
            keys << (node ? ws.currentKey() : 0);
        }
        return keys;
    }
};

}

class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presses_data();
    void presses();
    void nothingFoundChangesNothing();
    void modeChangeSearchesAgain();
    void failedLookUpFindsNothing();
    void everyMatchIsReachable();
    void positionFollowsTheTree();
    void wordOfAStoredTextFile();
    void filesStoredSinceAreFound();
};

void TestSearch::presses_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("found");

    const int title = int(Mode::Title);
    const int content = int(Mode::Content);
    // The folder itself, then its two items, the one in the collapsed branch included;
    // the fourth press finds nothing, the fifth starts over.
    QTest::newRow("three matches") << title << "合同" << QList<qint64>{1, 2, 4, 0, 1};
    QTest::newRow("case counts") << title << "abc" << QList<qint64>{0, 0};
    QTest::newRow("empty text finds no title") << title << "" << QList<qint64>{0};
    QTest::newRow("wildcards are plain text by title") << title << "%_" << QList<qint64>{8, 0};
    // Only the 报告 whose own object holds the words, never its namesake.
    QTest::newRow("content, by key") << content << "年度总结" << QList<qint64>{7, 0, 7};
    QTest::newRow("content, no match") << content << "没有的词" << QList<qint64>{0, 0};
    // As in the full-text index, before a file is read and after.
    QTest::newRow("content, % is a plain character") << content << "年度%结" << QList<qint64>{0};
    QTest::newRow("content, _ is a plain character") << content << "AB_D" << QList<qint64>{0};
}

void TestSearch::presses()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, found);
    Fixture f;
    f.storeObject(7, QStringLiteral("二零二五年度总结"));
    f.storeObject(3, QStringLiteral("ABCD"));
    f.load();
    QCOMPARE(f.presses(Mode(mode), text, int(found.size())), found);
}

void TestSearch::nothingFoundChangesNothing()
{
    Fixture f;
    f.load();
    f.ws.select(f.ws.nodeOf(6));
    int shown = 0;
    struct Counter : tree::WorkspaceListener
    {
        int &shown;
        explicit Counter(int &n) : shown(n) {}
        void currentItemChanged() override { ++shown; }
        void selectionChanged(tree::Node *) override { ++shown; }
    } counter(shown);
    f.ws.addListener(&counter);
    QVERIFY(!f.search.next(Mode::Title, QStringLiteral("没有")));
    QVERIFY(!f.search.next(Mode::Content, QStringLiteral("没有")));
    f.ws.removeListener(&counter);
    QCOMPARE(shown, 0);
    QCOMPARE(f.ws.selected(), f.ws.nodeOf(6));
    QVERIFY(f.ws.search().found.empty());
}

// The text, the position and what content mode found stay across a change of mode.
// Another mode with the same text is a new search: from the top, looked up again.
void TestSearch::modeChangeSearchesAgain()
{
    Fixture f;
    f.storeObject(4, QStringLiteral("合同条款"));
    f.load();
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 1), QList<qint64>{1});
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("合同"), 1), QList<qint64>{4});
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 2), (QList<qint64>{1, 2}));
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("合同"), 2), (QList<qint64>{4, 0}));
    // Cleared after a search, the box finds every item with a stored object.
    f.storeObject(7, QStringLiteral("别的"));
    QCOMPARE(f.presses(Mode::Content, QString(), 3), (QList<qint64>{4, 7, 0}));
}

// A text the database cannot take fails the look-up; the next press does not walk what
// the search before found, but tries again and says so again.
void TestSearch::failedLookUpFindsNothing()
{
    Fixture f;
    f.storeObject(7, QStringLiteral("年度总结"));
    f.load();
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("年度"), 1), QList<qint64>{7});
    f.ws.select(f.ws.nodeOf(1));
    QVERIFY_THROWS_EXCEPTION(AppError, f.search.next(Mode::Content, QStringLiteral("镕")));
    QVERIFY(f.ws.search().found.empty());
    QVERIFY_THROWS_EXCEPTION(AppError, f.search.next(Mode::Content, QStringLiteral("镕")));
    QCOMPARE(f.ws.currentKey(), qint64(1));
}

// More than a hundred matching items: every one is reached, in tree order.
void TestSearch::everyMatchIsReachable()
{
    QStringList rows;
    for (int i = 1; i <= 150; ++i)
        rows << QStringLiteral("%1|0|1|%1|项目%1").arg(i);
    Fixture f(rows);
    for (int i = 1; i <= 150; ++i)
        f.storeObject(i, QStringLiteral("公共的词"));
    f.load();
    QList<qint64> all;
    for (int i = 1; i <= 150; ++i)
        all << i;
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("公共"), 150), all);
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("公共"), 2), (QList<qint64>{0, 1}));
}

// Between presses the tree changes: the next press goes on after the item found last,
// wherever it is now, or from the top when it is gone.
void TestSearch::positionFollowsTheTree()
{
    Fixture f({"1|0|1|0|甲合同", "2|0|1|1|乙", "3|0|1|2|丙合同", "4|0|1|3|丁合同", "5|0|1|4|戊"});
    f.load();
    tree::ItemEditing editing(f.ws);
    tree::ItemMoves moves(f.ws);
    tree::ItemRemoval removal(f.ws);
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 1), QList<qint64>{1});

    // A new item before the position shifts every index; the next match is still 丙合同.
    f.ws.select(f.ws.nodeOf(2));
    editing.insert(tree::ItemEditing::Insertion::Above);
    f.ws.items().setValue(store::item::Title, QStringLiteral("新合同"));
    editing.save();
    f.ws.select(f.ws.nodeOf(1));
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 1), QList<qint64>{1001});
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 1), QList<qint64>{3});

    // The item last found moves to the end: the search goes on after it there.
    moves.moveDown();
    moves.moveDown();
    moves.moveDown();
    QCOMPARE(treeShape(f.ws.tree().root()), QStringLiteral("甲合同,新合同,乙,丁合同,戊,丙合同"));
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 2), (QList<qint64>{0, 1}));

    // The item last found is deleted: the next press starts from the top.
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 1), QList<qint64>{1001});
    QCOMPARE(f.ws.selected(), f.ws.nodeOf(1001));
    QVERIFY(removal.canRemoveSelected());
    removal.removeSelected();
    QCOMPARE(f.presses(Mode::Title, QStringLiteral("合同"), 1), QList<qint64>{1});
}

// A word of a GB 2312 text file attached as a document of the container's kind finds
// exactly that item.
void TestSearch::wordOfAStoredTextFile()
{
    Fixture f;
    f.load();
    content::ViewFolder folder;
    content::Attaching attaching(f.ws, folder);
    const QString path = f.temp.folder() + QStringLiteral("/minutes.txt");
    fixtures::writeBytes(path, store::gb2312::encode(QStringLiteral("会议纪要：讨论季度预算与人员安排。\r\n")));
    f.ws.select(f.ws.nodeOf(6));
    attaching.attach(path);
    attaching.save();
    f.ws.select(f.ws.nodeOf(1));
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("季度预算"), 3), (QList<qint64>{6, 0, 6}));
}

// Pressing again with the same text sees files stored or read since the last press: one
// that found nothing finds the new file, and one in the middle of the matches goes on to
// a file stored after it.
void TestSearch::filesStoredSinceAreFound()
{
    Fixture f;
    f.storeObject(2, QStringLiteral("季度预算"));
    f.load();
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("人员安排"), 2), (QList<qint64>{0, 0}));
    f.storeObject(6, QStringLiteral("人员安排"));
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("人员安排"), 1), QList<qint64>{6});

    QCOMPARE(f.presses(Mode::Content, QStringLiteral("季度预算"), 1), QList<qint64>{2});
    f.storeObject(7, QStringLiteral("季度预算"));
    QCOMPARE(f.presses(Mode::Content, QStringLiteral("季度预算"), 3), (QList<qint64>{7, 0, 2}));
}

HUIJIAN_TEST_MAIN(TestSearch)
#include "tst_search.moc"
