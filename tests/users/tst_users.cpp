// Users and their function rights, and the password change: the rules on a real
// database, and the two windows driven as a user would.

#include "heldrows.h"
#include "modalanswer.h"
#include "scriptedprompts.h"
#include "storedvalues.h"
#include "store/query.h"
#include "store/rightnames.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"
#include "ui/tfrmchangepass.h"
#include "ui/tfrmmain.h"
#include "ui/tfrmuser.h"
#include "users/currentuser.h"
#include "users/fielderror.h"
#include "users/login.h"
#include "users/passwordchange.h"
#include "users/useraccounts.h"
#include "windowfixture.h"

#include <QAction>
#include <QClipboard>
#include <QToolTip>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

using users::RightTicks;
using State = store::CachedDataSet::State;

namespace {

// Each test builds its own Fixture, so every test starts from a fresh temporary database. That
// database already holds the admin user and its three rights rows; the constructor adds bob, with
// password 'pw', the add and export rights and one Roles row. In total that makes 2 users and 5
// SaleGroup rows, the counts the refusal tests check against.
struct Fixture
{
    // Declared before accounts, because members are built in declaration order and accounts needs
    // temp.db() to exist.
    TempDatabase temp;
    users::UserAccounts accounts{temp.db()};

    Fixture()
    {
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', 'pw')"));
        temp.exec(QStringLiteral("insert into SaleGroup values ('增加文档', 'bob')"));
        temp.exec(QStringLiteral("insert into SaleGroup values ('导出文档', 'bob')"));
        temp.exec(QStringLiteral("insert into Roles values ('bob', 7, 1)"));
        // Opened only after the inserts, so bob is in the cached rows from the start.
        accounts.open();
    }
    // Compares the trimmed text of each row's UserId with id. Every match moves the cursor, so
    // with duplicates the last one wins; with no match the current row stays where it was.
    void goTo(const QString &id)
    {
        store::CachedDataSet &users = accounts.users();
        for (int i = 0; i < users.rowCount(); ++i) {
            if (store::trimmed(store::toText(users.valueAt(i, users::UserAccounts::UserId))) == id)
                users.moveTo(i);
        }
    }
    // Sorted as texts, whatever order the database keeps.
    QStringList rightsOf(const QString &id)
    {
        // The ID is pasted into the SQL unquoted, which works here because no test ID contains a
        // quote.
        QStringList names = rows(QStringLiteral("select GroupID from SaleGroup where UserID='%1'").arg(id));
        names.sort();
        return names;
    }
    // Reads only the first column of each result row, trimmed, so a count comes back as a
    // one-element list such as {"2"}.
    QStringList rows(const QString &sql)
    {
        store::Query query(temp.db());
        query.setSql(sql);
        query.open();
        QStringList values;
        while (query.next())
            values << store::trimmed(store::toText(query.value(0)));
        return values;
    }
    // Fills only UserId and UserName on the new record; save() then does the checks and writes the
    // rights. Any refusal comes out of save() as an exception.
    void addUser(const QString &id, const QString &name, const RightTicks &ticks)
    {
        accounts.add();
        accounts.users().setValue(users::UserAccounts::UserId, id);
        accounts.users().setValue(users::UserAccounts::UserName, name);
        accounts.save(ticks);
    }
    // A fresh Login and CurrentUser on every call, so earlier checks cannot affect the outcome.
    users::Login::Outcome logIn(const QString &id, const QString &password)
    {
        users::Login login(temp.db());
        users::CurrentUser user;
        return login.check(id, password, user);
    }
};

// Takes its argument by value, so the caller's list is left as written.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Gives the text of an AppError thrown by work, or an empty string if work finishes. The data
// tables use "" to mean no refusal is expected. Any other exception type is not caught here.
QString fieldErrorText(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AppError &error) {
        return error.text();
    }
    return {};
}

}

// QtTest runs each private slot as a test. A slot ending in _data fills a table, and the slot with
// the same name minus _data runs once per row, reading it through QFETCH.
class TestUsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void administratorIsExactlyAdmin_data();
    void administratorIsExactlyAdmin();
    void newUserLogsInWithoutPassword();
    void ticksAreReplacedExactly_data();
    void ticksAreReplacedExactly();
    void idsAreStoredTrimmed();
    void refusedUsersChangeNothing_data();
    void refusedUsersChangeNothing();
    void refusedRowLeavesEveryRightAsItWas();
    void deletingKeepsRightsAndGrants();
    void failedDeleteSaysSo();

    void passwordChange_data();
    void passwordChange();
    void passwordIsDurableAtOnce();
    void passwordOfADeletedUserIsNotChanged();

    void userWindow();
    void pastedIdKeepsWhatFits();
    void userWindowRefusals_data();
    void userWindowRefusals();
    void resetPasswordEmptiesIt();
    void changePasswordWindow();
    void passwordThatCannotBeStoredIsNotTyped();
    void adminAddsAUserWhoLogsInAndChangesThePassword();
};

