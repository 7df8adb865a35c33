// Who sees which item: the rights rule on a real database, the rights window, and what
// each user's tree shows at the next start.

#include "heldrows.h"
#include "modalanswer.h"
#include "scriptedprompts.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "ui/tfrmpower.h"
#include "users/documentrights.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>

using Insertion = QString;

namespace {

// A(B(C(D),E)),F
const QStringList Items{
    "1|0|1|0|A", "2|1|2|0| B ", "3|2|3|0|C", "4|3|4|0|D", "5|2|3|1|E", "6|0|1|1|F",
};

// bob's name is stored with blanks around it, which the window must trim to "Bob". Both users have
// null passwords.
void addUsers(TempDatabase &temp)
{
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', ' Bob ', null)"));
    temp.exec(QStringLiteral("insert into MSysUsers values ('carol', '013', 'Carol', null)"));
}

// Roles rows as "user key=role", sorted; the administrator's rows only when asked.
QStringList roles(store::Database &db, bool withAdmin = false)
{
    store::Query query(db);
    // A null DocRole comes back as the text 'null', so a missing grant and a null one stay apart.
    // For example, ('bob', 3, null) reads as "bob 3=null".
    query.setSql(QStringLiteral("select UserID, KindCode, coalesce(cast(DocRole as varchar(11)), 'null') from Roles"));
    query.open();
    QStringList rows;
    while (query.next()) {
        // UserID is trimmed before the admin check, so padded IDs still match.
        const QString user = store::trimmed(store::toText(query.value(0)));
        if (user == QLatin1String("admin") && !withAdmin)
            continue;
        rows << QStringLiteral("%1 %2=%3").arg(user).arg(store::toInt(query.value(1))).arg(store::toText(query.value(2)));
    }
    // Sorted so that comparisons do not depend on the order the database returns rows in.
    rows.sort();
    return rows;
}

void setRoles(TempDatabase &temp, const QStringList &rows)
{
    for (const QString &row : rows) {
        // "bob 2=0" splits into bob, 2 and 0. "bob 3=null" puts a bare null into the SQL, so the
        // stored DocRole is a real SQL null.
        const QStringList f = row.split(QRegularExpression(QStringLiteral("[ =]")));
        temp.exec(QStringLiteral("insert into Roles (UserID, KindCode, DocRole) values ('%1', %2, %3)").arg(f[0], f[1], f[2]));
    }
}

// "10" becomes {true, false}, one entry per listed user in list order. Any character but '1' is
// false.
std::vector<bool> ticksOf(const QString &digits)
{
    std::vector<bool> ticks;
    for (const QChar c : digits)
        ticks.push_back(c == QLatin1Char('1'));
    return ticks;
}

// The rule over a workspace loaded as the administrator.
struct Fixture
{
    TempDatabase temp;
    // Declared after temp, so the workspace and the rights are built on an existing database.
    tree::Workspace ws{temp.db()};
    users::DocumentRights rights{ws};

    explicit Fixture(const QStringList &items = Items, const QStringList &before = {})
    {
        insertItems(temp, items);
        addUsers(temp);
        setRoles(temp, before);
        // Items, users and roles are inserted before the load, so the workspace reads them all.
        ws.load(QStringLiteral("admin"), true);
    }
    // Selects the node for a stored key and opens the rights on it. Opening already writes rows,
    // as cancelKeepsTheRowsOfTheOpening shows.
    void openOn(qint64 key)
    {
        ws.select(ws.nodeOf(key));
        QVERIFY(rights.open());
    }
    // One character per listed user, '1' where sees() is true, in list order. Bob and Carol give
    // for example "10".
    QString listed() const
    {
        QString ticks;
        for (int i = 0; i < rights.userCount(); ++i)
            ticks += rights.sees(i) ? QLatin1Char('1') : QLatin1Char('0');
        return ticks;
    }
};

// What a user's tree shows after their next start.
QString treeOf(TempDatabase &temp, const QString &user)
{
    // A fresh workspace on the same database, loaded for one user, gives what that user would see
    // at a new start. The shape is empty when they see nothing.
    tree::Workspace ws(temp.db());
    ws.load(user, false);
    return treeShape(ws.tree().root());
}

struct RecordedShows : tree::WorkspaceListener
{
    int shows = 0;
    // Counts current-item notices, so a test can prove that OK never moved the current item.
    void currentItemChanged() override { ++shows; }
};

}

class TestRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void okWritesClosedUpwards_data();
    void okWritesClosedUpwards();
    void administratorIsNeverListed();
    void usersOfOneNameAreTwoLines();
    void cancelKeepsTheRowsOfTheOpening();
    void ancestorsAreTheStoredParents_data();
    void ancestorsAreTheStoredParents();
    void failedOkStoresNothing();

    void windowShowsTheItem_data();
    void windowShowsTheItem();
    void okTouchesNeitherViewerNorSelection();
    void failedOkKeepsWindowAndEditLock();
    void roleWithoutSelectionDoesNothing();
    void grantsShowInEachUsersNextTree();
    void creatorStillSeesANewItem_data();
    void creatorStillSeesANewItem();
};

// The rights window on B of A(B(C(D),E)),F for bob and carol.
void TestRights::okWritesClosedUpwards_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<bool>("wholeBranch");
    QTest::addColumn<QStringList>("after");

    // Worked on B, key 2, with descendants C, D, E. On a new item, OK with nobody ticked writes 0
    // over the whole branch for both users, even without the box. Ticking both users grants B and
    // its ancestor A only.
    QTest::newRow("new item, OK unchanged: nobody sees it")
        << QStringList{} << "00" << "00" << false
        << QStringList{"bob 2=0", "bob 3=0", "bob 4=0", "bob 5=0", "carol 2=0", "carol 3=0", "carol 4=0", "carol 5=0"};
    QTest::newRow("new item, both ticked: item and ancestors for all")
        << QStringList{} << "00" << "11" << false
        << QStringList{"bob 1=1", "bob 2=1", "carol 1=1", "carol 2=1"};
    const QStringList bobSeesAll{"bob 1=1", "bob 2=1", "bob 3=1", "bob 4=1", "bob 5=1"};
    // Withdrawing always covers the whole branch, box or not. Granting covers the branch only with
    // the box, and always reaches every ancestor.
    QTest::newRow("unticked: the branch goes without the box")
        << bobSeesAll << "10" << "01" << false
        << QStringList{"bob 1=1", "bob 2=0", "bob 3=0", "bob 4=0", "bob 5=0", "carol 1=1", "carol 2=1"};
    QTest::newRow("unticked with the box: the branch goes")
        << bobSeesAll << "10" << "01" << true
        << QStringList{"bob 1=1", "bob 2=0", "bob 3=0", "bob 4=0", "bob 5=0",
                       "carol 1=1", "carol 2=1", "carol 3=1", "carol 4=1", "carol 5=1"};
    QTest::newRow("ticked with the box: ancestors and branch")
        << QStringList{"bob 2=0"} << "00" << "11" << true
        << QStringList{"bob 1=1", "bob 2=1", "bob 3=1", "bob 4=1", "bob 5=1",
                       "carol 1=1", "carol 2=1", "carol 3=1", "carol 4=1", "carol 5=1"};
    // bob's existing 3=0 is kept, and 4 and 5 get no row, since the box is off. carol had no rows,
    // so her withdrawal writes 0 rows for B and each descendant.
    QTest::newRow("ticked without the box: item and ancestors only")
        << QStringList{"bob 2=0", "bob 3=0"} << "00" << "10" << false
        << QStringList{"bob 1=1", "bob 2=1", "bob 3=0", "carol 2=0", "carol 3=0", "carol 4=0", "carol 5=0"};
    // A grant turns 0, null or a missing row into 1, but leaves 2 alone (bob 1 and 4). A
    // withdrawal turns 1 into 0 but leaves 2 and null alone (carol 3 and 4).
    QTest::newRow("grants never lower, withdrawals never raise")
        << QStringList{"bob 1=2", "bob 2=0", "bob 3=null", "bob 4=2", "carol 2=1", "carol 3=2", "carol 4=null", "carol 5=1"}
        << "01" << "10" << true
        << QStringList{"bob 1=2", "bob 2=1", "bob 3=1", "bob 4=2", "bob 5=1",
                       "carol 2=0", "carol 3=2", "carol 4=null", "carol 5=0"};
    // bob's 2 is listed as unticked, so only DocRole 1 counts as ticked at the opening. Ticked, it
    // becomes exactly 1. carol's null becomes 0.
    QTest::newRow("the item's own row follows its tick, whatever it read")
        << QStringList{"bob 2=2", "carol 2=null"} << "00" << "10" << false
        << QStringList{"bob 1=1", "bob 2=1", "carol 2=0", "carol 3=0", "carol 4=0", "carol 5=0"};
}

