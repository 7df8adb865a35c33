// Building the tree from the item rows, and the node pictures.

#include "store/clientdataset.h"
#include "windowfixture.h"
#include "testmain.h"
#include "tree/documenttree.h"
#include "tree/itemreader.h"
#include "tree/nodeicons.h"
#include "tree/nodeindex.h"
#include "tree/treeloader.h"
#include "tree/workspace.h"

#include <QElapsedTimer>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void collect(tree::Node *parent, QList<tree::Node *> &nodes)
{
    for (auto &child : parent->children) {
        nodes << child;
        collect(child, nodes);
    }
}

}

class TestTreeLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void load_data();
    void load();
    void loadInParts_data() { load_data(); }
    void loadInParts();
    void grantsDecideWhatOthersSee();
    void nodeImages();
    void endingNeverWaitsForAStuckReader();
};

void TestTreeLoader::load_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty table") << QStringList{} << QString();
    QTest::newRow("siblings in SORTID order")
        << QStringList{"1|0|1|0|A", "2|0|1|1|B", "3|1|2|1|C", "4|1|2|0|D"} << "A(D,C),B";
    QTest::newRow("titles are trimmed") << QStringList{"1|0|1|0|  Padded  "} << "Padded";
    QTest::newRow("top level PARENTCODE padded with blanks") << QStringList{"1|0   |1|0|A", "2|1|2|0|B"} << "A(B)";
    QTest::newRow("parent loaded after its child")
        << QStringList{"1|0|3|0|A", "2|1|2|0|B", "3|2|1|0|C"} << "A(B(C))";
    QTest::newRow("parent missing: top level") << QStringList{"1|0|1|0|A", "2|99|2|0|B"} << "A,B";
    // Its place among the top level is where its row came: between A and C.
    QTest::newRow("parent missing: top level where it came")
        << QStringList{"1|0|1|0|A", "2|99|1|1|X", "3|0|1|2|C", "4|3|2|0|D"} << "A,X,C(D)";
    QTest::newRow("children of a parent that comes last")
        << QStringList{"1|0|5|0|P", "2|1|2|1|B", "3|1|2|0|A", "4|2|3|0|C", "5|0|1|0|T"} << "T,P(A,B(C))";
    QTest::newRow("parent names itself: top level") << QStringList{"5|5|1|0|Self"} << "Self";
    QTest::newRow("parents in a loop: top level")
        << QStringList{"1|0|1|0|A", "2|3|2|0|B", "3|2|3|0|C"} << "A,B(C)";
    QTest::newRow("deep chain") << QStringList{"1|0|1|0|A", "2|1|2|0|B", "3|2|3|0|C", "4|3|4|0|D"}
                                << "A(B(C(D)))";
    // A parent code names a key only as the key is written: not with a leading zero or a
    // sign, nor with a blank inside.
    QTest::newRow("parent code with a leading zero: top level") << QStringList{"1|0|1|0|A", "2|01|2|0|B"} << "A,B";
    QTest::newRow("parent code with a sign: top level") << QStringList{"1|0|1|0|A", "2|+1|2|0|B"} << "A,B";
    QTest::newRow("parent code not a number: top level") << QStringList{"1|0|1|0|A", "2|1a|2|0|B"} << "A,B";
}

void TestTreeLoader::load()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);

    TempDatabase temp;
    insertItems(temp, rows);
    store::ClientDataSet items(temp.db());
    tree::DocumentTree documents;
    tree::NodeIndex index;
    tree::loadTree(items, QStringLiteral("admin"), true, documents, index);

    QCOMPARE(treeShape(documents.root()), expected);

    // Every node holds a valid bookmark of its own row and is in the index.
    QList<tree::Node *> nodes;
    collect(documents.root(), nodes);
    QCOMPARE(nodes.size(), rows.size());
    QCOMPARE(index.size(), rows.size());
    for (tree::Node *node : nodes) {
        QVERIFY(items.bookmarkValid(node->bookmark));
        const int at = items.indexOf(node->bookmark);
        const qint64 key = store::toInt(items.valueAt(at, items.kindCode));
        QCOMPARE(index.find(tree::NodeIndex::keyOf(key)), node);
        QCOMPARE(node->parent->child(node->row), node);
    }
}

// The tree as the window loads it, a part at a time in the background: the same shape
// whatever the size of the parts and however they are taken in.
void TestTreeLoader::loadInParts()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, expected);

    TempDatabase temp;
    insertItems(temp, rows);
    const auto restore = qScopeGuard([] { tree::Workspace::setRowsPerPart(20000, 16384); });
    for (const int part : {1, 2, 3}) {
        for (const bool waited : {false, true}) {
            tree::Workspace::setRowsPerPart(part, part);
            tree::Workspace ws(temp.db());
            ws.load(QStringLiteral("admin"), true);
            if (waited) {
                ws.awaitWholeTree();
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(!ws.loading(), 10000);
            }
            QCOMPARE(treeShape(ws.tree().root()), expected);
            QCOMPARE(ws.index().size(), rows.size());
            QCOMPARE(ws.items().rowCount(), rows.size());
            QList<tree::Node *> nodes;
            collect(ws.tree().root(), nodes);
            for (tree::Node *node : nodes)
                QCOMPARE(ws.nodeOf(ws.keyOf(node).toLongLong()), node);
        }
    }
}

