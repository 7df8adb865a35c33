#pragma once

#include "users/login.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmLogin;
}
namespace store {
class Database;
}
namespace users {
struct CurrentUser;
}
class Prompts;
class Shell;
class TfrmMain;

// The gate between start-up and the main window: only a user of the user table with
// the right password gets through; every other way out ends the program.
class TfrmLogin : public QDialog
{
public:
    TfrmLogin(store::Database &db, Prompts &prompts, Shell &shell, TfrmMain &mainWindow,
              users::CurrentUser &user, QWidget *parent = nullptr);
    ~TfrmLogin() override;

    // The product page the link label shows and opens.
    static QString productPage();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void User_CodeKeyPress();
    void spbOKClick();
    void spbExitClick();
    void Label1MouseDown();
    void logIn();
    void disconnect();

    std::unique_ptr<Ui::TfrmLogin> m_ui;
    store::Database &m_db;
    Prompts &m_prompts;
    Shell &m_shell;
    TfrmMain &m_mainWindow;
    users::CurrentUser &m_user;
    users::Login m_login;
};
