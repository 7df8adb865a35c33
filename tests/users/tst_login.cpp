// The login window against a real database: look-up on Enter, the password check,
// the three-attempt rule and every way out.

#include "scriptedprompts.h"
#include "store/database.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "ui/errorbox.h"
#include "ui/tfrmlogin.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// One login window over a new database holding a few users besides admin.
struct LoginFixture
{
    // Members are built in declaration order, so the database exists before the main window and
    // the login window use it. They are destroyed in reverse order, so the login window goes first
    // while everything it refers to still exists.
    TempDatabase temp;
    ScriptedPrompts prompts;
    ScriptedShell shell;
    users::CurrentUser user;
    TfrmMain mainWindow{temp.db(), prompts, shell, user};
    // Held by pointer so the window is built only in the constructor body, after the extra users
    // are inserted.
    std::unique_ptr<TfrmLogin> login;

    LoginFixture()
    {
        // bob's stored name has blanks around it, and the password checks expect "Bob", so the
        // name must come back trimmed. The next two rows give a null and a blank stored password.
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', ' Bob ', 'Secret')"));
        temp.exec(QStringLiteral("insert into MSysUsers values ('nopwd', '013', 'N', null)"));
        temp.exec(QStringLiteral("insert into MSysUsers values ('empty', '013', 'E', '  ')"));
        // Routes the application's own message boxes to the scripted prompts, so every box the
        // login raises lands in prompts.shown instead of waiting for a click.
        static_cast<Application *>(qApp)->setPrompts(&prompts);
        login = std::make_unique<TfrmLogin>(temp.db(), prompts, shell, mainWindow, user);
        login->show();
        // A failed QVERIFY returns early from the constructor and records the failure against the
        // running test.
        QVERIFY(QTest::qWaitForWindowExposed(login.get()));
    }
    // Clears the pointer before prompts is destroyed, so nothing after this fixture reaches a dead
    // object.
    ~LoginFixture() { static_cast<Application *>(qApp)->setPrompts(nullptr); }

    QLineEdit *userCode() const { return login->findChild<QLineEdit *>(QStringLiteral("User_Code")); }
    QLineEdit *userPass() const { return login->findChild<QLineEdit *>(QStringLiteral("User_Pass")); }
    // findChild gives null when no child has that name, so a renamed widget crashes the test
    // rather than failing a check.
    QToolButton *button(const char *name) const { return login->findChild<QToolButton *>(QLatin1String(name)); }

    // Sets the texts directly: no key reaches the boxes, so the Enter look-up never runs.
    void type(const QString &id, const QString &password)
    {
        userCode()->setText(id);
        userPass()->setText(password);
    }
    // A real mouse click, so the button's clicked handler runs just as it does for a user.
    void pressOk() { QTest::mouseClick(button("spbOK"), Qt::LeftButton); }
};

}

class TestLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialValues();
    void initialValuesLogIn();
    void passwordCheck_data();
    void passwordCheck();
    void blankIdCountsNothing();
    void thirdRefusalEndsWithoutMessage();
    void enterLooksUpTheUser();
    void unknownIdOnEnterIsNotCounted();
    void enterInPasswordBoxPressesOk();
    void everyWayOutDisconnects_data();
    void everyWayOutDisconnects();
    void escapeDoesNothing();
    void databaseFailureEndsLogin();
    void linkOpensProductPage();
};

void TestLogin::initialValues()
{
    LoginFixture f;
    QCOMPARE(f.login->windowTitle(), QStringLiteral("登陆"));
    QCOMPARE(f.login->size(), QSize(555, 337));
    QCOMPARE(f.userCode()->text(), QStringLiteral("admin"));
    QCOMPARE(f.userCode()->maxLength(), 10);
    QCOMPARE(f.userPass()->text(), QStringLiteral("402715"));
    QCOMPARE(f.userPass()->echoMode(), QLineEdit::Password);
    QCOMPARE(f.button("spbOK")->text(), QStringLiteral("确定"));
    QCOMPARE(f.button("spbExit")->text(), QStringLiteral("退出"));
    // Focus starts in the ID box, so a user can type the ID at once.
    QCOMPARE(QApplication::focusWidget(), f.userCode());
    QVERIFY(!f.user.loggedIn);
}