// Nothing but the exact stored ID marks the administrator: not another letter case, not
// blanks around it.
void TestUsers::administratorIsExactlyAdmin_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("administrator");
    QTest::newRow("admin") << "admin" << true;
    QTest::newRow("capital") << "Admin" << false;
    QTest::newRow("leading blank") << " admin" << false;
    QTest::newRow("trailing blank") << "admin " << false;
    QTest::newRow("empty") << "" << false;
}

void TestUsers::administratorIsExactlyAdmin()
{
    QFETCH(QString, id);
    QFETCH(bool, administrator);
    QCOMPARE(users::isAdministrator(id), administrator);
    // The free function and CurrentUser must give the same answer for every row, so neither may
    // trim or fold case.
    QCOMPARE((users::CurrentUser{id, QStringLiteral("x"), true}.isAdministrator()), administrator);
}

void TestUsers::newUserLogsInWithoutPassword()
{
    Fixture f;
    f.accounts.add();
    // A freshly added record starts with no right ticked, in the order add, delete, export.
    QCOMPARE(f.accounts.rightsOfCurrent(), (RightTicks{false, false, false}));
    // PositionId is already "013" on the new record before anything is set by the test.
    QCOMPARE(store::toText(f.accounts.users().value(users::UserAccounts::PositionId)), QStringLiteral("013"));
    f.accounts.users().setValue(users::UserAccounts::UserId, QStringLiteral("carol"));
    f.accounts.users().setValue(users::UserAccounts::UserName, QStringLiteral("Carol"));
    f.accounts.save({true, false, false});
    // coalesce turns a SQL null into the text 'null', which is how the test proves no password was
    // written at all, rather than an empty one.
    QCOMPARE(f.rows(QStringLiteral("select coalesce(UserPWD, 'null') from MSysUsers where UserID='carol'")),
             QStringList{"null"});
    QCOMPARE(f.rightsOf(QStringLiteral("carol")), QStringList{store::rights::add()});
    // A null stored password and an empty typed one must match for login to succeed.
    QCOMPARE(f.logIn(QStringLiteral("carol"), QString()), users::Login::Outcome::LoggedIn);
}

void TestUsers::ticksAreReplacedExactly_data()
{
    QTest::addColumn<RightTicks>("ticks");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("delete only") << RightTicks{false, true, false} << QStringList{store::rights::remove()};
    QTest::newRow("all three") << RightTicks{true, true, true}
                               << QStringList{store::rights::add(), store::rights::exportFiles(), store::rights::remove()};
    QTest::newRow("nothing ticked, no rows") << RightTicks{false, false, false} << QStringList{};
}

void TestUsers::ticksAreReplacedExactly()
{
    QFETCH(RightTicks, ticks);
    QFETCH(QStringList, rows);
    Fixture f;
    f.goTo(QStringLiteral("bob"));
    // Bob starts with add and export, that is {true, false, true}, which every row then replaces.
    QCOMPARE(f.accounts.rightsOfCurrent(), (RightTicks{true, false, true}));
    // save() works on the record being edited, so the row is put into Edit first.
    f.accounts.users().edit();
    f.accounts.save(ticks);
    // rightsOf sorts its result, so the expected rows are sorted the same way before comparing.
    // For example, "all three" is listed as add, export, delete.
    QCOMPARE(f.rightsOf(QStringLiteral("bob")), sorted(rows));
    QCOMPARE(f.accounts.rightsOfCurrent(), ticks);
}

// An ID is stored without surrounding blanks; a name of blanks is a name.
void TestUsers::idsAreStoredTrimmed()
{
    Fixture f;
    f.addUser(QStringLiteral(" carol "), QStringLiteral(" "), {false, false, true});
    // The brackets make blanks visible: " carol " must come back as [carol]. The lookup by
    // UserName=' ' shows the one-blank name was kept as it was.
    QCOMPARE(f.rows(QStringLiteral("select '[' || UserID || ']' from MSysUsers where UserName=' '")), QStringList{"[carol]"});
    QCOMPARE(f.rightsOf(QStringLiteral("carol")), QStringList{store::rights::exportFiles()});
    QCOMPARE(f.accounts.users().state(), State::Browse);
}

