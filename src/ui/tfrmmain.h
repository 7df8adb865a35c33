#pragma once

#include "content/attaching.h"
#include "content/documentviewer.h"
#include "content/exporting.h"
#include "content/folderimport.h"
#include "content/search.h"
#include "content/viewfolder.h"
#include "fulltext/backgroundindexer.h"
#include "tree/itemediting.h"
#include "tree/itemmoves.h"
#include "tree/itemremoval.h"
#include "tree/workspace.h"
#include "ui/busystate.h"
#include "ui/deskstate.h"
#include "ui/dialogfolders.h"

#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>

class BinSweep;
class DocumentTreeModel;
class StatusPanels;
class TreeLoadFollower;
class TreePane;
class TLoadingForm;
class MainActions;
class Prompts;
class RecordBinder;
class ViewerPanel;
class Shell;
namespace Ui {
class TfrmMain;
}
namespace users {
struct CurrentUser;
}

// The program's one long-lived window: the menus, the tree, the editors and the viewer
// over the workspace it owns. Its handlers ask what needs asking, call the rules of
// tree/ and content/, and show the result; the workspace tells it what to show.
class TfrmMain : public QMainWindow, private tree::WorkspaceListener
{
public:
    TfrmMain(store::Database &db, Prompts &prompts, Shell &shell, users::CurrentUser &user,
             QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setStatusPanelText(int panel, const QString &text);
    QString statusPanelText(int panel) const;
    void showNote(const QString &text, int milliseconds = 5000);

    tree::Workspace &workspace() { return m_workspace; }
    MainActions &mainActions() const { return *m_actions; }
    Ui::TfrmMain &form() const { return *m_ui; }
    DocumentTreeModel &treeModel() const;
    ViewerPanel &viewer() const { return *m_viewer; }

    // A drop of the selected node on a target node, or on empty space (null).
    void TreeViewDragDrop(tree::Node *target);

    // Whether the full-text index is kept from the first show on (by default it is); a
    // window that is not measured for it (a test of something else) starts without.
    void setBackgroundIndexing(bool on) { m_backgroundIndexing = on; }

    // The folder of the program, with a trailing separator: its data/ holds the local
    // database and a pending restore, the companion of a restore lives there.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    // Where Config.ini and data/ are, when not in the program's folder (an installed
    // program's user data folder).
    void setHomeFolder(const QString &folder) { m_homeFolder = folder; }
    QString programFolder() const { return m_programFolder; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // What the workspace tells.
    void currentItemChanged() override;
    void selectionChanged(tree::Node *node) override;
    void stateChanged() override;
    void valuesChanged() override;

    // An item's key, 0 for none.
    qint64 keyOfNode(const tree::Node *node) const;
    void connectionLost(const QString &text);
    void reconnect();
    void connectActions();
    void FormShow();
    // Whether the window may close now: long work going on is stopped first, and an item
    // changed and not saved is saved or dropped as the user says.
    bool mayClose();
    void applyUserRights();
    void loadTree();
    void startIndexing();
    void selectTitleForEditing();
    void TreeViewContextPopup(const QPoint &position);
    void DataSource1StateChange();
    void FormMouseWheel(int delta);
    void FormKeyUp();

    // Items.
    void ActEditExecute();
    void ActPostExecute();
    void ActCancelExecute();
    void ActAddExecute();
    void ActAdd2Execute();
    void ActUpInsertExecute();
    void ActDownInsertExecute();
    void ActDelExecute();
    void ActUpExecute();
    void ActDownExecute();
    void insertItem(tree::ItemEditing::Insertion insertion);

    // The viewer and attaching files.
    void ClientDataSetAfterScroll();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton5Click();

    // Search.
    void SpeedButton3Click();
    void RadioGroup1Click();

    // Export and import.
    void ActExportFileExecute();
    void ActExportDirectoryExecute();
    void ActImportDirectoryExecute();
    void ActScanExecute();
    void ActRecycleBinExecute();
    void showRecord(bool onItem);
    void ActVersionsExecute();
    void saveItem();
    void TreeViewDropFiles(tree::Node *target, const QStringList &paths);
    void importFiles(const QStringList &paths, tree::Node *under);
    bool importAllowed() const;

    // Maintenance and help.
    void ActBackUpExecute();
    void ActRecoveryExecute();
    void ActAboutExecute();
    void ActHelpExecute();

    // Users.
    void ActUserExecute();
    void ActUpdatePWDExecute();
    void ActRoleExecute();

    std::unique_ptr<Ui::TfrmMain> m_ui;
    Prompts &m_prompts;
    Shell &m_shell;
    users::CurrentUser &m_user;

    tree::Workspace m_workspace;
    content::ViewFolder m_viewFolder;
    content::DocumentViewer m_documents;
    tree::ItemEditing m_editing;
    tree::ItemRemoval m_removal;
    tree::ItemMoves m_moves;
    content::Attaching m_attaching;
    content::Search m_search;
    content::Exporting m_exporting;
    content::FolderImport m_import;
    std::unique_ptr<fulltext::BackgroundIndexer> m_indexer; // from the first show on

    std::unique_ptr<MainActions> m_actions;
    std::unique_ptr<TreePane> m_tree;
    RecordBinder *m_binder = nullptr;
    StatusPanels *m_status = nullptr;
    std::unique_ptr<ViewerPanel> m_viewer;

    DialogFolders m_dialogFolders;
    // The last backup's path; empty before the first.
    QString m_backupPath;
    QString m_programFolder;
    QString m_homeFolder;
    bool m_shown = false;
    bool m_backgroundIndexing = true;
    BinSweep *m_binSweep;
    std::unique_ptr<Desk> m_desk;
    std::unique_ptr<TreeLoadFollower> m_loadFollower;
    // Long work going on, which closing must not cut short.
    BusyState m_busy;
    // Once the connection is given up or the database closed, closing asks nothing.
    bool m_askBeforeClosing = true;
};
