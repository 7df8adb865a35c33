// Creating, editing, deleting and moving items through the main window, checked in the
// tree, in the stored rows, and in the tree the next start would load.

#include "store/clientdataset.h"
#include "store/databaseerror.h"
#include "store/statements.h"
#include "heldrows.h"
#include "modalanswer.h"
#include "storedvalues.h"
#include "content/exporting.h"
#include "windowfixture.h"
#include "testmain.h"
#include "tree/documenttree.h"
#include "tree/nodeindex.h"
#include "tree/recyclebin.h"
#include "tree/treeloader.h"
#include "ui/documenttreemodel.h"
#include "ui/documenttreeview.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using State = store::CachedDataSet::State;

namespace {

// ItemsFixture seeds the Document table before the window opens. Its helpers read the database
// through their own queries, so each test can check three things side by side: the window, the raw
// rows, and a fresh load.
struct ItemsFixture : WindowFixture
{
    // Each row string is "key|parent|layer|sort|title", as the Deep table's comment shows. The
    // rows are inserted before show(), so the window loads them as stored data.
    explicit ItemsFixture(const QStringList &rows = {})
    {
        insertItems(temp, rows);
        // With the generator at 100, the first item the window creates gets key 101 and the next
        // 102. The expected rows and node lookups in the tests rely on these two keys.
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
    }

    // The dragged item is whatever the test selected beforehand, and a null target stands for
    // empty space. reportErrors is given prompts, so a refused drop ends up in prompts.messages(),
    // which the tests then check.
    void drop(tree::Node *target) { reportErrors(prompts, [this, target] { window->TreeViewDragDrop(target); }); }
    // This gives the window's tree in the same notation storedShape returns, so a test can compare
    // the two with a single QCOMPARE.
    QString treeShape() const { return shownTree(); }

    // The tree as the next start would load it.
    QString storedShape(const QString &userId = QStringLiteral("admin"))
    {
        // A new dataset and index are built on the same database, apart from the window's own. The
        // loader is given the user and that user's administrator flag, so rights filter the result
        // just as they would at start. Passing "zhang" shows what that user would see.
        store::ClientDataSet rows(temp.db());
        tree::DocumentTree documents;
        tree::NodeIndex index;
        tree::loadTree(rows, userId, users::isAdministrator(userId), documents, index);
        // Siblings are joined by commas and children go in parentheses after their parent. An
        // empty tree gives an empty string.
        return ::treeShape(documents.root());
    }
    // "parent/layer/sort" of a stored row.
    QString stored(qint64 key)
    {
        // The row is read straight from Document by KindCode, so nothing cached in the window's
        // dataset can hide what was really written.
        store::Query query(temp.db());
        query.setSql(QStringLiteral("select ParentCode, Layer, SortID, Title from Document where KindCode=:K"));
        query.bind(QStringLiteral("K"), key);
        query.open();
        if (!query.next())
            return QStringLiteral("<none>");
        // ParentCode is passed through store::trimmed before formatting, while Layer and SortID
        // are used as read. For example, row "3|1|2|1|X1" gives "1/2/1".
        return QStringLiteral("%1/%2/%3").arg(store::trimmed(query.asText(QStringLiteral("PARENTCODE"))),
                                              query.asText(QStringLiteral("LAYER")), query.asText(QStringLiteral("SORTID")));
    }
    // The stored rows named in "key=parent/layer/sort" entries, written the same way.
    QStringList storedRows(const QStringList &expected)
    {
        QStringList actual;
        // Only the key before '=' is taken from each entry, and the rest is rebuilt from the
        // database. A failing QCOMPARE then shows which key's values differ. Keys that are not
        // listed are not checked at all.
        for (const QString &entry : expected) {
            const QString key = entry.section(QLatin1Char('='), 0, 0);
            // An entry written as "3=", with nothing after '=', still reads its row.
            // siblingsBeforeANewItemAreNotWritten uses this to list keys without guessing their
            // values.
            actual << key + QLatin1Char('=') + stored(key.toLongLong());
        }
        return actual;
    }
    // Another workstation changes a row and holds it until it lets go.
    std::unique_ptr<HeldRows> lockRow(qint64 key)
    {
        // A second connection on the same database path changes the row's Memo and keeps the
        // change open until release(). While it does, the window's own writes to that row are
        // refused.
        return std::make_unique<HeldRows>(temp.path(),
                                          QStringLiteral("update Document set Memo='busy' where KindCode=%1").arg(key));
    }
    // The column name is passed as given and read for the row with that KindCode.
    QString field(qint64 key, const char *column) { return storedColumn(temp.db(), key, QLatin1String(column)); }
    QString storedTitle(qint64 key) { return field(key, "Title"); }
    // The result is true when FileExists returns any row for the key. Only the presence of a
    // stored file is checked, not its content.
    bool fileStored(qint64 key)
    {
        store::Query query(temp.db());
        query.setSql(QString::fromLatin1(store::sql::FileExists));
        query.bind(QStringLiteral("KindCode"), key);
        query.open();
        return query.next();
    }
    // Only prompts of kind "confirm" are counted, so an error box shown in the same run does not
    // change the number.
    int confirmations() const
    {
        int count = 0;
        for (const auto &shown : prompts.shown)
            count += shown.kind == QLatin1String("confirm");
        return count;
    }
};

// Siblings holds parent P (key 1) with X0, X1 and X2 (keys 2, 3, 4) at level 2, sorted 0, 1, 2.
const QStringList Siblings = {"1|0|1|0|P", "2|1|2|0|X0", "3|1|2|1|X1", "4|1|2|2|X2"};
// A top-level item, its child B at level 2 with four children at level 3; C2 has two children.
const QStringList Deep = {"1|0|1|0|A", "2|1|2|0|B", "3|2|3|0|C1", "4|2|3|1|C2", "5|2|3|2|C3", "6|2|3|3|C4",
                          "7|4|4|0|D1", "8|4|4|1|D2"};

}

// Each slot builds its own ItemsFixture from the rows it needs. No slot relies on what an earlier
// slot left behind.
class TestItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rightsWithdrawnMeanwhile_data();
    void rightsWithdrawnMeanwhile();
    void insertion_data();
    void insertion();
    void shiftedRowsNeverFallBack();
    void cancelRightAfterInsertion();
    void titleCheck();
    void keysRiseAndAreNeverReused();
    void insertionNextToAnItemWithHiddenParent();
    void hiddenSiblingsKeepTheirOrder_data();
    void hiddenSiblingsKeepTheirOrder();
    void siblingsBeforeANewItemAreNotWritten();
    void nothingToEditWithoutItems();

    void deleteFolderGoesWhole();
    void deleteRefusedForHiddenChildren();
    void deleteAsksAndMovesToTheBin();
    void failedDeleteKeepsTheNode();

    void moveUpAndDown_data();
    void moveUpAndDown();
    void failedMoveKeepsTreeAndRowsAgreeing();

    void drop_data();
    void drop();
    void dropRefused_data();
    void dropRefused();
    void renumberingPassesASiblingDeletedElsewhere_data();
    void renumberingPassesASiblingDeletedElsewhere();
    void anotherWorkstationGotThereFirst_data();
    void anotherWorkstationGotThereFirst();
    void dropOntoWhatAnotherWorkstationChanged_data();
    void dropOntoWhatAnotherWorkstationChanged();
    void dragStartsOnlyOnAnItem();
    void rightButtonSelectsTheNodeUnderThePointer();
    void restartFindsTheTreeAsLeft();

    void typingReplacesNewItem();
    void othersChangesSurvive_data();
    void othersChangesSurvive();
    void refusedPathChangesNothing();
    void failedSaveLeavesNothingAndBlocksNothing();
    void titlesFromGbkWorkstationsSurvive();
    void deleteShowsTheNextItemOnce();
    void editKeepsItsLockAcrossOtherWindows();
};