// Refused before anything is written: the empty ID and name, an ID another user has, a
// character the database cannot hold.
void TestUsers::refusedUsersChangeNothing_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty ID") << "" << "Name" << "用户编号不能为空";
    QTest::newRow("empty name") << "dave" << "" << "用户姓名不能为空";
    QTest::newRow("ID taken") << "bob" << "Other Bob" << "用户编号已存在";
    QTest::newRow("ID of blanks") << "   " << "Name" << "用户编号不能为空";
    // IDs are trimmed before the duplicate check, so " admin" collides with admin and "bob  " with
    // bob.
    QTest::newRow("admin with a blank before") << " admin" << "Not admin" << "用户编号已存在";
    QTest::newRow("taken ID with blanks after") << "bob  " << "Other Bob" << "用户编号已存在";
    QTest::newRow("character outside GB 2312") << "한" << "Han" << "";
}

void TestUsers::refusedUsersChangeNothing()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, message);
    Fixture f;
    const QString text = fieldErrorText([&] { f.addUser(id, name, {false, true, false}); });
    // For the character the database cannot hold, the message is checked only for the quoted
    // character and the column name USERID, not word for word.
    if (message.isEmpty())
        QVERIFY2(text.contains(QStringLiteral("“한”")) && text.contains(QStringLiteral("USERID")), qPrintable(text));
    else
        QCOMPARE(text, message);
    // The record stays in Insert, so the user can correct the field and save again.
    QCOMPARE(f.accounts.users().state(), State::Insert);
    QCOMPARE(f.rows(QStringLiteral("select count(*) from MSysUsers")), QStringList{"2"});
    QCOMPARE(f.rightsOf(QStringLiteral("bob")), sorted({store::rights::add(), store::rights::exportFiles()}));
    // Five rows means admin's three plus bob's two: the refused save added or removed no right of
    // anyone.
    QCOMPARE(f.rows(QStringLiteral("select count(*) from SaleGroup")), QStringList{"5"});
}

// The database refuses the user row (another connection holds it): no right of any
// user has changed, and the record is still being edited.
void TestUsers::refusedRowLeavesEveryRightAsItWas()
{
    Fixture f;
    HeldRows held(f.temp.path(), QStringLiteral("update MSysUsers set UserName='held' where UserID='bob'"));
    f.goTo(QStringLiteral("bob"));
    f.accounts.users().edit();
    f.accounts.users().setValue(users::UserAccounts::UserName, QStringLiteral("Robert"));
    // HeldRows has another connection update bob's row and keep it, so the write of the user row
    // fails while the hold lasts.
    QVERIFY_THROWS_EXCEPTION(AppError, f.accounts.save({false, false, false}));
    // After the failure the record is still in Edit with "Robert" typed, and bob's two rights are
    // untouched.
    QCOMPARE(f.accounts.users().state(), State::Edit);
    QCOMPARE(f.rightsOf(QStringLiteral("bob")), sorted({store::rights::add(), store::rights::exportFiles()}));
    QVERIFY(!held.ranOut());
    held.release();
    // The very same save succeeds once the hold is released, and with nothing ticked it removes
    // both of bob's rights.
    f.accounts.save({false, false, false});
    QCOMPARE(f.rightsOf(QStringLiteral("bob")), QStringList{});
}

void TestUsers::deletingKeepsRightsAndGrants()
{
    Fixture f;
    f.goTo(QStringLiteral("admin"));
    QVERIFY(f.accounts.isAdministratorRecord());
    f.goTo(QStringLiteral("bob"));
    QVERIFY(!f.accounts.isAdministratorRecord());
    // removeCurrent deletes only the MSysUsers row. The next checks show that bob's two SaleGroup
    // rows and his Roles row are left in place.
    f.accounts.removeCurrent();
    QCOMPARE(f.rows(QStringLiteral("select count(*) from MSysUsers where UserID='bob'")), QStringList{"0"});
    QCOMPARE(f.rightsOf(QStringLiteral("bob")).size(), 2);
    QCOMPARE(f.rows(QStringLiteral("select count(*) from Roles where UserID='bob'")), QStringList{"1"});
}

