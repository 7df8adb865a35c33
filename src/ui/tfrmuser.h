/*
 * Declares the administrator's dialog for user accounts. It owns a users::UserAccounts and points
 * at a UserListModel that lists users. Public QActions cover add, delete, edit, reset password,
 * post, cancel and exit, and every action except exit has a private Execute handler. The showEvent
 * and eventFilter overrides let it react to being shown and to its watched objects' events.
 */
#pragma once

#include "users/useraccounts.h"

#include <QDialog>

#include <memory>

class Prompts;
class QAction;
class UserListModel;
namespace Ui {
class TFrmUser;
}

// The administrator's window for users and their function rights.
class TFrmUser : public QDialog
{
public:
    TFrmUser(store::Database &db, Prompts &prompts, QWidget *parent = nullptr);
    ~TFrmUser() override;

    QAction *ActAdd;
    QAction *ActDel;
    QAction *ActEdit;
    QAction *ActResetPassword;
    QAction *ActPost;
    QAction *ActCancel;
    QAction *ActExit;

    // Hands out a reference to the member it owns by value, so the reference is good only while
    // the dialog lives.
    users::UserAccounts &accounts() { return m_accounts; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAction *addAction(const char *name, const QString &caption, const QString &icon);
    void MCFormShow();
    void QyUserAfterScroll();
    void DataSource1StateChange();
    void showRecord();
    void ActAddExecute();
    void ActDelExecute();
    void ActEditExecute();
    void ActResetPasswordExecute();
    void ActPostExecute();
    void ActCancelExecute();
    void startEditing();

    std::unique_ptr<Ui::TFrmUser> m_ui;
    Prompts &m_prompts;
    users::UserAccounts m_accounts;
    UserListModel *m_model = nullptr;
    bool m_shown = false;
    bool m_showing = false;
};