// Each row picks an item to select, an action to run by its object name, and then gives the
// expected tree and the stored values of the rows that matter.
void TestItems::insertion_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("select"); // 0: nothing to select
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("expected"); // "key=parent/layer/sort"; 101 is the new item

    // On an empty tree, both add and insert-above put the new item at the top level with sort
    // value 0.
    QTest::newRow("empty tree, add") << QStringList{} << 0 << "ActAdd" << "New Item" << QStringList{"101=0/1/0"};
    QTest::newRow("empty tree, insert above") << QStringList{} << 0 << "ActUpInsert" << "New Item"
                                              << QStringList{"101=0/1/0"};
    // Key 4 is C2, and add puts the new item after the last of C2's siblings. C4 has value 3, so
    // the new item takes 4 and C4 keeps 3.
    QTest::newRow("add at level 3") << Deep << 4 << "ActAdd" << "A(B(C1,C2(D1,D2),C3,C4,New Item))"
                                    << QStringList{"101=2/3/4", "6=2/3/3"};
    // ActAdd2 adds a child to C2 after D1 (0) and D2 (1). The new item gets parent 4, layer 4 and
    // value 2.
    QTest::newRow("add child at level 3") << Deep << 4 << "ActAdd2" << "A(B(C1,C2(D1,D2,New Item),C3,C4))"
                                          << QStringList{"101=4/4/2"};
    // The new item takes X0's value 0, and X0, X1 and X2 each move up by one, to 1, 2 and 3.
    QTest::newRow("insert above the first of three") << Siblings << 2 << "ActUpInsert" << "P(New Item,X0,X1,X2)"
                                                     << QStringList{"101=1/2/0", "2=1/2/1", "3=1/2/2", "4=1/2/3"};
    // Below the last sibling, the new item takes the next value, 3, and no sibling is renumbered.
    QTest::newRow("insert below the last") << Siblings << 4 << "ActDownInsert" << "P(X0,X1,X2,New Item)"
                                           << QStringList{"101=1/2/3", "2=1/2/0", "3=1/2/1", "4=1/2/2"};
    // Below X0, the new item takes X1's old value 1, and X1 and X2 move on to 2 and 3. X0 keeps 0.
    QTest::newRow("insert below the first") << Siblings << 2 << "ActDownInsert" << "P(X0,New Item,X1,X2)"
                                            << QStringList{"101=1/2/1", "2=1/2/0", "3=1/2/2", "4=1/2/3"};
    // Values with gaps (items deleted since) are kept: the new item takes the value of the
    // one it goes before, which moves on with the later ones, or the value after the last.
    const QStringList sparse = {"1|0|1|0|P", "2|1|2|5|X0", "3|1|2|9|X1", "4|1|2|12|X2"};
    // The new item goes before X1, so it takes X1's value 9. X1 becomes 10 and X2 goes from 12 to
    // 13, while X0 keeps 5.
    QTest::newRow("insert below the first of sparse siblings")
        << sparse << 2 << "ActDownInsert" << "P(X0,New Item,X1,X2)"
        << QStringList{"2=1/2/5", "101=1/2/9", "3=1/2/10", "4=1/2/13"};
    // Adding after X2 gives 12 + 1 = 13, and the existing values 5, 9 and 12 are left as they are.
    QTest::newRow("add after sparse siblings") << sparse << 3 << "ActAdd" << "P(X0,X1,X2,New Item)"
                                               << QStringList{"2=1/2/5", "3=1/2/9", "4=1/2/12", "101=1/2/13"};
    // Alike values are numbered anew, in the order the tree shows.
    QTest::newRow("insert above one of alike values")
        << QStringList{"1|0|1|0|P", "2|1|2|0|X0", "3|1|2|0|X1"} << 3 << "ActUpInsert" << "P(X0,New Item,X1)"
        << QStringList{"2=1/2/0", "101=1/2/1", "3=1/2/2"};
    // Key 2 is T2, so the new item takes T2's value 1. T2 and T3 move to 2 and 3, and T1 keeps 0.
    // With no parent, the expected shape is a plain comma list.
    QTest::newRow("insert above a top-level item")
        << QStringList{"1|0|1|0|T1", "2|0|1|1|T2", "3|0|1|2|T3"} << 2 << "ActUpInsert" << "T1,New Item,T2,T3"
        << QStringList{"101=0/1/1", "1=0/1/0", "2=0/1/2", "3=0/1/3"};
}

void TestItems::insertion()
{
    QFETCH(QStringList, rows);
    QFETCH(int, select);
    QFETCH(QString, action);
    QFETCH(QString, shape);
    QFETCH(QStringList, expected);

    ItemsFixture f(rows);
    f.show();
    // A select value of 0 leaves the initial selection as it is. On an empty tree there is nothing
    // to select anyway.
    if (select)
        f.select(select);
    // The action is looked up by the object name from the data column, so each row can exercise a
    // different menu action.
    f.run(f.window->findChild<QAction *>(action));
    // The message list is joined into the failure text, so the report shows which error the window
    // raised.
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));

    // The tree on screen, a fresh load and the raw rows must all agree. Any one of them could
    // drift from the others on its own.
    QCOMPARE(f.treeShape(), shape);
    QCOMPARE(f.storedShape(), shape);
    QCOMPARE(f.storedRows(expected), expected);
    // The new item is selected, current, in the index, and waits for its title.
    QCOMPARE(f.window->workspace().selected(), f.node(101));
    QCOMPARE(f.items().asInt(store::item::KindCode), 101);
    QCOMPARE(f.items().state(), State::Edit);
    // The new row is already stored with its default title before anything is typed.
    // cancelRightAfterInsertion relies on this, since after a cancel the row is still there.
    QCOMPARE(f.storedTitle(101), QStringLiteral("New Item"));
    // Focus must be on the title editor, DBEdit1, so that typing goes straight into the title.
    // typingReplacesNewItem depends on this.
    QCOMPARE(QApplication::focusWidget(), f.window->findChild<QLineEdit *>(QStringLiteral("DBEdit1")));
}

void TestItems::shiftedRowsNeverFallBack()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(2);
    f.run(f.actions().ActUpInsert);
    // Cancel leaves the new row that is already stored. That is why the later expected shape
    // starts with "New Item".
    f.run(f.actions().ActCancel);

    // X1 was loaded with SORTID 1; after the shift it is stored as 2, and saving it
    // must keep 2.
    f.select(3);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Title, QStringLiteral("X1 renamed"));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    // After the shift, X1 is stored at parent 1, layer 2, value 2. If the save wrote back the 1 it
    // held at load, the stored order would change.
    QCOMPARE(f.stored(3), QStringLiteral("1/2/2"));
    QCOMPARE(f.storedShape(), QStringLiteral("P(New Item,X0,X1 renamed,X2)"));
    QCOMPARE(f.treeShape(), f.storedShape());
}

void TestItems::cancelRightAfterInsertion()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(3);
    f.run(f.actions().ActAdd);
    // Both the editor's text and the dataset field are changed. Cancel must undo each of them, not
    // just one.
    f.window->findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->setText(QStringLiteral("unsaved"));
    f.items().setValue(store::item::Title, QStringLiteral("unsaved"));
    f.run(f.actions().ActCancel);
    QCOMPARE(f.items().state(), State::Browse);
    // The tree, the stored row and the dataset field must all still hold the title given at
    // insertion.
    QCOMPARE(f.node(101)->text, QStringLiteral("New Item"));
    QCOMPARE(f.storedTitle(101), QStringLiteral("New Item"));
    QCOMPARE(f.items().asText(store::item::Title), QStringLiteral("New Item"));
}

void TestItems::titleCheck()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(3);
    f.run(f.actions().ActEdit);
    // A null value stands for an empty title. The save must be refused with a message box and must
    // leave the item in Edit with the stored title untouched.
    f.items().setValue(store::item::Title, store::Value());
    f.run(f.actions().ActPost);
    QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("标题不能为空！")});
    QCOMPARE(f.prompts.shown[0].caption, applicationTitle());
    QCOMPARE(f.items().state(), State::Edit);
    QCOMPARE(f.storedTitle(3), QStringLiteral("X1"));

    // A title of spaces alone is accepted and stored exactly as typed. The tree shows it as empty
    // text, and no second message is raised.
    f.items().setValue(store::item::Title, QStringLiteral("   "));
    f.run(f.actions().ActPost);
    QCOMPARE(f.prompts.messages().size(), 1);
    QCOMPARE(f.storedTitle(3), QStringLiteral("   "));
    QCOMPARE(f.node(3)->text, QString());
    QCOMPARE(f.items().state(), State::Browse);

    // Control characters, pasted or come by any road, are taken out: what is stored is
    // what is shown and what a search finds.
    f.run(f.actions().ActEdit);
    auto *title = f.child<QLineEdit>("DBEdit1");
    title->selectAll();
    // The literal is split after "\x1b" because a hex escape takes every hex digit that follows
    // it, so "\x1bCd" would be read as one character. Here \x01, \x07 and \x1b are removed, and
    // the tab becomes a space, giving "AbCd Ef".
    title->insert(QStringLiteral("Ab\x01\x07\x1b" "Cd\tEf"));
    QCOMPARE(title->text(), QStringLiteral("AbCd Ef"));
    f.run(f.actions().ActPost);
    QCOMPARE(f.storedTitle(3), QStringLiteral("AbCd Ef"));
    f.run(f.actions().ActEdit);
    // Here \x7f and \x1f are removed, and the CR LF pair becomes a single space, so
    // "X\x7f\x1fY\r\nZ" is stored as "XY Z".
    f.items().setValue(store::item::Title, QStringLiteral("X\x7f\x1fY\r\nZ"));
    f.run(f.actions().ActPost);
    QCOMPARE(f.storedTitle(3), QStringLiteral("XY Z"));
    // The count is still the one message from the empty title, so neither cleaned save raised
    // anything.
    QCOMPARE(f.prompts.messages().size(), 1);
}