void TestUsers::failedDeleteSaysSo()
{
    Fixture f;
    HeldRows held(f.temp.path(), QStringLiteral("update MSysUsers set UserName='held' where UserID='bob'"));
    f.goTo(QStringLiteral("bob"));
    QCOMPARE(fieldErrorText([&] { f.accounts.removeCurrent(); }), QStringLiteral("数据处理失败！"));
    // Both cached rows remain after the failed delete, so the grid still shows bob.
    QCOMPARE(f.accounts.users().rowCount(), 2);
    QVERIFY(!held.ranOut());
}

void TestUsers::passwordChange_data()
{
    // The word null is written into the column as a SQL null, not as text.
    QTest::addColumn<QString>("stored"); // "null" for none
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("result"); // the stored password afterwards, between brackets

    QTest::newRow("no password yet") << "null" << "" << "abc" << "abc" << "" << "[abc]";
    // The stored password's surrounding blanks are ignored in the comparison, but the typed old
    // password is compared as typed, so "pw " is refused against "pw".
    QTest::newRow("stored one with blanks, typed without") << " pw " << "pw" << "new" << "new" << "" << "[new]";
    QTest::newRow("old with blanks refused") << "pw" << "pw " << "new" << "new" << "原密码错误！" << "[pw]";
    QTest::newRow("case counts") << "pw" << "PW" << "new" << "new" << "原密码错误！" << "[pw]";
    QTest::newRow("confirmation differs") << "pw" << "pw" << "new" << "nex" << "密码确认错误！" << "[pw]";
    // The old password is checked before the confirmation: when both are wrong, only the
    // old-password message appears.
    QTest::newRow("old checked first") << "pw" << "x" << "new" << "nex" << "原密码错误！" << "[pw]";
    // An empty new password is accepted, and the column afterwards reads [] through the bracket
    // query.
    QTest::newRow("empty new password") << "pw" << "pw" << "" << "" << "" << "[]";
    QTest::newRow("blanks kept") << "pw" << "pw" << " a b " << " a b " << "" << "[ a b ]";
    // Said without echoing the password or naming the column.
    QTest::newRow("too long") << "pw" << "pw" << "档案管理系统" << "档案管理系统"
                              << "新密码太长：最多 10 个字节（一个汉字占两个字节）。" << "[pw]";
    // Five Chinese characters at two bytes each make exactly 10 bytes, the most the column holds.
    // Six make 12, which is refused in the row above.
    QTest::newRow("as long as it may be") << "pw" << "pw" << "档案管理系" << "档案管理系" << "" << "[档案管理系]";
}

void TestUsers::passwordChange()
{
    QFETCH(QString, stored);
    QFETCH(QString, old);
    QFETCH(QString, typed);
    QFETCH(QString, confirmation);
    QFETCH(QString, refusal);
    QFETCH(QString, result);
    TempDatabase temp;
    // The stored text is pasted into the SQL, so blanks around " pw " reach the column unchanged.
    temp.exec(stored == QLatin1String("null") ? QStringLiteral("insert into MSysUsers values ('bob', '013', 'B', null)")
                                              : QStringLiteral("insert into MSysUsers values ('bob', '013', 'B', '%1')").arg(stored));
    users::PasswordChange change(temp.db(), QStringLiteral("bob"));
    QCOMPARE(fieldErrorText([&] { change.change(old, typed, confirmation); }), refusal);
    store::Query query(temp.db());
    // The brackets show leading and trailing blanks in the stored password, as in [ a b ].
    query.setSql(QStringLiteral("select '[' || UserPWD || ']' from MSysUsers where UserID='bob'"));
    query.open();
    QVERIFY(query.next());
    QCOMPARE(store::toText(query.value(0)), result);
}

// The new password is committed before the user is told it changed: another connection
// (as the next start of the program) sees it at once.
void TestUsers::passwordIsDurableAtOnce()
{
    TempDatabase temp;
    users::PasswordChange change(temp.db(), QStringLiteral("admin"));
    change.change(QStringLiteral("402715"), QStringLiteral("neu"), QStringLiteral("neu"));
    // A second connection of its own sees the new password, so the change must be committed, not
    // merely written inside an open transaction.
    store::Database next;
    next.open(temp.path());
    store::Query query(next);
    query.setSql(QStringLiteral("select UserPWD from MSysUsers where UserID='admin'"));
    query.open();
    QVERIFY(query.next());
    QCOMPARE(query.asText(QStringLiteral("USERPWD")), QStringLiteral("neu"));
}

