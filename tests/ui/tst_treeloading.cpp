// The main window over a tree that is still loading: the window is usable at once, and
// what the user does before the rest comes in behaves as after it.

#include "heldrows.h"
#include "storedvalues.h"
#include "store/clientdataset.h"
#include "testmain.h"
#include "tree/nodeindex.h"
#include "tree/treeloader.h"
#include "tree/workspace.h"
#include "ui/documenttreemodel.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "windowfixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Ten top-level items, ten below each, fourteen below each of those: 1,510 items,
// keyed breadth first, titled "项<key>".
QStringList threeLevels()
{
    QStringList rows;
    for (int key = 1; key <= 10; ++key)
        rows << QStringLiteral("%1|0|1|%2|项%1").arg(key).arg(key);
    for (int key = 11; key <= 110; ++key)
        rows << QStringLiteral("%1|%2|2|%3|项%1").arg(key).arg(1 + (key - 11) / 10).arg((key - 11) % 10);
    for (int key = 111; key <= 1510; ++key)
        rows << QStringLiteral("%1|%2|3|%3|项%1").arg(key).arg(11 + (key - 111) / 14).arg((key - 111) % 14);
    return rows;
}

// The window loads its tree five rows at a time: a test's steps fall inside the load.
struct LoadingWindow : WindowFixture
{
    LoadingWindow() { insertItems(temp, threeLevels()); }
    ~LoadingWindow() override { tree::Workspace::setRowsPerPart(20000, 16384); }
    void showLoading()
    {
        tree::Workspace::setRowsPerPart(5, 5);
        show();
    }
    tree::Workspace &ws() const { return window->workspace(); }
    qint64 selectedKey() const { return ws().selected() ? ws().keyOf(ws().selected()).toLongLong() : 0; }
    // The tree as it stands in the database, built at once.
    QString wholeShape()
    {
        store::ClientDataSet items(temp.db());
        tree::DocumentTree documents;
        tree::NodeIndex index;
        tree::loadTree(items, QStringLiteral("admin"), true, documents, index);
        return treeShape(documents.root());
    }
};

}

class TestTreeLoading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsBeforeTheLoadEnds();
    void rememberedDeskOpensAsItsItemsCome();
    void userWhoMovedOnStays();
    void itemDeletedElsewhereTakesItsBranch();
    void anEditKeepsItsLockWhileRowsAreMended();
};

void TestTreeLoading::stepsBeforeTheLoadEnds()
{
    LoadingWindow f;
    f.showLoading();
    QVERIFY(f.ws().loading());
    QVERIFY(f.node(1));
    QVERIFY(!f.node(1510));

    // An edit of an item in: saved as ever.
    f.select(2);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Title, QStringLiteral("改过的标题"));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select TITLE from DOCUMENT where KINDCODE = 2")),
             QStringLiteral("改过的标题"));
    // A move among siblings waits for the rest, then moves.
    QVERIFY(f.ws().loading());
    f.select(3);
    f.run(f.actions().ActDown);
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(!f.ws().loading());
    QCOMPARE(f.node(3)->row, 3);
    QCOMPARE(treeShape(f.ws().tree().root()), f.wholeShape());
}

void TestTreeLoading::rememberedDeskOpensAsItsItemsCome()
{
    LoadingWindow f;
    f.show();
    auto *view = f.child<QTreeView>("TreeView");
    view->expand(f.window->treeModel().indexOf(f.node(5)));
    view->expand(f.window->treeModel().indexOf(f.node(55)));
    f.select(777);
    f.window.reset();

    f.showLoading();
    QVERIFY(f.ws().loading());
    QVERIFY(!f.node(777));
    QTRY_VERIFY_WITH_TIMEOUT(!f.ws().loading(), 20000);
    QCOMPARE(f.selectedKey(), qint64(777));
    QVERIFY(f.node(5)->expanded);
    QVERIFY(f.node(55)->expanded);

    // A search started before the load ends finds an item of its last part.
    f.window.reset();
    f.showLoading();
    QVERIFY(f.ws().loading());
    f.child<QLineEdit>("Edit1")->setText(QStringLiteral("项1509"));
    f.child<QToolButton>("SpeedButton3")->click();
    QVERIFY(!f.ws().loading());
    QCOMPARE(f.selectedKey(), qint64(1509));
    QVERIFY(f.prompts.messages().isEmpty());
}

void TestTreeLoading::userWhoMovedOnStays()
{
    LoadingWindow f;
    f.show();
    f.select(1400);
    f.window.reset();

    // Another item chosen before the remembered one came: the user stays there.
    f.showLoading();
    QVERIFY(!f.node(1400));
    f.select(4);
    QTRY_VERIFY_WITH_TIMEOUT(!f.ws().loading(), 20000);
    QCOMPARE(f.selectedKey(), qint64(4));
}

void TestTreeLoading::itemDeletedElsewhereTakesItsBranch()
{
    LoadingWindow f;
    f.showLoading();
    // Item 12 is in, its children (below 12: 125 to 138) not yet: one part per turn.
    while (f.ws().loading() && !f.node(12))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QVERIFY(f.node(12));
    QVERIFY(!f.node(125));
    QVERIFY(f.ws().loading());
    f.temp.exec(QStringLiteral("delete from DOCUMENT where KINDCODE = 12 or PARENTCODE = '12'"));

    // The user finds it gone when he edits it; what the load still brings of its branch
    // goes with it, and is not put at the top level.
    f.select(12);
    f.run(f.actions().ActEdit);
    QCOMPARE(f.prompts.messages().size(), 1);
    QVERIFY(!f.node(12));
    QTRY_VERIFY_WITH_TIMEOUT(!f.ws().loading(), 20000);
    for (qint64 key = 125; key <= 138; ++key)
        QVERIFY(!f.node(key));
    QCOMPARE(f.ws().tree().root()->childCount(), 10);
    QCOMPARE(f.ws().index().size(), 1510 - 15);
    QCOMPARE(treeShape(f.ws().tree().root()), f.wholeShape());
}

// Rows that come while an item is edited have their older extensions mended; the edited
// item stays locked against other workstations all the while.
void TestTreeLoading::anEditKeepsItsLockWhileRowsAreMended()
{
    LoadingWindow f;
    f.temp.exec(QStringLiteral("update Document set Title='扫描件2024.03.15.pdf', Ext='03.1' where KindCode > 1400"));
    f.showLoading();
    QVERIFY(f.ws().loading());
    f.select(2);
    f.run(f.actions().ActEdit);
    QTRY_VERIFY_WITH_TIMEOUT(!f.ws().loading(), 20000);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from Document where Ext='pdf'")),
             QStringLiteral("110"));
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             HeldRows(f.temp.path(), QStringLiteral("update Document set Memo='theirs' where KindCode=2")));
    f.run(f.actions().ActCancel);
}

HUIJIAN_TEST_MAIN(TestTreeLoading)
#include "tst_treeloading.moc"