void TestItems::keysRiseAndAreNeverReused()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(2);
    // The starting value 100 is the generator value set by the fixture, so the first key must
    // already be above it.
    qint64 last = 100;
    for (int i = 0; i < 3; ++i) {
        f.run(f.actions().ActAdd);
        // After cancel, the dataset stays on the new row, which remains stored, so its key can be
        // read here. Each of the three adds must get a key higher than the one before.
        f.run(f.actions().ActCancel);
        const qint64 key = f.items().asInt(store::item::KindCode);
        QVERIFY(key > last);
        last = key;
    }
    // Answering yes lets the delete go through. Without this, the confirmation would be cancelled.
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QCOMPARE(f.stored(last), QStringLiteral("<none>"));
    f.run(f.actions().ActAdd);
    // The row with the highest key is gone, yet the next add still gets a higher key. A freed key
    // is never handed out again.
    QVERIFY(f.items().asInt(store::item::KindCode) > last);
}

// The administrator withdraws a user's right to an item, or removes the user, while he
// works: his next edit, save, move or export of it is refused with a word, and nothing
// of it is stored.
void TestItems::rightsWithdrawnMeanwhile_data()
{
    // There are eight rows, each step run once after losing the grant and once after losing the
    // user.
    QTest::addColumn<QString>("withdrawal");
    QTest::addColumn<QString>("step"); // "edit", "save", "move", "export"
    QTest::addColumn<QString>("said");
    // This removes bob's grant on item 2 only, while his grants on 1 and 3 stay in place.
    const QString right = QStringLiteral("delete from Roles where UserID='bob' and KindCode=2");
    const QString user = QStringLiteral("delete from MSysUsers where UserID='bob'");
    for (const char *step : {"edit", "save", "move", "export"}) {
        QTest::newRow(qPrintable(QStringLiteral("right withdrawn, then %1").arg(QLatin1String(step))))
            << right << QString::fromLatin1(step) << QStringLiteral("权限已被管理员收回");
        QTest::newRow(qPrintable(QStringLiteral("user removed, then %1").arg(QLatin1String(step))))
            << user << QString::fromLatin1(step) << QStringLiteral("用户已被管理员删除");
    }
}

void TestItems::rightsWithdrawnMeanwhile()
{
    QFETCH(QString, withdrawal);
    QFETCH(QString, step);
    QFETCH(QString, said);
    ItemsFixture f({"1|0|1|0|A", "2|0|1|1|B", "3|0|1|2|C"});
    // bob gets a user row, a SaleGroup entry and a grant with value 1 on each of the three items.
    // Until the withdrawal, he can act on all of them.
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    f.temp.exec(QStringLiteral("insert into SaleGroup values ('导出文件', 'bob')"));
    for (int key : {1, 2, 3})
        f.temp.exec(QStringLiteral("insert into Roles values ('bob', %1, 1)").arg(key));
    f.user.userId = QStringLiteral("bob");
    f.show();
    f.select(2);
    // For the save step, editing starts before the withdrawal, so the refusal has to come when the
    // post is made, not when editing begins.
    if (step == QLatin1String("save")) {
        f.run(f.actions().ActEdit);
        f.items().setValue(store::item::Title, QStringLiteral("bob's"));
    }
    // changeElsewhere gets the database path rather than the window's connection, so the change
    // arrives from outside the window, as another workstation's would.
    changeElsewhere(f.temp.path(), withdrawal);
    if (step == QLatin1String("edit") || step == QLatin1String("save")) {
        // For the edit step, both the edit and the post come after the withdrawal. For the save
        // step, the edit action runs again while the item is already being edited.
        f.run(f.actions().ActEdit);
        f.run(f.actions().ActPost);
    } else if (step == QLatin1String("move")) {
        // The move step tries to move B below C. This needs a write to B, the item whose right was
        // withdrawn.
        f.run(f.actions().ActDown);
    } else {
        QTemporaryDir outside;
        // The export of the selected branch goes to a temporary directory. reportErrors collects
        // the refusal into prompts, just as it does for the actions.
        reportErrors(f.prompts, [&] { content::Exporting(f.window->workspace()).exportBranch(outside.path()); });
    }
    // Only the first message has to contain the expected words. All messages are joined into the
    // failure text.
    QVERIFY2(!f.prompts.messages().isEmpty() && f.prompts.messages().first().contains(said),
             qPrintable(f.prompts.messages().join(QLatin1Char('|'))));
    // The stored tree is the same in every row: B is not renamed or moved.
    QCOMPARE(f.storedShape(), QStringLiteral("A,B,C"));
}

void TestItems::insertionNextToAnItemWithHiddenParent()
{
    // Here A, B and C are nested as A(B(C)). bob is granted items 1 and 3 but not 2, so C, whose
    // parent B is hidden from him, is shown at the top level.
    ItemsFixture f({"1|0|1|0|A", "2|1|2|0|B", "3|2|3|0|C"});
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    f.temp.exec(QStringLiteral("insert into SaleGroup values ('增加文档', 'bob')"));
    f.temp.exec(QStringLiteral("insert into Roles values ('bob', 1, 1)"));
    f.temp.exec(QStringLiteral("insert into Roles values ('bob', 3, 1)"));
    f.user.userId = QStringLiteral("bob");
    f.show();
    QCOMPARE(f.treeShape(), QStringLiteral("A,C"));
    f.select(3);
    f.run(f.actions().ActAdd);
    QVERIFY(f.prompts.messages().isEmpty());
    // For bob, the new item appears beside C at the top level of his tree.
    QCOMPARE(f.treeShape(), QStringLiteral("A,C,New Item"));
    // Its place is counted among the items stored at the top level, where C is not.
    QCOMPARE(f.stored(101), QStringLiteral("0/1/1"));
    QCOMPARE(f.storedShape(), QStringLiteral("A(B(C)),New Item"));

    // The new item is first placed among the stored top-level items, after A's 0, so it takes 1.
    // Then inserting above C puts 102 before it: 102 takes 1 and 101 moves to 2. C's stored place
    // under B is not touched.
    f.select(3);
    f.run(f.actions().ActUpInsert);
    QCOMPARE(f.treeShape(), QStringLiteral("A,New Item,C,New Item"));
    QCOMPARE(f.stored(102), QStringLiteral("0/1/1"));
    QCOMPARE(f.stored(101), QStringLiteral("0/1/2"));
}

