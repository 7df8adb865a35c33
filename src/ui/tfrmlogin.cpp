/*
 * Runs the login dialog: a painted background carrying the title and field captions, a user ID
 * box, a password box and a product link. Enter in the ID box checks that the user exists and
 * moves on to the password; Enter there or OK runs Login::check, which fills the CurrentUser.
 * Success maximises the main window, names the user in its first status panel, marks the user
 * logged in and accepts. Database errors show a message and reject, and done() closes the database
 * whenever the dialog ends without a login.
 */
#include "ui/tfrmlogin.h"

#include "ui_tfrmlogin.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "ui/prompts.h"
#include "ui/shell.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

const QString Caption = QStringLiteral("提示");

// Painted at the dialog's size and lowered beneath the controls, so the two captions at x 140 to
// 225 must line up with the boxes the form places.
QPixmap backgroundPicture(QSize size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(1, QColor(0x5d, 0x9c, 0xd6));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPixelSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 50, size.width(), 60), Qt::AlignCenter, QStringLiteral("汇笺电子文档管理系统"));
    QFont label = painter.font();
    label.setPixelSize(15);
    label.setBold(false);
    painter.setFont(label);
    painter.drawText(QRect(140, 150, 85, 24), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("用户编号："));
    painter.drawText(QRect(140, 190, 85, 24), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("密    码："));
    return picture;
}

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}

TfrmLogin::TfrmLogin(store::Database &db, Prompts &prompts, Shell &shell, TfrmMain &mainWindow,
                     users::CurrentUser &user, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::TfrmLogin>())
    , m_db(db)
    , m_prompts(prompts)
    , m_shell(shell)
    , m_mainWindow(mainWindow)
    , m_user(user)
    , m_login(db)
{
    m_ui->setupUi(this);
    setFixedSize(555, 337);
    // Cleared first, so done() closes the database unless logIn() sets it again.
    m_user.loggedIn = false;

    m_ui->Image1->setPixmap(backgroundPicture(size()));
    m_ui->Image1->lower();
    m_ui->spbOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_ui->spbExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    m_ui->Label1->setText(productPage());
    m_ui->Label1->setCursor(Qt::PointingHandCursor);
    // User IDs and passwords are typed as plain characters, never composed.
    m_ui->User_Code->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_ui->User_Pass->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_ui->User_Code->installEventFilter(this);
    m_ui->User_Pass->installEventFilter(this);
    m_ui->Label1->installEventFilter(this);

    connect(m_ui->spbOK, &QToolButton::clicked, this, &TfrmLogin::spbOKClick);
    connect(m_ui->spbExit, &QToolButton::clicked, this, &TfrmLogin::spbExitClick);
    m_ui->User_Code->setFocus();
}

TfrmLogin::~TfrmLogin() = default;

QString TfrmLogin::productPage()
{
    return QStringLiteral("http://www.example.com/huijian/");
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter is consumed in both boxes, so it never reaches the dialog's default button.
        if (watched == m_ui->User_Code && isEnter(key)) {
            User_CodeKeyPress();
            return true;
        }
        if (watched == m_ui->User_Pass && isEnter(key)) {
            spbOKClick();
            return true;
        }
    } else if (watched == m_ui->Label1 && event->type() == QEvent::MouseButtonPress) {
        Label1MouseDown();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Esc is no way out of the login window: only "退出", the close box, the third
// refusal and a database failure end it.
void TfrmLogin::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Esc is swallowed; with a modifier the key still goes on to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmLogin::User_CodeKeyPress()
{
    bool found = false;
    try {
        found = m_login.userExists(m_ui->User_Code->text());
    } catch (const store::DatabaseError &) {
        m_prompts.message(Caption, QStringLiteral("数据库连接失败"), Prompts::Icon::None);
        reject();
        return;
    }
    if (!found)
        throw AppError(QStringLiteral("找不到此用户编号！"));
    m_ui->User_Pass->setFocus();
}

void TfrmLogin::spbOKClick()
{
    users::Login::Outcome outcome;
    try {
        outcome = m_login.check(m_ui->User_Code->text(), m_ui->User_Pass->text(), m_user);
    } catch (const store::DatabaseError &) {
        m_prompts.message(Caption, QStringLiteral("数据库连接失败!"), Prompts::Icon::Information);
        reject();
        return;
    }
    switch (outcome) {
    case users::Login::Outcome::Ignored:
        break;
    case users::Login::Outcome::LoggedIn:
        logIn();
        break;
    case users::Login::Outcome::Refused:
        m_prompts.message(Caption, QStringLiteral("密码错误,请重新输入"), Prompts::Icon::None);
        m_ui->User_Pass->setFocus();
        break;
    // The third refusal ends the dialog through reject(), so done() closes the database.
    case users::Login::Outcome::TooManyAttempts:
        reject();
        break;
    }
}

void TfrmLogin::logIn()
{
    m_mainWindow.setWindowState(Qt::WindowMaximized);
    m_mainWindow.setStatusPanelText(0, QStringLiteral("   用户姓名：") + m_user.userName);
    // This must be set before accept(): done() checks it right after QDialog::done and would
    // otherwise close the database of a user who just logged in.
    m_user.loggedIn = true;
    accept();
}

void TfrmLogin::spbExitClick()
{
    reject();
}

void TfrmLogin::Label1MouseDown()
{
    // Opens whatever the label shows, which the constructor set to productPage().
    m_shell.openUrl(m_ui->Label1->text());
}

// Every way out but a successful login ends the program: the database is let go
// here, whether by Exit, the close box, a failed look-up or the third refusal.
void TfrmLogin::done(int result)
{
    // The base done() runs first, hiding the dialog and setting its result, before the database is
    // let go.
    QDialog::done(result);
    if (!m_user.loggedIn)
        m_db.close();
}