void TestRights::okWritesClosedUpwards()
{
    QFETCH(QStringList, before);
    QFETCH(QString, listed);
    QFETCH(QString, ticks);
    QFETCH(bool, wholeBranch);
    QFETCH(QStringList, after);
    Fixture f(Items, before);
    f.openOn(2);
    QCOMPARE(f.listed(), listed);
    // save is expected to throw nothing here; the rows are then compared without the
    // administrator's.
    CHECK_NO_THROW(f.rights.save(ticksOf(ticks), wholeBranch));
    QCOMPARE(roles(f.temp.db()), after);
}

// Listed never; given a row for the item at the opening, which the window never changes.
void TestRights::administratorIsNeverListed()
{
    // Run once with no admin row and once with a stored grant for B.
    for (const QString &stored : {QString(), QStringLiteral("admin 2=1")}) {
        Fixture f(Items, stored.isEmpty() ? QStringList{} : QStringList{stored});
        f.openOn(2);
        QCOMPARE(f.rights.userCount(), 2);
        QCOMPARE(f.rights.userName(0), QStringLiteral("Bob"));
        QCOMPARE(f.rights.userName(1), QStringLiteral("Carol"));
        // Without a stored row, opening writes "admin 2=0". With one, the stored row is left as it
        // was.
        const QString admin = stored.isEmpty() ? QStringLiteral("admin 2=0") : stored;
        QVERIFY(roles(f.temp.db(), true).contains(admin));
        // Unticking both users with the box on changes nothing for admin.
        f.rights.save({false, false}, true);
        QCOMPARE(roles(f.temp.db(), true).filter(QStringLiteral("admin")), QStringList{admin});
    }
}

void TestRights::usersOfOneNameAreTwoLines()
{
    Fixture f;
    // A second user whose stored name equals bob's after trimming.
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob2', '013', 'Bob', null)"));
    f.openOn(1);
    QStringList names;
    for (int i = 0; i < f.rights.userCount(); ++i)
        names << f.rights.userName(i);
    QCOMPARE(names, (QStringList{"Bob", "Bob", "Carol"}));
    // The two Bob lines stay distinct by UserId; the second is bob2.
    QCOMPARE(store::toText(f.rights.listed().valueAt(1, users::DocumentRights::UserId)), QStringLiteral("bob2"));
}

// The rows made at the opening are committed at once: another connection sees them. They
// grant nothing: looking at an item and cancelling leaves everybody's tree as it was.
void TestRights::cancelKeepsTheRowsOfTheOpening()
{
    // carol already sees A but has no row for B.
    Fixture f(Items, {"bob 2=0", "carol 1=1"});
    f.openOn(2);
    QCOMPARE(f.listed(), QStringLiteral("00"));
    // A separate connection sees the rows written at the opening, so they were committed. Opening
    // adds a 0 row for B for admin and for carol; bob's existing 0 row is kept.
    store::Database other;
    other.open(f.temp.path());
    QCOMPARE(roles(other, true), (QStringList{"admin 2=0", "bob 2=0", "carol 1=1", "carol 2=0"}));
    // carol's tree is still just A: the opening rows granted nothing.
    QCOMPARE(treeOf(f.temp, QStringLiteral("carol")), QStringLiteral("A"));
}