void TestItems::hiddenSiblingsKeepTheirOrder_data()
{
    // The keys granted to zhang decide what he sees. Key 1 is the folder whose children A甲..D丁
    // (keys 2–5) hold values 0–3, and key 6 is a second folder with one child.
    QTest::addColumn<QList<int>>("granted"); // what 张三 sees
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("action"); // empty: drop the selected item onto the folder
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QString>("stored"); // as the administrator's next start shows it

    const QString others = QStringLiteral(",其他(其他之下)");
    // zhang sees only C丙. The new item still goes after D丁, the last stored sibling, even though
    // D丁 is hidden from him.
    QTest::newRow("add beside") << QList<int>{1, 4} << 4 << "ActAdd" << "排序测试(C丙,New Item)"
                                << "排序测试(A甲,B乙,C丙,D丁,New Item)" + others;
    QTest::newRow("insert above") << QList<int>{1, 4} << 4 << "ActUpInsert" << "排序测试(New Item,C丙)"
                                  << "排序测试(A甲,B乙,New Item,C丙,D丁)" + others;
    // Inserting below C丙 places the new item before D丁, not after it. The hidden sibling stays
    // last.
    QTest::newRow("insert below the last seen") << QList<int>{1, 4} << 4 << "ActDownInsert"
                                                << "排序测试(C丙,New Item)"
                                                << "排序测试(A甲,B乙,C丙,New Item,D丁)" + others;
    // zhang sees A甲 and C丙. Inserting below A甲 lands just before C丙, so the hidden B乙 stays
    // directly after A甲.
    QTest::newRow("insert below with a hidden one between") << QList<int>{1, 2, 4} << 2 << "ActDownInsert"
                                                            << "排序测试(A甲,New Item,C丙)"
                                                            << "排序测试(A甲,B乙,New Item,C丙,D丁)" + others;
    // zhang sees B乙 and D丁. Moving D丁 up swaps it with B乙 only, so their stored values trade
    // places while the hidden C丙 keeps its own.
    QTest::newRow("move up") << QList<int>{1, 3, 5} << 5 << "ActUp" << "排序测试(D丁,B乙)"
                             << "排序测试(A甲,D丁,C丙,B乙)" + others;
    // Moving B乙 down gives the same result as moving D丁 up: the two visible items trade values.
    QTest::newRow("move down") << QList<int>{1, 3, 5} << 3 << "ActDown" << "排序测试(D丁,B乙)"
                               << "排序测试(A甲,D丁,C丙,B乙)" + others;
    // The dropped item's hidden child keeps its place below it.
    QTest::newRow("drop into the folder") << QList<int>{1, 4, 6} << 6 << "" << "排序测试(C丙,其他)"
                                          << "排序测试(A甲,B乙,C丙,D丁,其他(其他之下))";
}

// Siblings a user may not see keep their stored order whatever that user does among the
// ones he sees.
void TestItems::hiddenSiblingsKeepTheirOrder()
{
    QFETCH(QList<int>, granted);
    QFETCH(int, select);
    QFETCH(QString, action);
    QFETCH(QString, seen);
    QFETCH(QString, stored);

    ItemsFixture f({"1|0|1|0|排序测试", "2|1|2|0|A甲", "3|1|2|1|B乙", "4|1|2|2|C丙", "5|1|2|3|D丁",
                    "6|0|1|1|其他", "7|6|2|0|其他之下"});
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('zhang', '013', '张三', null)"));
    f.temp.exec(QStringLiteral("insert into SaleGroup values ('增加文档', 'zhang')"));
    for (const int key : granted)
        f.temp.exec(QStringLiteral("insert into Roles values ('zhang', %1, 1)").arg(key));
    f.user.userId = QStringLiteral("zhang");
    f.show();
    f.select(select);
    if (action.isEmpty()) {
        // An empty action means a drop. The drop asks for confirmation, so a yes is set first.
        f.prompts.answerConfirm(true);
        f.drop(f.node(1));
    } else
        f.run(f.window->findChild<QAction *>(action));
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    QCOMPARE(f.treeShape(), seen);
    QCOMPARE(f.storedShape(), stored);
    // A fresh load as zhang must match his tree on screen. The previous line checks the
    // administrator's full order.
    QCOMPARE(f.storedShape(QStringLiteral("zhang")), f.treeShape());
}

// An item added among siblings with gaps in their values (items deleted since) writes no
// sibling before it: one another workstation is editing, hidden from this user, does not
// stand in the way.
void TestItems::siblingsBeforeANewItemAreNotWritten()
{
    // The values 0, 5, 9 and 12 have gaps. zhang sees P and C (key 4) only.
    ItemsFixture f({"1|0|1|0|P", "2|1|2|0|A", "3|1|2|5|B", "4|1|2|9|C", "5|1|2|12|D"});
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('zhang', '013', '张三', null)"));
    f.temp.exec(QStringLiteral("insert into SaleGroup values ('增加文档', 'zhang')"));
    for (const int key : {1, 4})
        f.temp.exec(QStringLiteral("insert into Roles values ('zhang', %1, 1)").arg(key));
    f.user.userId = QStringLiteral("zhang");
    f.show();
    // Row B (key 3) is held by another connection for the whole test. Any write to B would fail.
    const auto other = f.lockRow(3);
    f.select(4);
    // The add puts 101 after D, at 12 + 1 = 13. The cancel keeps the stored row.
    f.run(f.actions().ActAdd);
    f.run(f.actions().ActCancel);
    f.select(4);
    // The insert above C takes C's 9 for 102, and C, D and 101 move on to 10, 13 and 14. A and B
    // come before the new item and are not written, so the hold on B causes no error.
    f.run(f.actions().ActUpInsert);
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    QCOMPARE(f.storedRows({"3=", "101=", "102=", "4=", "5="}),
             (QStringList{"3=1/2/5", "101=1/2/14", "102=1/2/9", "4=1/2/10", "5=1/2/13"}));
    QVERIFY(!other->ranOut());
    other->release();
    // After the hold is released, the administrator's load shows 102 before C and 101 after D.
    QCOMPARE(f.storedShape(), QStringLiteral("P(A,B,New Item,C,D,New Item)"));
}

void TestItems::nothingToEditWithoutItems()
{
    ItemsFixture f;
    f.show();
    // On an empty tree, edit does nothing: there is no message, no change of state, and post stays
    // disabled.
    f.run(f.actions().ActEdit);
    QCOMPARE(f.items().state(), State::Browse);
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(!f.actions().ActPost->isEnabled());
}

// A folder goes to the bin whole, after a question that says how much goes with it, and
// comes back whole; once the last item is gone the editors are empty.
void TestItems::deleteFolderGoesWhole()
{
    ItemsFixture f(Siblings);
    // The stored file for X1 makes the question say how many files go along with the folder.
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (3, 'x1')"));
    f.show();
    f.select(1);
    // The first try is refused at the prompt. The question's text is checked, and the tree must
    // stay whole.
    f.prompts.answerConfirm(false);
    f.run(f.actions().ActDel);
    // The expected question names 3 items below P and 1 file.
    QCOMPARE(f.prompts.shown.last().text,
             QStringLiteral("确认删除此项目及其下的全部 3 个子项目（共 1 个文件）吗？删除的文档将放入回收站，可以整体还原。"));
    QCOMPARE(f.treeShape(), QStringLiteral("P(X0,X1,X2)"));
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QCOMPARE(f.prompts.messages(), QStringList());
    QCOMPARE(f.treeShape(), QString());
    QCOMPARE(f.storedShape(), QString());
    // The index is empty, and the title editor is cleared once the last item is gone.
    QCOMPARE(f.window->workspace().index().size(), 0);
    QCOMPARE(f.child<QLineEdit>("DBEdit1")->text(), QString());
    // The bin entry counts 4 items: P and its three children.
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select ITEMS from BIN_ENTRY")), QStringLiteral("4"));

    tree::RecycleBin bin(f.window->workspace());
    // Restoring the only bin entry rebuilds the whole branch in the window. The stored file row
    // for key 3 is still there.
    bin.restore(bin.entries().front().id);
    QCOMPARE(f.treeShape(), QStringLiteral("P(X0,X1,X2)"));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from BlobFile where KindCode=3")),
             QStringLiteral("1"));
}

// A user is refused a branch holding items he cannot see: they would go without his knowing.
void TestItems::deleteRefusedForHiddenChildren()
{
    ItemsFixture f(Siblings);
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    f.temp.exec(QStringLiteral("insert into SaleGroup values ('删除文档', 'bob')"));
    f.temp.exec(QStringLiteral("insert into Roles values ('bob', 1, 1)"));
    f.user.userId = QStringLiteral("bob");
    f.show();
    QCOMPARE(f.treeShape(), QStringLiteral("P"));
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("该项目下有您无权查看的项目，不能删除。")});
    QCOMPARE(f.stored(1), QStringLiteral("0/1/0"));
}