// Another workstation deleted the user meanwhile: the change is refused, never reported
// as done.
void TestUsers::passwordOfADeletedUserIsNotChanged()
{
    TempDatabase temp;
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'B', null)"));
    users::PasswordChange change(temp.db(), QStringLiteral("bob"));
    // The row is deleted through another connection after PasswordChange was built for bob, so the
    // change finds no row to update. The old password is passed empty because bob's was null.
    changeElsewhere(temp.path(), QStringLiteral("delete from MSysUsers where UserID='bob'"));
    QCOMPARE(fieldErrorText([&] { change.change(QString(), QStringLiteral("new"), QStringLiteral("new")); }),
             QStringLiteral("该用户已被删除，密码没有修改。"));
}

void TestUsers::userWindow()
{
    TempDatabase temp;
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    temp.exec(QStringLiteral("insert into SaleGroup values ('删除文档', 'bob')"));
    ScriptedPrompts prompts;
    TFrmUser window(temp.db(), prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("用户管理"));
    QStringList tools;
    for (QAction *action : window.findChild<QToolBar *>(QStringLiteral("ActionToolBar1"))->actions())
        tools << (action->isSeparator() ? QStringLiteral("|") : action->text());
    // Separators are listed as "|", so the test checks both the action texts and where the groups
    // split.
    QCOMPARE(tools, (QStringList{"增加", "删除", "修改", "重设密码", "|", "保存", "取消", "|", "退出"}));
    QCOMPARE(window.findChild<QToolBar *>(QStringLiteral("ActionToolBar1"))->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    auto *grid = window.findChild<QTableView *>(QStringLiteral("DBGridEh1"));
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("用户编号"));
    QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("用户姓名"));
    // These column widths and the row height are fixed values of the window's layout, which the
    // test pins exactly.
    QCOMPARE(grid->columnWidth(0), 127);
    QCOMPARE(grid->columnWidth(1), 131);
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 20);
    auto *label = window.findChild<QLabel *>(QStringLiteral("Label4"));
    QCOMPARE(label->text(), QStringLiteral("新增用户黙认为空"));
    auto *id = window.findChild<QLineEdit *>(QStringLiteral("DBEdit1"));
    auto *name = window.findChild<QLineEdit *>(QStringLiteral("DBEdit2"));
    auto *ticks = window.findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
    auto ticked = [ticks] {
        QStringList names;
        for (int i = 0; i < ticks->count(); ++i) {
            if (ticks->item(i)->checkState() == Qt::Checked)
                names << ticks->item(i)->text();
        }
        return names;
    };

    // Browsing: the first user shown, its ticks; the ID box closed.
    QCOMPARE(id->text(), QStringLiteral("admin"));
    QCOMPARE(ticked(), (QStringList{"增加文档", "删除文档", "导出文档"}));
    QVERIFY(!id->isEnabled());
    QVERIFY(window.ActAdd->isEnabled() && window.ActDel->isEnabled() && window.ActEdit->isEnabled());
    QVERIFY(!window.ActPost->isEnabled() && !window.ActCancel->isEnabled());
    // Moving the grid to row 1 (bob) must reload the name box and the ticks from that row.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QCOMPARE(name->text(), QStringLiteral("Bob"));
    QCOMPARE(ticked(), QStringList{"删除文档"});

    // Adding: no ticks, the ID box open and focused, Enter goes on to the name; the grid holds still.
    window.ActAdd->trigger();
    QVERIFY(id->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(id));
    QCOMPARE(ticked(), QStringList{});
    QVERIFY(!grid->isEnabled());
    QVERIFY(window.ActPost->isEnabled() && !window.ActAdd->isEnabled());
    QTest::keyClicks(id, QStringLiteral("carol"));
    QTest::keyClick(id, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(name));
    QTest::keyClicks(name, QStringLiteral("Carol"));
    // Item 2 is the export right; the list runs add, delete, export as in RightTicks.
    ticks->item(2)->setCheckState(Qt::Checked);
    window.ActPost->trigger();
    // No prompt at all means the save went through without a refusal.
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(grid->isEnabled());
    // Three rows: admin, bob and the new carol.
    QCOMPARE(grid->model()->rowCount(), 3);

    // Editing an existing user never opens its ID.
    window.ActEdit->trigger();
    QVERIFY(!id->isEnabled());
    // Resetting a password is not offered while a record is being edited.
    QVERIFY(!window.ActResetPassword->isEnabled());
    window.ActCancel->trigger();
}

