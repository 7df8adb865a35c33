#pragma once

#include <QMainWindow>

#include <array>

class QLabel;
class Prompts;
class Shell;
namespace store {
class Database;
}
namespace users {
struct CurrentUser;
}

// The program's one long-lived window. It owns the shared database objects and
// state; the login hands on to it.
class TfrmMain : public QMainWindow
{
public:
    TfrmMain(store::Database &db, Prompts &prompts, Shell &shell, users::CurrentUser &user,
             QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setStatusPanelText(int panel, const QString &text);
    QString statusPanelText(int panel) const;

private:
    void createStatusBar();

    store::Database &m_db;
    Prompts &m_prompts;
    Shell &m_shell;
    users::CurrentUser &m_user;
    std::array<QLabel *, 3> m_statusPanels{};
};