void TestItems::deleteAsksAndMovesToTheBin()
{
    ItemsFixture f(Siblings);
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (3, 'bytes')"));
    // A grant on key 3 is added so the test can see it leave Roles and arrive in BIN_ROLES with
    // the row.
    f.temp.exec(QStringLiteral("insert into Roles values ('admin', 3, 1)"));
    f.show();
    f.select(3);

    // Cancel, the default, deletes nothing.
    f.run(f.actions().ActDel);
    QCOMPARE(f.confirmations(), 1);
    QCOMPARE(f.prompts.shown[0].caption, QStringLiteral("提示"));
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("确认删除此文档吗？删除的文档将放入回收站。"));
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::None);
    QVERIFY(f.fileStored(3));

    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.stored(3), QStringLiteral("<none>"));
    // The row and its grant go to the recycle bin; the stored file stays where it is.
    QVERIFY(f.fileStored(3));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from BIN_DOCUMENT where KindCode=3")), QStringLiteral("1"));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from Roles where KindCode=3")), QStringLiteral("0"));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from BIN_ROLES where KindCode=3")), QStringLiteral("1"));
    QVERIFY(!f.node(3));
    QCOMPARE(f.treeShape(), QStringLiteral("P(X0,X2)"));
    // Some item stays selected after the delete. The dataset's current key must equal the key read
    // through that node's bookmark, so the editors show the selected item.
    QVERIFY(f.window->workspace().selected());
    QCOMPARE(f.items().asInt(store::item::KindCode), store::toInt(f.items().valueOf(f.window->workspace().selected()->bookmark, f.items().kindCode)));

    // A leaf without a stored file loses only its row.
    f.select(4);
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QCOMPARE(f.storedShape(), QStringLiteral("P(X0)"));
}

void TestItems::failedDeleteKeepsTheNode()
{
    ItemsFixture f(Siblings);
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (3, 'bytes')"));
    f.show();
    // Row X1 (key 3) is held by another connection, so the delete cannot write it.
    const auto other = f.lockRow(3);

    f.select(3);
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    // The one message is the refusal. The node stays, and the tree is unchanged.
    QCOMPARE(f.prompts.messages().size(), 1);
    QVERIFY(f.node(3));
    QCOMPARE(f.treeShape(), QStringLiteral("P(X0,X1,X2)"));
    // Leaving X1 and coming back must move the dataset back to key 3, which shows the node's
    // bookmark still points at a live row.
    f.select(2);
    f.select(3);
    QCOMPARE(f.items().asInt(store::item::KindCode), 3);

    // Once the row is free the delete goes through, the row to the bin.
    QVERIFY(!other->ranOut());
    other->release();
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    // The message count is still one, so the second delete raised nothing new.
    QCOMPARE(f.prompts.messages().size(), 1);
    QVERIFY(!f.node(3));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from BIN_DOCUMENT where KindCode=3")), QStringLiteral("1"));
}

void TestItems::moveUpAndDown_data()
{
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("expected");

    // The two trade their values; no other row is written.
    QTest::newRow("second up") << 3 << "ActUp" << "P(X1,X0,X2)" << QStringList{"3=1/2/5", "2=1/2/9", "4=1/2/12"};
    // Moving X1 down swaps it with X2: X1 takes 12 and X2 takes 9, while X0 stays at 5.
    QTest::newRow("second down") << 3 << "ActDown" << "P(X0,X2,X1)" << QStringList{"3=1/2/12", "4=1/2/9", "2=1/2/5"};
    // X0 is already first, so moving it up changes nothing and shows no message.
    QTest::newRow("first up does nothing") << 2 << "ActUp" << "P(X0,X1,X2)" << QStringList{"2=1/2/5", "3=1/2/9"};
    QTest::newRow("last down does nothing") << 4 << "ActDown" << "P(X0,X1,X2)" << QStringList{"4=1/2/12"};
}

void TestItems::moveUpAndDown()
{
    QFETCH(int, select);
    QFETCH(QString, action);
    QFETCH(QString, shape);
    QFETCH(QStringList, expected);

    // Stored values 5, 9, 12, with gaps where items were deleted.
    ItemsFixture f({"1|0|1|0|P", "2|1|2|5|X0", "3|1|2|9|X1", "4|1|2|12|X2"});
    f.show();
    f.select(select);
    f.run(f.window->findChild<QAction *>(action));
    // No prompt of any kind may appear, neither a question nor an error.
    QVERIFY(f.prompts.shown.isEmpty());
    QCOMPARE(f.treeShape(), shape);
    QCOMPARE(f.storedShape(), shape);
    QCOMPARE(f.storedRows(expected), expected);
    // Selection and the dataset's current row both stay on the moved item.
    QCOMPARE(f.window->workspace().selected(), f.node(select));
    QCOMPARE(f.items().asInt(store::item::KindCode), select);
}

void TestItems::failedMoveKeepsTreeAndRowsAgreeing()
{
    ItemsFixture f(Siblings);
    f.show();
    // X0 (key 2) is held, so swapping X1 up, which writes both rows, fails.
    const auto other = f.lockRow(2);

    f.select(3);
    f.run(f.actions().ActUp);
    QCOMPARE(f.prompts.messages().size(), 1);
    QCOMPARE(f.treeShape(), QStringLiteral("P(X0,X1,X2)"));
    // The dataset's cached values for X1 and X0 stay at 1 and 0. A half-done swap in memory would
    // disagree with the rows.
    QCOMPARE(store::toInt(f.items().valueOf(f.node(3)->bookmark, f.items().sortId)), 1);
    QCOMPARE(store::toInt(f.items().valueOf(f.node(2)->bookmark, f.items().sortId)), 0);

    QVERIFY(!other->ranOut());
    other->release();
    // The next write of anything leaves the stored order as the tree shows it.
    f.select(4);
    // An unrelated save after the release must not write the failed move's order back.
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Memo, QStringLiteral("x"));
    f.run(f.actions().ActPost);
    QCOMPARE(f.storedShape(), QStringLiteral("P(X0,X1,X2)"));
    f.select(3);
    // Now the move goes through without a new message, and the stored order becomes X1, X0, X2.
    f.run(f.actions().ActUp);
    QCOMPARE(f.prompts.messages().size(), 1);
    QCOMPARE(f.storedShape(), QStringLiteral("P(X1,X0,X2)"));
}

void TestItems::drop_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("dragged");
    // A target of 0 means a drop on empty space, which the drop helper passes as a null node.
    QTest::addColumn<int>("target"); // 0: empty space
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("expected");

    const QStringList flat = {"1|0|1|0|A", "2|0|1|1|B", "3|0|1|2|C"};
    // C is dropped onto A and becomes its only child: parent 1, layer 2, value 0.
    QTest::newRow("on another item") << flat << 3 << 1 << "A(C),B" << QStringList{"3=1/2/0"};
    // Dropping an item on itself changes nothing, but the confirmation is still asked first.
    QTest::newRow("on itself") << flat << 2 << 2 << "A,B,C" << QStringList{"2=0/1/1"};
    // B, A's child, is dropped on empty space. It goes to the top level after C, taking value 2
    // after A's 0 and C's 1.
    QTest::newRow("on empty space") << QStringList{"1|0|1|0|A", "2|1|2|0|B", "3|0|1|1|C"} << 2 << 0 << "A,C,B"
                                    << QStringList{"2=0/1/2"};
    // Dropping A onto its own grandchild C is refused without a message, and every row keeps its
    // values.
    QTest::newRow("on its own descendant") << QStringList{"1|0|1|0|A", "2|1|2|0|B", "3|2|3|0|C"} << 1 << 3
                                           << "A(B(C))" << QStringList{"1=0/1/0", "2=1/2/0", "3=2/3/0"};
    // A's branch is dropped onto Y, which is at layer 2. A lands at layer 3 under Y, and B and C
    // follow at layers 4 and 5.
    QTest::newRow("a branch keeps its depth below its parent")
        << QStringList{"1|0|1|0|A", "2|1|2|0|B", "3|2|3|0|C", "4|0|1|1|X", "5|4|2|0|Y"} << 1 << 5
        << "X(Y(A(B(C))))" << QStringList{"1=5/3/0", "2=1/4/0", "3=2/5/0"};
    // B holds 7, so C, appended after it, takes 7 + 1 = 8, and B is not renumbered.
    QTest::newRow("onto sparse children") << QStringList{"1|0|1|0|A", "2|1|2|7|B", "3|0|1|1|C"} << 3 << 1 << "A(B,C)"
                                          << QStringList{"2=1/2/7", "3=1/2/8"};
    // C, at layer 3 with child D, is dropped on empty space. C goes to the top level with value 1
    // after A, and D follows to layer 2.
    QTest::newRow("a branch moved up") << QStringList{"1|0|1|0|A", "2|1|2|0|B", "3|2|3|0|C", "4|3|4|0|D"} << 3 << 0
                                       << "A(B),C(D)" << QStringList{"3=0/1/1", "4=3/2/0"};
    // Both targets are titled "Same". The drop must go under key 2, the one dropped on, not the
    // first item with that title.
    QTest::newRow("onto the second of two alike") << QStringList{"1|0|1|0|Same", "2|0|1|1|Same", "3|0|1|2|C"} << 3
                                                  << 2 << "Same,Same(C)" << QStringList{"3=2/2/0"};
}