// Granting walks the parents as stored: past a parent key the tree could not match, around
// a loop once, and up to a parent that is gone.
void TestRights::ancestorsAreTheStoredParents_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<qint64>("item");
    QTest::addColumn<QStringList>("after");
    // Parent "010" still leads to item 10 and grants it. The loop 20 and 21 is walked once. A
    // missing parent 99 ends the walk after 30.
    QTest::newRow("parent key written with a leading zero")
        << QStringList{"10|0|1|0|P", "11|010|2|0|Q"} << qint64(11) << QStringList{"bob 10=1", "bob 11=1"};
    QTest::newRow("a loop of parents")
        << QStringList{"20|21|1|0|L", "21|20|1|1|M", "22|21|2|0|N"} << qint64(22)
        << QStringList{"bob 20=1", "bob 21=1", "bob 22=1"};
    QTest::newRow("a parent that is gone")
        << QStringList{"30|99|1|0|M", "31|30|2|0|N"} << qint64(31) << QStringList{"bob 30=1", "bob 31=1"};
}

void TestRights::ancestorsAreTheStoredParents()
{
    QFETCH(QStringList, items);
    QFETCH(qint64, item);
    QFETCH(QStringList, after);
    Fixture f(items);
    f.openOn(item);
    // bob ticked, carol not, box off, so only bob's ancestors and item are checked.
    CHECK_NO_THROW(f.rights.save({true, false}, false));
    QCOMPARE(roles(f.temp.db()).filter(QStringLiteral("bob")), after);
}

// Another workstation holds one of bob's rows: nothing of the OK is stored, for anybody;
// once it lets go, the same OK goes through.
void TestRights::failedOkStoresNothing()
{
    Fixture f(Items, {"bob 1=1", "bob 2=1", "bob 4=1"});
    f.openOn(2);
    const QStringList before = roles(f.temp.db(), true);
    // Another connection holds bob's row for D, key 4. Withdrawing bob over B's branch must touch
    // that row.
    HeldRows held(f.temp.path(), QStringLiteral("update Roles set DocRole=1 where UserID='bob' and KindCode=4"));

    // The save throws, and not one row changes for anybody, admin included.
    QVERIFY_THROWS_EXCEPTION(std::exception, f.rights.save({false, true}, true));
    QCOMPARE(roles(f.temp.db(), true), before);
    // The holder must still be holding the row when it is released, so the failure above really
    // came from its lock.
    QVERIFY(!held.ranOut());
    held.release();
    f.temp.db().commitRetaining();
    {
        store::Database other;
        other.open(f.temp.path());
        // A fresh connection confirms that nothing of the failed save was committed.
        QCOMPARE(roles(other, true), before);
    }
    // The same save after release works: bob's missing rows 3 and 5 are written as 0, and carol
    // gets 1 from A down through the whole branch.
    CHECK_NO_THROW(f.rights.save({false, true}, true));
    QCOMPARE(roles(f.temp.db()),
             (QStringList{"bob 1=1", "bob 2=0", "bob 3=0", "bob 4=0", "bob 5=0",
                          "carol 1=1", "carol 2=1", "carol 3=1", "carol 4=1", "carol 5=1"}));
}

void TestRights::windowShowsTheItem_data()
{
    QTest::addColumn<qint64>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("box");
    QTest::newRow("with children") << qint64(2) << "B" << true;
    QTest::newRow("without") << qint64(4) << "D" << false;
}

void TestRights::windowShowsTheItem()
{
    QFETCH(qint64, item);
    QFETCH(QString, title);
    QFETCH(bool, box);
    WindowFixture f;
    insertItems(f.temp, Items);
    addUsers(f.temp);
    // Gives bob a grant and carol a 0 row for the item, so the list shows bob ticked and carol
    // not.
    setRoles(f.temp, {"bob " + QString::number(item) + "=1", "carol " + QString::number(item) + "=0"});
    f.show();
    f.select(item);
    TFrmPower window(f.window->workspace());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("文档权限"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label1"))->text(), title);
    auto *branch = window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
    QCOMPARE(branch->text(), QStringLiteral("包含子目录"));
    // The "whole branch" box is visible only when the item has children (B has, D has none), and
    // it always starts unchecked.
    QCOMPARE(branch->isVisible(), box);
    QVERIFY(!branch->isChecked());
    auto *list = window.findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Bob"));
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    QCOMPARE(list->item(1)->text(), QStringLiteral("Carol"));
    QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("SpeedButton2"))->text(), QStringLiteral("确定"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("SpeedButton1"))->text(), QStringLiteral("取消"));
}

