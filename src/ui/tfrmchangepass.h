/*
 * Declares the password-change dialog: it holds a users::PasswordChange for the given database and
 * user, tells success through Prompts, and moves focus between its three boxes with keys.
 */
#pragma once

#include "users/passwordchange.h"

#include <QDialog>

#include <memory>

class Prompts;
namespace Ui {
class TfrmChangePass;
}

// Changing one's own password: the old one, the new one twice.
class TfrmChangePass : public QDialog
{
public:
    TfrmChangePass(store::Database &db, const QString &userId, Prompts &prompts, QWidget *parent = nullptr);
    ~TfrmChangePass() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BitBtn1Click();

    std::unique_ptr<Ui::TfrmChangePass> m_ui;
    Prompts &m_prompts;
    users::PasswordChange m_change;
};