void TestItems::drop()
{
    QFETCH(QStringList, rows);
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(QString, shape);
    QFETCH(QStringList, expected);

    ItemsFixture f(rows);
    f.show();
    f.select(dragged);
    f.prompts.answerConfirm(true);
    f.drop(target ? f.node(target) : nullptr);
    QVERIFY(f.prompts.messages().isEmpty());
    // Every drop, including one that changes nothing, asks the same question first.
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("确认要移动此项吗？"));
    QCOMPARE(f.treeShape(), shape);
    QCOMPARE(f.storedShape(), shape);
    QCOMPARE(f.storedRows(expected), expected);
    // After the drop, the dragged item stays selected and current.
    QCOMPARE(f.window->workspace().selected(), f.node(dragged));
    QCOMPARE(f.items().asInt(store::item::KindCode), dragged);
}

// A drop while an item is edited is not even asked about; a drop not confirmed moves nothing.
void TestItems::dropRefused_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("confirmations");
    QTest::newRow("while editing") << true << 0;
    QTest::newRow("not confirmed") << false << 1;
}

void TestItems::dropRefused()
{
    QFETCH(bool, editing);
    QFETCH(int, confirmations);
    ItemsFixture f({"1|0|1|0|A", "2|0|1|1|B"});
    f.show();
    f.select(2);
    // While editing, the confirmation answer is set to yes, so a question, if one were shown,
    // would let the drop through. The expected count of 0 shows it is never asked.
    if (editing) {
        f.run(f.actions().ActEdit);
        f.prompts.answerConfirm(true);
    }
    f.drop(f.node(1));
    QCOMPARE(f.confirmations(), confirmations);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.treeShape(), QStringLiteral("A,B"));
    // In both rows, B keeps its stored place at the top level with value 1.
    QCOMPARE(f.stored(2), QStringLiteral("0/1/1"));
}

// The siblings' stored order no longer rises, so all of them are numbered anew; one was
// deleted by another workstation meanwhile. The step goes through, the gone sibling leaves
// the tree, and the rest is stored in the order shown.
void TestItems::renumberingPassesASiblingDeletedElsewhere_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shape");
    // X0, X1 and X2 all hold 0. X2 (key 4) is deleted elsewhere after load, and moving X1 up
    // renumbers its siblings in the order shown.
    QTest::newRow("上移") << "ActUp" << "P(X1,X0)";
    QTest::newRow("上插项目") << "ActUpInsert" << "P(X0,New Item,X1)";
    // X0 is dropped onto its own parent and goes to the end, after X1.
    QTest::newRow("drop onto its own parent, to the end") << "" << "P(X1,X0)";
}

void TestItems::renumberingPassesASiblingDeletedElsewhere()
{
    QFETCH(QString, action);
    QFETCH(QString, shape);
    ItemsFixture f({"1|0|1|0|P", "2|1|2|0|X0", "3|1|2|0|X1", "4|1|2|0|X2", "5|0|1|1|Q"});
    f.show();
    // The delete comes from another connection after the window has loaded, so the tree still
    // shows X2.
    changeElsewhere(f.temp.path(), QStringLiteral("delete from Document where KindCode=4"));

    f.select(3);
    if (action.isEmpty()) {
        f.prompts.answerConfirm(true);
        // For the drop, X0 (key 2) is the dragged item, which replaces the selection of key 3 made
        // just above.
        f.select(2);
        f.drop(f.node(1));
    } else {
        f.run(f.window->findChild<QAction *>(action));
    }
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    // The sibling deleted elsewhere leaves the tree rather than failing the renumbering. Q, after
    // P, is untouched.
    QVERIFY(!f.node(4));
    QCOMPARE(f.treeShape(), shape + QStringLiteral(",Q"));
    QCOMPARE(f.storedShape(), shape + QStringLiteral(",Q"));
}

// Another workstation changed, holds or deleted an item before this one acts on it.
void TestItems::anotherWorkstationGotThereFirst_data()
{
    QTest::addColumn<QString>("theirs");   // their statement
    QTest::addColumn<bool>("committed");
    QTest::addColumn<int>("item");         // selected here
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");  // the start of the error box's text, if any
    QTest::addColumn<QString>("shape");    // the tree here afterwards, also after 取消

    const QString retitle = QStringLiteral("update Document set Title='别名' where KindCode=2");
    const QString hold = QStringLiteral("update Document set Memo='busy' where KindCode=2");
    const QString removeParent = QStringLiteral("delete from Document where KindCode=1");
    // This change is committed, so starting to edit reloads the row and the tree shows the new
    // title with no message.
    QTest::newRow("修改 shows the title they gave it") << retitle << true << 2 << "ActEdit" << "" << "P(别名,X1),Q";
    // This update is left uncommitted, so X0 stays held. The edit is refused, and the tree keeps
    // the old title.
    QTest::newRow("修改 while they hold it") << hold << false << 2 << "ActEdit"
                                              << "该项目正由其他用户修改，请稍后再试。" << "P(X0,X1),Q";
    // The parent row P is deleted and committed, so adding a child under it is refused. The tree
    // then shows only Q, since P and its children are no longer shown.
    QTest::newRow("增加子项目 under an item they deleted")
        << removeParent << true << 1 << "ActAdd2" << "该项目已被其他用户删除" << "Q";
    // X0 is still a stored row, but its parent is gone. Inserting beside it is refused the same
    // way, and the tree again keeps only Q.
    QTest::newRow("上插项目 beside an item whose parent they deleted")
        << removeParent << true << 2 << "ActUpInsert" << "该项目已被其他用户删除" << "Q";
    QTest::newRow("增加子项目 under an item they hold")
        << QStringLiteral("update Document set Memo='busy' where KindCode=1") << false << 1 << "ActAdd2"
        << "该项目正由其他用户修改，请稍后再试。" << "P(X0,X1),Q";
}

void TestItems::anotherWorkstationGotThereFirst()
{
    QFETCH(QString, theirs);
    QFETCH(bool, committed);
    QFETCH(int, item);
    QFETCH(QString, action);
    QFETCH(QString, message);
    QFETCH(QString, shape);
    ItemsFixture f({"1|0|1|0|P", "2|1|2|0|X0", "3|1|2|1|X1", "4|0|1|1|Q"});
    f.show();
    f.select(item);
    // The other connection runs its statement after the selection, so the window acts on what it
    // loaded earlier. It commits only where the row says so, and otherwise holds the row.
    HeldRows other(f.temp.path(), theirs);
    if (committed)
        other.commit();

    f.run(f.window->findChild<QAction *>(action));
    if (message.isEmpty()) {
        QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(f.prompts.messages().size(), 1);
        // The refusal is checked by its opening words, because the text may go on after them.
        QVERIFY2(f.prompts.messages().first().startsWith(message), qPrintable(f.prompts.messages().first()));
        // An ordinary refusal, in words: the engine's lines stay out of it.
        QVERIFY2(!f.prompts.messages().first().contains(QStringLiteral("conflict"), Qt::CaseInsensitive),
                 qPrintable(f.prompts.messages().first()));
    }
    QCOMPARE(f.treeShape(), shape);
    // Cancel must not bring back what the refusal removed or undid.
    f.run(f.actions().ActCancel);
    QCOMPARE(f.treeShape(), shape);
    QVERIFY(!other.ranOut());
    other.release();
    // No "New Item" row is stored in any case, so even a refused add leaves nothing behind.
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from Document where Title='New Item'")),
             QStringLiteral("0"));
}

// A drop whose target another workstation deleted, or moved below the dragged item
// (trees out of date on both sides), writes nothing.
void TestItems::dropOntoWhatAnotherWorkstationChanged_data()
{
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shape");
    // C is deleted elsewhere, so dropping A onto it is refused, and C leaves the tree.
    QTest::newRow("target deleted") << "delete from Document where KindCode=3" << "该项目已被其他用户删除" << "A(B)";
    // C is moved under B elsewhere. Dropping A onto C would put A below its own descendant, so the
    // drop is refused while the tree still shows the old shape.
    QTest::newRow("target moved below the dragged item") << "update Document set ParentCode='2', Layer=3 where KindCode=3"
                                                        << "目标项目已被其他用户移到此项目之下，不能移动。" << "A(B),C";
}