// A user who forgot the password: the administrator empties it, after asking; the user
// then logs in with an empty password, as a new user does.
void TestUsers::resetPasswordEmptiesIt()
{
    TempDatabase temp;
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', '密码很长')"));
    ScriptedPrompts prompts;
    TFrmUser window(temp.db(), prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *grid = window.findChild<QTableView *>(QStringLiteral("DBGridEh1"));
    grid->setCurrentIndex(grid->model()->index(1, 0));
    users::Login login(temp.db());
    users::CurrentUser who;

    window.ActResetPassword->trigger();
    // The first confirmation is not answered yes, so the password stays; the empty-password login
    // is still refused.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].text, QStringLiteral("确认将用户“Bob”的密码重设为空吗？"));
    QCOMPARE(login.check(QStringLiteral("bob"), QString(), who), users::Login::Outcome::Refused);

    prompts.answerConfirm(true);
    window.ActResetPassword->trigger();
    // Three prompts: the first declined confirmation, the second confirmation, and at index 2 the
    // report that the password was reset.
    QCOMPARE(prompts.shown.size(), 3);
    QVERIFY(prompts.shown[2].text.startsWith(QStringLiteral("密码已重设为空")));
    // A separate connection proves the reset was committed. Afterwards an empty password logs in
    // and the old one no longer does.
    store::Database other;
    other.open(temp.path());
    users::Login elsewhere(other);
    QCOMPARE(elsewhere.check(QStringLiteral("bob"), QString(), who), users::Login::Outcome::LoggedIn);
    QCOMPARE(elsewhere.check(QStringLiteral("bob"), QStringLiteral("密码很长"), who), users::Login::Outcome::Refused);
}

// The user window over a database of its own, shown.
struct UserWindowFixture
{
    TempDatabase temp;
    ScriptedPrompts prompts;
    std::unique_ptr<TFrmUser> window;

    // Unlike the other window tests, no user is inserted, so the window shows only the admin row.
    UserWindowFixture()
    {
        window = std::make_unique<TFrmUser>(temp.db(), prompts);
        window->show();
        // QVERIFY can only return from the function it is in, which would not stop a test from
        // inside a constructor; qFatal ends the run instead.
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the user window was not shown");
    }
    // Finds a line edit by its object name and returns null if there is none.
    QLineEdit *box(const char *name) const { return window->findChild<QLineEdit *>(QString::fromLatin1(name)); }
};

// A pasted ID longer than the column keeps what fits and says so beside the box.
void TestUsers::pastedIdKeepsWhatFits()
{
    UserWindowFixture f;
    f.window->ActAdd->trigger();
    QGuiApplication::clipboard()->setText(QStringLiteral("zhangsan_the_second"));
    QTest::keyClick(f.box("DBEdit1"), Qt::Key_V, Qt::ControlModifier);
    // The 19-character paste is cut to its first 10 characters, the length the ID box accepts.
    QCOMPARE(f.box("DBEdit1")->text(), QStringLiteral("zhangsan_t"));
    QVERIFY2(QToolTip::text().contains(QStringLiteral("已截去")), qPrintable(QToolTip::text()));
}

// What the window refuses is said in one box, and the box to mend is focused. The
// administrator is never deleted (anybody else after "确认删除 ?", Cancel first).
void TestUsers::userWindowRefusals_data()
{
    QTest::addColumn<QString>("id"); // null: the first user browsed, no new one
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("new user without ID") << "" << "Carol" << "用户编号不能为空" << "DBEdit1";
    QTest::newRow("new user without name") << "carol" << "" << "用户姓名不能为空" << "DBEdit2";
    QTest::newRow("deleting the administrator") << QString() << QString() << "管理员用户不能删除" << "";
}

void TestUsers::userWindowRefusals()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    UserWindowFixture f;
    // The delete row gives a null QString, while the empty-ID row gives "", which is empty but not
    // null; isNull tells the two apart.
    if (id.isNull()) {
        f.window->ActDel->trigger();
        // Deleting shows one prompt, a question with the caption 提示, whose text must be the
        // refusal for the administrator.
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Question);
    } else {
        f.window->ActAdd->trigger();
        QTest::keyClicks(f.box("DBEdit1"), id);
        QTest::keyClicks(f.box("DBEdit2"), name);
        // The save runs inside reportErrors so that a refusal ends up in prompts, which is where
        // the message and focus are then checked.
        reportErrors(f.prompts, [&] { f.window->ActPost->trigger(); });
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.box(qPrintable(focused))));
    }
    QCOMPARE(f.prompts.messages(), QStringList{message});
    // In every case the table still holds only admin.
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from MSysUsers")), QStringLiteral("1"));
}