void TestLogin::initialValuesLogIn()
{
    LoginFixture f;
    QSignalSpy accepted(f.login.get(), &QDialog::accepted);
    // Presses OK with the prefilled ID and password, which admit admin straight away.
    f.pressOk();
    QCOMPARE(accepted.count(), 1);
    QVERIFY(f.user.loggedIn);
    QCOMPARE(f.user.userId, QStringLiteral("admin"));
    QCOMPARE(f.user.userName, QStringLiteral("管理员"));
    QCOMPARE(f.mainWindow.statusPanelText(0), QStringLiteral("   用户姓名：管理员"));
    QVERIFY(f.mainWindow.windowState() & Qt::WindowMaximized);
    QCOMPARE(f.mainWindow.windowTitle(), QStringLiteral("汇笺电子文档管理2.5"));
    // A successful login shows no message and leaves the database open for the main window.
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(f.temp.db().isOpen());
}

void TestLogin::passwordCheck_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("admitted");
    QTest::addColumn<QString>("userName");

    // The rows together give the rule. Blanks around the typed password are dropped, but letter
    // case counts. The ID is taken exactly as typed, blanks and case included. A null stored
    // password admits an empty or blank box, but not a typed one.
    QTest::newRow("right password") << "bob" << "Secret" << true << "Bob";
    QTest::newRow("blanks around typed password") << "bob" << "  Secret " << true << "Bob";
    QTest::newRow("letter case differs") << "bob" << "secret" << false << "";
    QTest::newRow("wrong password") << "bob" << "Secre" << false << "";
    QTest::newRow("unknown user") << "carol" << "Secret" << false << "";
    QTest::newRow("ID with a leading blank is another ID") << " bob" << "Secret" << false << "";
    QTest::newRow("ID letter case counts") << "BOB" << "Secret" << false << "";
    QTest::newRow("null password, empty box") << "nopwd" << "" << true << "N";
    QTest::newRow("null password, blank box") << "nopwd" << "   " << true << "N";
    QTest::newRow("null password, typed one") << "nopwd" << "x" << false << "";
    QTest::newRow("blank stored password, empty box") << "empty" << "" << true << "E";
    // An ID with a character GB 2312 lacks is refused with the same message as a wrong password.
    QTest::newRow("ID outside GB 2312") << "b€b" << "Secret" << false << "";
}

void TestLogin::passwordCheck()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, admitted);
    QFETCH(QString, userName);

    LoginFixture f;
    f.type(id, password);
    f.pressOk();
    QCOMPARE(f.user.loggedIn, admitted);
    // A refused login keeps the dialog open, so result() still holds QDialog's initial Rejected
    // value.
    QCOMPARE(f.login->result(), admitted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (admitted) {
        QCOMPARE(f.user.userId, id);
        QCOMPARE(f.user.userName, userName);
        QVERIFY(f.prompts.shown.isEmpty());
    } else {
        QVERIFY(f.user.userId.isEmpty());
        QVERIFY(f.login->isVisible());
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(f.prompts.shown[0].text, QStringLiteral("密码错误,请重新输入"));
        QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::None);
        // After a refusal, focus goes to the password box and the typed text stays, so the user
        // can correct it.
        QCOMPARE(QApplication::focusWidget(), f.userPass());
        QCOMPARE(f.userPass()->text(), password);
    }
}

void TestLogin::blankIdCountsNothing()
{
    LoginFixture f;
    // Six OK presses with an empty and then a blank ID. None of them raises a message, and none
    // counts toward the three attempts.
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        f.type(blank, QStringLiteral("402715"));
        f.pressOk();
        f.pressOk();
        f.pressOk();
    }
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(f.login->isVisible());
    // Three real attempts are still allowed.
    f.type(QStringLiteral("admin"), QStringLiteral("x"));
    f.pressOk();
    f.pressOk();
    // Two refusals give two messages and keep the window open; a third would end it.
    QCOMPARE(f.prompts.messages().size(), 2);
    QVERIFY(f.login->isVisible());
}

void TestLogin::thirdRefusalEndsWithoutMessage()
{
    LoginFixture f;
    QSignalSpy rejected(f.login.get(), &QDialog::rejected);
    f.type(QStringLiteral("admin"), QStringLiteral("wrong"));
    // A wrong password and an unknown ID count alike toward the three.
    f.pressOk();
    f.type(QStringLiteral("nobody"), QStringLiteral("wrong"));
    f.pressOk();
    QCOMPARE(f.prompts.messages(), QStringList(2, QStringLiteral("密码错误,请重新输入")));
    QVERIFY(f.temp.db().isOpen());

    f.type(QStringLiteral("admin"), QStringLiteral("wrong"));
    f.pressOk();
    // The third refusal adds no message: shown stays at two. Instead the dialog is rejected, the
    // window hides and the database is closed.
    QCOMPARE(f.prompts.shown.size(), 2);
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!f.login->isVisible());
    QVERIFY(!f.temp.db().isOpen());
    QVERIFY(!f.user.loggedIn);
}