void TestItems::dropOntoWhatAnotherWorkstationChanged()
{
    QFETCH(QString, theirs);
    QFETCH(QString, message);
    QFETCH(QString, shape);
    ItemsFixture f({"1|0|1|0|A", "2|1|2|0|B", "3|0|1|1|C"});
    f.show();
    changeElsewhere(f.temp.path(), theirs);
    // A's stored parent is read after the change elsewhere. A refused drop must leave exactly this
    // value.
    const QString storedBefore = storedValue(f.temp.db(), QStringLiteral("select ParentCode from Document where KindCode=1"));

    f.select(1);
    f.prompts.answerConfirm(true);
    f.drop(f.node(3));
    QCOMPARE(f.prompts.messages(), QStringList{message});
    QCOMPARE(f.treeShape(), shape);
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select ParentCode from Document where KindCode=1")), storedBefore);
}

void TestItems::dragStartsOnlyOnAnItem()
{
    ItemsFixture f({"1|0|1|0|A", "2|1|2|0|Child"});
    f.show();
    auto *view = f.window->findChild<DocumentTreeView *>(QStringLiteral("TreeView"));
    // expandAll makes the child's row visible, which visualRect needs in order to return a valid
    // cell.
    view->expandAll();
    const QRect cell = view->visualRect(f.window->treeModel().indexOf(f.node(2)));
    QVERIFY(cell.isValid());
    const int middle = cell.center().y();
    // Points are measured from the left of the cell at its vertical middle. The icon and the text
    // start a drag, while the indent to the left and the blank space to the right do not.
    QVERIFY(view->onItem(QPoint(cell.left() + 4, middle)));   // the picture
    QVERIFY(view->onItem(QPoint(cell.left() + 30, middle)));  // the text
    QVERIFY(!view->onItem(QPoint(cell.left() - 8, middle)));  // the indent and expand button
    QVERIFY(!view->onItem(QPoint(cell.left() + 200, middle))); // right of the text
}

void TestItems::rightButtonSelectsTheNodeUnderThePointer()
{
    ItemsFixture f({"1|0|1|0|A", "2|0|1|1|B"});
    f.show();
    auto *view = f.window->findChild<DocumentTreeView *>(QStringLiteral("TreeView"));
    // After show, the first item is selected.
    QCOMPARE(f.window->workspace().selected(), f.node(1));
    const QRect cell = view->visualRect(f.window->treeModel().indexOf(f.node(2)));
    // A right-button press alone must select B and move the dataset to key 2, before anything is
    // done on release.
    QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
    QCOMPARE(f.window->workspace().selected(), f.node(2));
    QCOMPARE(f.items().asInt(store::item::KindCode), 2);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, Qt::NoModifier, cell.center());
}

void TestItems::restartFindsTheTreeAsLeft()
{
    ItemsFixture f;
    f.show();
    // 甲 (101) is stored at the top level, and 乙 (102) is added as its child.
    f.run(f.actions().ActAdd);
    f.items().setValue(store::item::Title, QStringLiteral("甲"));
    f.run(f.actions().ActPost);
    f.run(f.actions().ActAdd2);
    f.items().setValue(store::item::Title, QStringLiteral("乙"));
    f.run(f.actions().ActPost);
    // 丙 (103) is inserted above 乙. After that, 丁 (104) is inserted below 甲 at the top level.
    f.run(f.actions().ActUpInsert);
    f.items().setValue(store::item::Title, QStringLiteral("丙"));
    f.run(f.actions().ActPost);
    f.select(101);
    f.run(f.actions().ActDownInsert);
    f.items().setValue(store::item::Title, QStringLiteral("丁"));
    f.run(f.actions().ActPost);
    f.select(102);
    // Moving 乙 up swaps it with 丙. Dropping 丁 onto 甲 then appends it as 甲's third child.
    f.run(f.actions().ActUp);
    f.select(104);
    f.prompts.answerConfirm(true);
    f.drop(f.node(101));
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    const QString left = f.treeShape();
    QCOMPARE(left, QStringLiteral("甲(乙,丙,丁)"));

    // Resetting the window and showing it again builds a new window from storage, which must show
    // the tree as it was left.
    f.window.reset();
    f.show();
    QCOMPARE(f.treeShape(), left);
}

void TestItems::typingReplacesNewItem()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(3);
    f.run(f.actions().ActAdd);
    // Typing goes into whatever has focus, which is the title editor after an add. The stored
    // title must be just "Report", so the typing replaces the default text instead of adding to
    // it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Report"));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.storedTitle(101), QStringLiteral("Report"));
    QCOMPARE(f.node(101)->text, QStringLiteral("Report"));
}

// Another workstation changes an item after this one loaded it; nothing this one does to
// other columns or other rows writes the old values back.
void TestItems::othersChangesSurvive_data()
{
    QTest::addColumn<QStringList>("rows");
    // The key named here has its Memo, Ext and FileName changed after load. Except in the title
    // case, its Title is changed too.
    QTest::addColumn<int>("theirs"); // the item the other workstation changed
    QTest::addColumn<QString>("operation");

    const QStringList sparse = {"1|0|1|0|P", "2|1|2|5|X0", "3|1|2|9|X1", "4|1|2|12|X2"};
    // Inserting below X0 renumbers X1 (key 3) and X2. X1 is the row changed elsewhere.
    QTest::newRow("siblings numbered anew by an insertion") << sparse << 3 << "insert below 2";
    // Moving X1 down swaps it with X2 (key 4), so X2 is written with a new value.
    QTest::newRow("siblings numbered anew by a move") << sparse << 4 << "down 3";
    // C2 (key 4) is dropped onto C4 (key 6). Its child D1 (key 7), whose layer changes, is the row
    // changed elsewhere.
    QTest::newRow("branch dragged") << Deep << 7 << "drop 4 on 6";
    QTest::newRow("title saved") << Siblings << 3 << "title 3";
}

void TestItems::othersChangesSurvive()
{
    QFETCH(QStringList, rows);
    QFETCH(int, theirs);
    QFETCH(QString, operation);
    ItemsFixture f(rows);
    f.show();
    // These columns are changed through the fixture's own connection after show(). The window's
    // dataset still holds the old values.
    f.temp.exec(QStringLiteral("update Document set Memo='their note', Ext='pdf', FileName='/theirs.pdf' "
                               "where KindCode=%1").arg(theirs));
    if (operation != QLatin1String("title 3"))
        f.temp.exec(QStringLiteral("update Document set Title='their title' where KindCode=%1").arg(theirs));

    const QStringList words = operation.split(QLatin1Char(' '));
    // The last word is the item to select, except in the drop case, where it is the target 6 and
    // the dragged key 4 is selected instead. For example, "down 3" selects 3, while "drop 4 on 6"
    // selects 4.
    f.select(words.last().toInt() == 6 ? 4 : words.last().toInt());
    if (words[0] == QLatin1String("insert")) {
        f.run(f.actions().ActDownInsert);
        // An insert followed by cancel still keeps the stored renumbering, which is the write
        // being checked.
        f.run(f.actions().ActCancel);
    } else if (words[0] == QLatin1String("down")) {
        f.run(f.actions().ActDown);
    } else if (words[0] == QLatin1String("drop")) {
        f.prompts.answerConfirm(true);
        f.drop(f.node(6));
    } else {
        f.run(f.actions().ActEdit);
        f.items().setValue(store::item::Title, QStringLiteral("mine"));
        f.run(f.actions().ActPost);
    }
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    QCOMPARE(f.field(theirs, "MEMO"), QStringLiteral("their note"));
    QCOMPARE(f.field(theirs, "EXT"), QStringLiteral("pdf"));
    QCOMPARE(f.field(theirs, "FILENAME"), QStringLiteral("/theirs.pdf"));
    // Only in the title case does the saved title replace theirs. In the other cases, their title
    // must survive.
    QCOMPARE(f.field(theirs, "TITLE"), operation == QLatin1String("title 3") ? QStringLiteral("mine")
                                                                             : QStringLiteral("their title"));
}