// OK reloads no viewer and leaves the selection and the current item where they were.
void TestRights::okTouchesNeitherViewerNorSelection()
{
    WindowFixture f;
    insertItems(f.temp, Items);
    addUsers(f.temp);
    f.show();
    f.select(2);
    tree::Workspace &ws = f.window->workspace();
    RecordedShows recorded;
    ws.addListener(&recorded);
    // Runs on the rights window once it is modal: ticks both users, sets the box and presses OK.
    whenModal([](QWidget *modal) {
        auto *list = modal->findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
        list->item(0)->setCheckState(Qt::Checked);
        list->item(1)->setCheckState(Qt::Checked);
        modal->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        modal->findChild<QPushButton *>(QStringLiteral("SpeedButton2"))->click();
    });
    f.run(f.actions().ActRole);
    ws.removeListener(&recorded);
    QVERIFY(f.prompts.messages().isEmpty());
    // No current-item notice was sent, and the selection and current key are unchanged.
    QCOMPARE(recorded.shows, 0);
    QCOMPARE(ws.selected(), f.node(2));
    QCOMPARE(ws.currentKey(), qint64(2));
    QVERIFY(ws.viewerRefresh());
    // Ten rows: both users over A, B and its whole branch; the administrator's rows are not
    // counted.
    QCOMPARE(roles(f.temp.db()).size(), 10);
}

// A failed OK: the error box with the database's text, the window still open, nothing
// stored, and the item being edited in the main window still locked against others.
void TestRights::failedOkKeepsWindowAndEditLock()
{
    WindowFixture f;
    insertItems(f.temp, Items);
    addUsers(f.temp);
    setRoles(f.temp, {"bob 3=1"});
    f.show();
    f.select(2);
    // Puts B into edit in the main window, which holds a lock on its Document row.
    f.run(f.actions().ActEdit);
    HeldRows held(f.temp.path(), QStringLiteral("update Roles set DocRole=1 where UserID='bob' and KindCode=3"));

    bool stayedOpen = false;
    whenModal([&](QWidget *modal) {
        // Unticking bob means withdrawing from C, whose Roles row the other connection holds.
        modal->findChild<QListWidget *>(QStringLiteral("CheckListBox1"))->item(0)->setCheckState(Qt::Unchecked);
        // A real click: its error reaches the error box as a user's would.
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
        // Read right after the failed OK: the window is still showing.
        stayedOpen = modal->isVisible();
        modal->findChild<QPushButton *>(QStringLiteral("SpeedButton1"))->click();
    });
    f.run(f.actions().ActRole);
    QVERIFY(stayedOpen);
    QCOMPARE(f.prompts.messages().size(), 1);
    // The error text comes from the database and mentions the lock; it is printed if the check
    // fails.
    QVERIFY2(f.prompts.messages().first().contains(QStringLiteral("lock")), qPrintable(f.prompts.messages().first()));
    QVERIFY(f.window->workspace().viewerRefresh());
    // The main window's item dataset is still in Edit, so the failed rights save did not end the
    // edit.
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);

    QVERIFY(!held.ranOut());
    held.release();
    store::Database other;
    other.open(f.temp.path());
    // Only the rows from the opening plus bob's original grant exist; nothing of the failed OK was
    // stored.
    QCOMPARE(roles(other), (QStringList{"bob 2=0", "bob 3=1", "carol 2=0"}));
    store::Query edit(other);
    edit.setSql(QStringLiteral("select * from Document where KindCode=2 with lock"));
    // Asking for B's Document row with a lock from another connection fails, because the main
    // window still holds its edit lock.
    QVERIFY_THROWS_EXCEPTION(std::exception, {
        edit.open();
        edit.next();
    });
}