void TestTreeLoader::grantsDecideWhatOthersSee()
{
    TempDatabase temp;
    insertItems(temp, {"1|0|1|0|A", "2|0|1|1|B", "3|2|2|0|C", "4|1|2|0|D"});
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    // Bob sees A, D and C; B, the parent of C, is hidden from him; one grant is withdrawn.
    temp.exec(QStringLiteral("insert into Roles values ('bob', 1, 1)"));
    temp.exec(QStringLiteral("insert into Roles values ('bob', 3, 1)"));
    temp.exec(QStringLiteral("insert into Roles values ('bob', 4, 1)"));
    temp.exec(QStringLiteral("insert into Roles values ('bob', 2, 0)"));
    temp.exec(QStringLiteral("insert into Roles values ('admin', 2, 0)"));

    store::ClientDataSet items(temp.db());
    tree::DocumentTree documents;
    tree::NodeIndex index;
    tree::loadTree(items, QStringLiteral("bob"), false, documents, index);
    QCOMPARE(treeShape(documents.root()), QStringLiteral("A(D),C"));
    {
        // The same in parts, as the window loads it.
        const auto restore = qScopeGuard([] { tree::Workspace::setRowsPerPart(20000, 16384); });
        tree::Workspace::setRowsPerPart(1, 1);
        tree::Workspace ws(temp.db());
        ws.load(QStringLiteral("bob"), false);
        ws.awaitWholeTree();
        QCOMPARE(treeShape(ws.tree().root()), QStringLiteral("A(D),C"));
    }

    // The administrator sees everything whatever the grants say.
    tree::loadTree(items, QStringLiteral("admin"), true, documents, index);
    QCOMPARE(treeShape(documents.root()), QStringLiteral("A(D),B(C)"));
}

void TestTreeLoader::nodeImages()
{
    using namespace tree;
    DocumentTree documents;
    Node *folder = documents.insert(nullptr, -1, QStringLiteral("folder"), 0);
    documents.insert(folder, -1, QStringLiteral("child"), 1);
    Node *leaf = documents.insert(nullptr, -1, QStringLiteral("leaf"), 2);

    QCOMPARE(nodeImage(*folder), int(ClosedBook));
    QCOMPARE(selectedNodeImage(*folder), int(ClosedBook));
    folder->expanded = true;
    QCOMPARE(nodeImage(*folder), int(OpenBook));
    QCOMPARE(selectedNodeImage(*folder), int(ClosedBook));

    QCOMPARE(nodeImage(*leaf), int(Page));
    QCOMPARE(selectedNodeImage(*leaf), int(Page));
    // Once selected as a page, a node keeps that picture when it gains a child.
    documents.insert(leaf, -1, QStringLiteral("new child"), 3);
    QCOMPARE(nodeImage(*leaf), int(ClosedBook));
    QCOMPARE(selectedNodeImage(*leaf), int(Page));
}

// A reader whose thread is stuck (in the network, when a server vanished while the tree
// loaded; here in its own call back) is let go after a moment: a reconnect or the end of
// the program does not wait for it, and it calls nobody back once let go.
void TestTreeLoader::endingNeverWaitsForAStuckReader()
{
    TempDatabase temp;
    insertItems(temp, {"1|0|1|0|A", "2|0|1|1|B"});
    auto stuck = std::make_shared<std::atomic<bool>>(true);
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto reader = std::make_unique<tree::ItemReader>(
        tree::ItemReader::Query{temp.path(), store::ClientDataSet::selectFor(true, store::ClientDataSet::Reading::FirstRows),
                                store::ClientDataSet::selectFor(true, store::ClientDataSet::Reading::Unordered),
                                std::nullopt, {QStringLiteral("KINDCODE")}},
        1, 1, [stuck, calls] {
            ++*calls;
            while (*stuck)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    QTRY_COMPARE(calls->load(), 1);
    QElapsedTimer ended;
    ended.start();
    reader.reset();
    QVERIFY2(ended.elapsed() < tree::ItemReader::EndingWaitMs + 3000, qPrintable(QString::number(ended.elapsed())));
    // Free again, it ends without another call.
    *stuck = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QCOMPARE(calls->load(), 1);
}

HUIJIAN_TEST_MAIN(TestTreeLoader)
#include "tst_treeloader.moc"
