#pragma once

#include "store/cacheddataset.h"

#include <QList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

namespace users {
struct FunctionRights;
}

// The main window's actions, shared by the menu bar, the toolbar and the tree's popup
// menu: hiding or disabling an action does so everywhere.
class MainActions
{
public:
    explicit MainActions(QMainWindow *window);

    QAction *ActAdd;
    QAction *ActAdd2;
    QAction *ActUpInsert;
    QAction *ActDownInsert;
    QAction *ActDel;
    QAction *ActEdit;
    QAction *ActPost;
    QAction *ActCancel;
    QAction *ActUp;
    QAction *ActDown;
    QAction *ActClose;
    QAction *ActUser;
    QAction *ActUpdatePWD;
    QAction *ActBackUp;
    QAction *ActRecovery;
    QAction *ActAbout;
    QAction *ActHelp;
    QAction *ActExportFile;
    QAction *ActExportDirectory;
    QAction *ActImportDirectory;
    QAction *ActScan;
    QAction *ActRecycleBin;
    QAction *ActVersions;
    QAction *ActRole;
    QAction *ActRecord;     // the record of who did what (the administrator's)
    QAction *ActItemRecord; // the same, of the selected item

    QList<QAction *> all() const;
    QToolBar *toolBar() const { return m_toolBar; }
    QMenu *popupMenu() const { return m_popup; }

    // Add, add child, delete and edit in browse state only; save and cancel while a
    // row is being edited or inserted. Nothing else follows the state.
    void applyStateRule(store::CachedDataSet::State state);

    // The administrator's actions for "admin" alone, the others by the user's rights;
    // the attach and scan buttons go with the add right.
    void applyRights(const users::FunctionRights &rights, bool administrator, const QList<QWidget *> &attachButtons);

    // Runs an action as its button would, only when this user sees it and may use it now
    // (a double-click, a key of the tree, Enter in the title).
    static void triggerIfAvailable(QAction *action);

private:
    QAction *create(const char *name, const QString &caption, const QString &icon, bool enabled);
    void setShortcuts(QMainWindow *window);
    void createMenuBar(QMainWindow *window);
    void createToolBar(QMainWindow *window);
    void createPopupMenu(QMainWindow *window);

    QMainWindow *m_window;
    static void tidySeparators(QWidget *bar);

    QToolBar *m_toolBar = nullptr;
    QMenu *m_popup = nullptr;
};