void TestRights::roleWithoutSelectionDoesNothing()
{
    WindowFixture f;
    f.show();
    QVERIFY(!f.window->workspace().selected());
    bool opened = false;
    // If a modal window opens, the zero-delay timer fires inside its event loop, flags it and
    // closes it. If none opens, the processEvents below runs the timer with nothing to find.
    QTimer::singleShot(0, [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    f.run(f.actions().ActRole);
    QApplication::processEvents();
    QVERIFY(!opened);
    QVERIFY(f.prompts.shown.isEmpty());
    // Not even the administrator's row is written.
    QCOMPARE(roles(f.temp.db(), true), QStringList{});
}

// The administrator unticks bob and ticks carol with the box on B; at their next start
// bob no longer sees the branch, carol sees it and every ancestor.
void TestRights::grantsShowInEachUsersNextTree()
{
    WindowFixture f;
    insertItems(f.temp, Items);
    addUsers(f.temp);
    setRoles(f.temp, {"bob 1=1", "bob 2=1", "bob 3=1", "bob 5=1", "bob 6=1", "carol 2=0"});
    // bob has no row for D, so D is missing from his tree.
    QCOMPARE(treeOf(f.temp, QStringLiteral("bob")), QStringLiteral("A(B(C,E)),F"));
    QCOMPARE(treeOf(f.temp, QStringLiteral("carol")), QString());
    f.show();
    f.select(2);
    whenModal([](QWidget *modal) {
        auto *list = modal->findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Checked);
        modal->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
        modal->findChild<QPushButton *>(QStringLiteral("SpeedButton2"))->click();
    });
    f.run(f.actions().ActRole);
    QVERIFY(f.prompts.messages().isEmpty());
    // Destroys the main window before the fresh loads read each user's tree.
    f.window.reset();
    // bob keeps only A and F. The withdrawal took B and its branch, but it does not take
    // ancestors.
    QCOMPARE(treeOf(f.temp, QStringLiteral("bob")), QStringLiteral("A,F"));
    QCOMPARE(treeOf(f.temp, QStringLiteral("carol")), QStringLiteral("A(B(C(D),E))"));
}

// A user with the add right adds an item; after a new start it is still in their tree.
void TestRights::creatorStillSeesANewItem_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("shape");
    QTest::newRow("增加项目") << "ActAdd" << "A(B),New Item";
    QTest::newRow("增加子项目") << "ActAdd2" << "A(B,New Item)";
    QTest::newRow("上插项目") << "ActUpInsert" << "A(New Item,B)";
    QTest::newRow("下插项目") << "ActDownInsert" << "A(B,New Item)";
}

void TestRights::creatorStillSeesANewItem()
{
    QFETCH(QString, action);
    QFETCH(QString, shape);
    WindowFixture f;
    insertItems(f.temp, {"1|0|1|0|A", "2|1|2|0|B"});
    addUsers(f.temp);
    // According to the comment above, this row gives bob the add right.
    f.temp.exec(QStringLiteral("insert into SaleGroup values ('增加文档', 'bob')"));
    setRoles(f.temp, {"bob 1=1", "bob 2=1"});
    // With the generator at 100, the new item's key is 101, which the roles check below filters
    // on.
    f.temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
    // Logs bob in instead of the administrator, so the new item is added by him.
    f.user = users::CurrentUser{QStringLiteral("bob"), QStringLiteral("Bob"), true};
    f.show();
    // The two add actions act from A; the two insert actions act beside B.
    f.select(action.startsWith(QLatin1String("ActAdd")) ? 1 : 2);
    f.run(f.window->findChild<QAction *>(action));
    QVERIFY(f.prompts.messages().isEmpty());
    f.window.reset();
    QCOMPARE(treeOf(f.temp, QStringLiteral("bob")), shape);
    // The new item gives its creator exactly one row, with DocRole 1.
    QCOMPARE(roles(f.temp.db()).filter(QStringLiteral("101")), QStringList{"bob 101=1"});
}

HUIJIAN_TEST_MAIN(TestRights)
#include "tst_rights.moc"