void TestLogin::enterLooksUpTheUser()
{
    LoginFixture f;
    f.userCode()->setText(QStringLiteral("bob"));
    f.userCode()->setFocus();
    // Enter in the ID box looks the ID up. A known ID moves focus to the password box with no
    // message and no login.
    QTest::keyClick(f.userCode(), Qt::Key_Return);
    QVERIFY(f.prompts.shown.isEmpty());
    QCOMPARE(QApplication::focusWidget(), f.userPass());
    QVERIFY(f.login->isVisible());
    QVERIFY(!f.user.loggedIn);
}

void TestLogin::unknownIdOnEnterIsNotCounted()
{
    LoginFixture f;
    f.userCode()->setText(QStringLiteral("ghost"));
    f.userCode()->setFocus();
    // Key_Enter on the keypad is handled like Return.
    QTest::keyClick(f.userCode(), Qt::Key_Enter);
    // An unknown ID raises an error box captioned with the application title, and focus stays in
    // the ID box.
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].caption, applicationTitle());
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("找不到此用户编号！"));
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Error);
    QCOMPARE(QApplication::focusWidget(), f.userCode());

    // A second Enter on the unknown ID, then three OK refusals. The window only closes on the
    // third, so neither Enter look-up counted as an attempt.
    QTest::keyClick(f.userCode(), Qt::Key_Return);
    f.userPass()->setText(QStringLiteral("x"));
    f.pressOk();
    f.pressOk();
    QVERIFY(f.login->isVisible());
    f.pressOk();
    QVERIFY(!f.login->isVisible());
}

void TestLogin::enterInPasswordBoxPressesOk()
{
    LoginFixture f;
    f.userPass()->setFocus();
    // Return in the password box acts as OK; the prefilled values admit.
    QTest::keyClick(f.userPass(), Qt::Key_Return);
    QVERIFY(f.user.loggedIn);
    QCOMPARE(f.login->result(), int(QDialog::Accepted));
}

void TestLogin::everyWayOutDisconnects_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("exit button") << "exit";
    QTest::newRow("close box") << "close";
}

void TestLogin::everyWayOutDisconnects()
{
    QFETCH(QString, way);
    LoginFixture f;
    // Both the exit button and close() reject the dialog and close the database, with no message.
    if (way == QLatin1String("exit"))
        QTest::mouseClick(f.button("spbExit"), Qt::LeftButton);
    else
        f.login->close();
    QVERIFY(!f.login->isVisible());
    QCOMPARE(f.login->result(), int(QDialog::Rejected));
    QVERIFY(!f.temp.db().isOpen());
    QVERIFY(f.prompts.shown.isEmpty());
}

// Esc is no way out: a stray key must not end the program.
void TestLogin::escapeDoesNothing()
{
    LoginFixture f;
    // Esc goes to the ID box and to the dialog itself. QDialog's default handling rejects on Esc,
    // but here the window must stay up with the database open.
    QTest::keyClick(f.userCode(), Qt::Key_Escape);
    QTest::keyClick(f.login.get(), Qt::Key_Escape);
    QVERIFY(f.login->isVisible());
    QVERIFY(f.temp.db().isOpen());
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestLogin::databaseFailureEndsLogin()
{
    {
        LoginFixture f;
        // Closing the connection first makes the next database access fail.
        f.temp.db().close();
        QTest::keyClick(f.userCode(), Qt::Key_Return);
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(f.prompts.shown[0].text, QStringLiteral("数据库连接失败"));
        QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::None);
        QVERIFY(!f.login->isVisible());
    }
    {
        LoginFixture f;
        f.temp.db().close();
        // A failure on OK gives a different text, ending in an exclamation mark, and the
        // Information icon. Like the Enter path, it closes the window without logging anyone in.
        f.pressOk();
        QCOMPARE(f.prompts.shown.size(), 1);
        QCOMPARE(f.prompts.shown[0].text, QStringLiteral("数据库连接失败!"));
        QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Information);
        QVERIFY(!f.login->isVisible());
        QVERIFY(!f.user.loggedIn);
    }
}

void TestLogin::linkOpensProductPage()
{
    LoginFixture f;
    auto *link = f.login->findChild<QWidget *>(QStringLiteral("Label1"));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Even a right-button click opens the link: the shell records the product page URL exactly
    // once.
    QTest::mouseClick(link, Qt::RightButton);
    QCOMPARE(f.shell.urls, QStringList{TfrmLogin::productPage()});
}

HUIJIAN_TEST_MAIN(TestLogin)
#include "tst_login.moc"