// A file whose path the database cannot hold is refused at once, naming the field; nothing
// is left behind that would block a later save.
void TestItems::refusedPathChangesNothing()
{
    ItemsFixture f(Siblings);
    // The comment above says the database cannot hold this path. The file is created for real, so
    // the file chooser's answer names an existing file.
    QDir(f.temp.folder()).mkdir(QStringLiteral("한국"));
    const QString path = f.temp.folder() + QStringLiteral("/한국/plan.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    f.show();
    f.select(2);
    f.prompts.answerFile(path);
    // Clicking the file button takes the path supplied by answerFile in place of a real dialog.
    QTest::mouseClick(f.window->findChild<QToolButton *>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    QCOMPARE(f.prompts.messages().size(), 1);
    // The refusal begins with the quoted field name, FILENAME.
    QVERIFY2(f.prompts.messages()[0].startsWith(QStringLiteral("字段“FILENAME”")), qPrintable(f.prompts.messages()[0]));
    QCOMPARE(f.items().state(), State::Browse);
    QCOMPARE(f.items().asText(store::item::Title), QStringLiteral("X0"));
    // After the refusal, the item is back in Browse with its title unchanged, and no pending file
    // is left for a later save to pick up.
    QVERIFY(!f.window->workspace().pendingFile());

    f.select(3);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Memo, QStringLiteral("备注"));
    // A save of another item's memo and a new add must both work afterwards. The message count
    // staying at one shows neither was refused.
    f.run(f.actions().ActPost);
    f.run(f.actions().ActAdd);
    QCOMPARE(f.prompts.messages().size(), 1);
    QCOMPARE(f.field(3, "MEMO"), QStringLiteral("备注"));
    QCOMPARE(f.storedTitle(101), QStringLiteral("New Item"));
}

// A save that fails keeps nothing of its step and leaves the item being edited; the item
// left before it was saved when it was left; other saves go on.
void TestItems::failedSaveLeavesNothingAndBlocksNothing()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(2);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Title, QStringLiteral("X0 left"));
    // Item 3's file is gone by the time it is saved.
    f.select(3);
    const QString path = f.temp.folder() + QStringLiteral("/gone.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    f.prompts.answerFile(path);
    QTest::mouseClick(f.window->findChild<QToolButton *>(QStringLiteral("SpeedButton1")), Qt::LeftButton);
    f.items().setValue(store::item::Title, QStringLiteral("X1 mine"));
    // The chosen file is deleted before the post, so the save cannot read it.
    QFile::remove(path);
    QCOMPARE(f.storedTitle(2), QStringLiteral("X0 left"));
    f.run(f.actions().ActPost);
    QCOMPARE(f.prompts.messages().size(), 1);
    QCOMPARE(f.storedTitle(3), QStringLiteral("X1"));
    QCOMPARE(f.items().state(), State::Edit);
    QCOMPARE(f.items().asText(store::item::Title), QStringLiteral("X1 mine"));
    QCOMPARE(f.node(3)->text, QStringLiteral("X1"));
    // The failed save keeps the edit, the typed title and the enabled post button. The tree keeps
    // showing the old title.
    QVERIFY(f.actions().ActPost->isEnabled());

    // Closing would commit what was executed: nothing of the failed save is left to commit.
    f.temp.db().commitRetaining();
    store::Database reader;
    reader.open(f.temp.path());
    store::Query query(reader);
    query.setSql(QStringLiteral("select count(*) from Document where Title = 'X1 mine'"));
    query.open();
    QVERIFY(query.next());
    QCOMPARE(store::toInt(query.value(0)), 0);
    query.close();
    reader.close();

    // Cancel drops the change; other saves go on.
    f.run(f.actions().ActCancel);
    QCOMPARE(f.items().asText(store::item::Title), QStringLiteral("X1"));
    f.select(4);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Title, QStringLiteral("X2 saved"));
    f.run(f.actions().ActPost);
    QCOMPARE(f.prompts.messages().size(), 1);
    QCOMPARE(f.storedTitle(4), QStringLiteral("X2 saved"));
    QCOMPARE(f.storedTitle(2), QStringLiteral("X0 left"));
}

// A title written in GBK by an older workstation (镕 is not in GB 2312) is never written
// back, so moves, renumbering and saves of other fields all go through.
void TestItems::titlesFromGbkWorkstationsSurvive()
{
    ItemsFixture f({"1|0|1|0|P", "2|1|2|5|X0", "3|1|2|9|X1", "4|1|2|12|X2", "5|0|1|1|Q"});
    f.temp.exec(QStringLiteral("update Document set Title=x'E946' where KindCode=3"));
    f.show();
    QCOMPARE(f.node(3)->text, QStringLiteral("镕"));
    f.select(3);
    // Moving up and down, inserting above X0 (which renumbers its siblings), dropping onto Q and
    // saving the memo each write rows near key 3, and none of them may fail.
    f.run(f.actions().ActUp);
    f.run(f.actions().ActDown);
    f.select(2);
    f.run(f.actions().ActUpInsert);
    f.run(f.actions().ActCancel);
    f.select(3);
    f.prompts.answerConfirm(true);
    f.drop(f.node(5));
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Memo, QStringLiteral("备注"));
    f.run(f.actions().ActPost);
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    QCOMPARE(f.storedTitle(3), QStringLiteral("镕"));
    QCOMPARE(f.storedShape(), QStringLiteral("P(New Item,X0,X2),Q(镕)"));
}

// The item after a deleted one is shown once; when it cannot be shown, that is said, and
// the delete stands whole.
void TestItems::deleteShowsTheNextItemOnce()
{
    ItemsFixture f(Siblings + QStringList{"5|1|2|3|X3"});
    f.temp.exec(QStringLiteral("update Document set Ext='doc' where KindCode=3"));
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, Content) values (3, 'XDOC, no object')"));
    f.show();
    int refreshes = 0;
    // The original afterScroll callback is kept and still called, so the wrapper only counts
    // refreshes without changing them.
    const auto refresh = f.items().afterScroll;
    f.items().afterScroll = [&] {
        ++refreshes;
        refresh();
    };
    f.select(5);
    // The count is reset after selecting, so only the refreshes caused by the delete are counted.
    refreshes = 0;
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(refreshes, 1);
    // X3 (key 5) was last, so X2 (key 4) is shown next, refreshed exactly once.
    QCOMPARE(f.items().asInt(store::item::KindCode), 4);

    f.select(2);
    refreshes = 0;
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActDel);
    QCOMPARE(refreshes, 1);
    // Deleting X0 moves on to X1, which cannot be shown. There is one refresh and one message, and
    // the delete still completes.
    QCOMPARE(f.prompts.messages().size(), 1);
    QVERIFY(f.prompts.messages()[0].contains(QLatin1String("BDOC")));
    QVERIFY(!f.node(2));
    QCOMPARE(f.stored(2), QStringLiteral("<none>"));
    QCOMPARE(f.treeShape(), QStringLiteral("P(X1,X2)"));
    QCOMPARE(f.window->workspace().selected(), f.node(3));
    QCOMPARE(f.items().asInt(store::item::KindCode), 3);
    // The index keeps P, X1 and X2: the deleted X0 and the X3 deleted earlier are both gone.
    QCOMPARE(f.window->workspace().index().size(), 3);
}

// An item being edited stays locked for other workstations, also after a window that
// commits its own work (the password change) was used meanwhile.
void TestItems::editKeepsItsLockAcrossOtherWindows()
{
    ItemsFixture f(Siblings);
    f.show();
    f.select(3);
    f.run(f.actions().ActEdit);
    // The handler runs when the password dialog opens modally. It fills the field and clicks the
    // confirm button.
    whenModal([](QWidget *window) {
        window->findChild<QLineEdit *>(QStringLiteral("MaskEdit0"))->setText(QStringLiteral("402715"));
        window->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    f.run(f.actions().ActUpdatePWD);
    // The password window commits its own work. Even so, the window's edit must keep holding row
    // 3.
    QCOMPARE(f.prompts.messages(), QStringList{"密码修改成功!"});
    // Another connection's write to row 3 must fail with DatabaseError. That failure proves the
    // edit lock is still in place.
    QVERIFY_THROWS_EXCEPTION(store::DatabaseError, f.lockRow(3));
    QCOMPARE(f.items().state(), State::Edit);
}

HUIJIAN_TEST_MAIN(TestItems)
#include "tst_items.moc"