void TestUsers::changePasswordWindow()
{
    TempDatabase temp;
    ScriptedPrompts prompts;
    TfrmChangePass window(temp.db(), QStringLiteral("admin"), prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Change Password"));
    auto *old = window.findChild<QLineEdit *>(QStringLiteral("MaskEdit0"));
    auto *typed = window.findChild<QLineEdit *>(QStringLiteral("MaskEdit1"));
    auto *again = window.findChild<QLineEdit *>(QStringLiteral("MaskEdit2"));
    auto *change = window.findChild<QPushButton *>(QStringLiteral("BitBtn1"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(old));
    QCOMPARE(old->toolTip(), QStringLiteral("请输入旧密码"));
    QCOMPARE(typed->toolTip(), QStringLiteral("请输入新的密码"));
    QCOMPARE(again->toolTip(), QStringLiteral("请再次输入新密码加以确认"));
    QCOMPARE(old->echoMode(), QLineEdit::Password);

    // More than six characters cannot be typed; Enter and Down go on, Up goes back,
    // and the cycle runs on to the buttons.
    auto *why = window.findChild<QLabel *>(QStringLiteral("Label4"));
    QVERIFY(why->text().isEmpty());
    // Seven characters are typed but the old-password box takes six; the seventh is dropped and
    // the label explains why.
    QTest::keyClicks(old, QStringLiteral("4027159"));
    QCOMPARE(old->text(), QStringLiteral("402715"));
    QCOMPARE(why->text(), QStringLiteral("密码最多6个字符"));
    // Backspace clears the explanation, and typing "5" brings the box back to the six characters
    // 402715.
    QTest::keyClick(old, Qt::Key_Backspace);
    QVERIFY(why->text().isEmpty());
    QTest::keyClicks(old, QStringLiteral("5"));
    QTest::keyClick(old, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(typed));
    QTest::keyClick(typed, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(again));
    QTest::keyClick(again, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(typed));
    QTest::keyClick(typed, Qt::Key_Down);
    QTest::keyClick(again, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(change));

    // A confirmation that differs: both new boxes emptied, the first focused.
    typed->setText(QStringLiteral("abc"));
    again->setText(QStringLiteral("abd"));
    reportErrors(prompts, [&] { change->click(); });
    QCOMPARE(prompts.messages(), QStringList{"密码确认错误！"});
    QVERIFY(typed->text().isEmpty() && again->text().isEmpty());
    QCOMPARE(old->text(), QStringLiteral("402715"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(typed));

    // A wrong old password: that box emptied and focused, the others kept.
    old->setText(QStringLiteral("wrong"));
    typed->setText(QStringLiteral("abc"));
    again->setText(QStringLiteral("abc"));
    reportErrors(prompts, [&] { change->click(); });
    QCOMPARE(prompts.messages().last(), QStringLiteral("原密码错误！"));
    QVERIFY(old->text().isEmpty());
    QCOMPARE(typed->text(), QStringLiteral("abc"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(old));

    // With 402715 accepted as admin's old password and both new boxes holding "abc", the click
    // succeeds, then the dialog hides and reports Accepted.
    old->setText(QStringLiteral("402715"));
    reportErrors(prompts, [&] { change->click(); });
    QCOMPARE(prompts.shown.last().text, QStringLiteral("密码修改成功!"));
    QCOMPARE(prompts.shown.last().caption, QStringLiteral("提示"));
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

// Six Chinese characters would be 12 bytes, two more than the column holds: typed through
// the input method, the sixth is not taken and the window says why beside the boxes, and
// what the box shows is what is stored and what logs in afterwards.
void TestUsers::passwordThatCannotBeStoredIsNotTyped()
{
    TempDatabase temp;
    temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'B', null)"));
    ScriptedPrompts prompts;
    TfrmChangePass window(temp.db(), QStringLiteral("bob"), prompts);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString typed = QStringLiteral("密码很长很长");
    for (const char *name : {"MaskEdit1", "MaskEdit2"}) {
        auto *box = window.findChild<QLineEdit *>(QLatin1String(name));
        box->setFocus();
        for (const QChar c : typed) {
            // Each character is committed as its own input-method event, as an input method would
            // send it, so the byte limit is checked one character at a time.
            QInputMethodEvent event;
            event.setCommitString(QString(c));
            QApplication::sendEvent(box, &event);
        }
        // Five characters reach the box and the sixth, which would make 12 bytes, is refused.
        QCOMPARE(box->text(), typed.left(5));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("密码最多10个字节，即5个汉字"));
    }
    // Pasted whole, it is refused rather than cut: a password cut short is not the user's.
    auto *other = window.findChild<QLineEdit *>(QStringLiteral("MaskEdit0"));
    // The old-password box gets the whole six-character text pasted at once and stays empty,
    // instead of keeping a shortened password.
    other->setFocus();
    QGuiApplication::clipboard()->setText(typed);
    QTest::keyClick(other, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(other->text(), QString());
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Label4"))->text(), QStringLiteral("密码最多10个字节，即5个汉字"));
    // The old box is empty and bob's stored password is null, so the change goes through with the
    // five characters each new box kept.
    reportErrors(prompts, [&] { window.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click(); });
    QCOMPARE(prompts.messages(), QStringList{"密码修改成功!"});
    users::Login login(temp.db());
    users::CurrentUser who;
    // Logging in with the five characters shown in the box succeeds, so what was displayed is what
    // was stored.
    QCOMPARE(login.check(QStringLiteral("bob"), typed.left(5), who), users::Login::Outcome::LoggedIn);
}

// The administrator adds a user with the add right; the user logs in without a password,
// sees the add actions and not the delete action, changes the password, and the next
// start needs the new one.
void TestUsers::adminAddsAUserWhoLogsInAndChangesThePassword()
{
    WindowFixture admin;
    admin.show();
    // The callback runs on the next modal window, which must be the user window; it adds dora with
    // the add right, saves and exits.
    whenModal([](QWidget *modal) {
        auto *window = dynamic_cast<TFrmUser *>(modal);
        QVERIFY(window);
        window->ActAdd->trigger();
        QTest::keyClicks(window->findChild<QLineEdit *>(QStringLiteral("DBEdit1")), QStringLiteral("dora"));
        QTest::keyClicks(window->findChild<QLineEdit *>(QStringLiteral("DBEdit2")), QStringLiteral("Dora"));
        // Item 0 is the add right.
        window->findChild<QListWidget *>(QStringLiteral("CheckListBox1"))->item(0)->setCheckState(Qt::Checked);
        window->ActPost->trigger();
        window->ActExit->trigger();
    });
    // No prompt means the save went through without a refusal.
    admin.run(admin.actions().ActUser);
    QVERIFY(admin.prompts.messages().isEmpty());

    users::Login login(admin.temp.db());
    users::CurrentUser dora;
    QCOMPARE(login.check(QStringLiteral("dora"), QString(), dora), users::Login::Outcome::LoggedIn);
    // Restarting the main window as dora rebuilds the actions for her rights: add is shown, delete
    // is hidden and user management is disabled.
    admin.user = dora;
    admin.restart();
    QVERIFY(admin.actions().ActAdd->isVisible());
    QVERIFY(!admin.actions().ActDel->isVisible());
    QVERIFY(!admin.actions().ActUser->isEnabled());

    whenModal([](QWidget *modal) {
        auto *window = dynamic_cast<TfrmChangePass *>(modal);
        QVERIFY(window);
        // The old-password box is left empty, because dora has no password yet.
        window->findChild<QLineEdit *>(QStringLiteral("MaskEdit1"))->setText(QStringLiteral("d0ra"));
        window->findChild<QLineEdit *>(QStringLiteral("MaskEdit2"))->setText(QStringLiteral("d0ra"));
        window->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
    });
    admin.run(admin.actions().ActUpdatePWD);
    QCOMPARE(admin.prompts.messages(), QStringList{"密码修改成功!"});

    // A new connection stands for the next start of the program. The empty password is refused
    // there and the new one, d0ra, logs in.
    store::Database next;
    next.open(admin.temp.path());
    users::Login again(next);
    users::CurrentUser who;
    QCOMPARE(again.check(QStringLiteral("dora"), QString(), who), users::Login::Outcome::Refused);
    QCOMPARE(again.check(QStringLiteral("dora"), QStringLiteral("d0ra"), who), users::Login::Outcome::LoggedIn);
}

HUIJIAN_TEST_MAIN(TestUsers)
#include "tst_users.moc"
