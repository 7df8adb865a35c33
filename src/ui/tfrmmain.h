#pragma once

#include "store/clientdataset.h"
#include "store/query.h"
#include "tree/documenttree.h"
#include "tree/nodeindex.h"

#include "content/container.h"
#include "content/viewfolder.h"

#include <QMainWindow>

#include <array>
#include <functional>
#include <vector>
#include <memory>

class QLabel;
class DocumentTreeModel;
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

// The program's one long-lived window. It owns the item data set, the scratch
// queries, the tree with its index and the shared flags; the login hands on to it.
class TfrmMain : public QMainWindow
{
public:
    TfrmMain(store::Database &db, Prompts &prompts, Shell &shell, users::CurrentUser &user,
             QWidget *parent = nullptr);
    ~TfrmMain() override;

    void setStatusPanelText(int panel, const QString &text);
    QString statusPanelText(int panel) const;

    MainActions &actions() const { return *m_actions; }
    Ui::TfrmMain &form() const { return *m_ui; }
    store::ClientDataSet &clientDataSet() { return ClientDataSet; }
    tree::DocumentTree &documentTree() { return m_tree; }
    tree::NodeIndex &nodeIndex() { return NodeIndex; }
    DocumentTreeModel &treeModel() const { return *m_treeModel; }

    bool viewerRefresh() const { return m_viewerRefresh; }
    void setViewerRefresh(bool on) { m_viewerRefresh = on; }
    bool pendingFile() const { return m_pendingFile; }
    // The item the pending file belongs to, and the file.
    qint64 attachedOwner() const { return m_attached.owner; }
    QString attachedPath() const { return m_attached.path; }
    ViewerPanel &viewer() const { return *m_viewer; }

    // A drop of the selected node on a target node, or on empty space (null).
    void TreeViewDragDrop(tree::Node *target);

    // The node that is selected, if any.
    tree::Node *selectedNode() const;
    // Selects a node and makes its row current; a refused move (the title check of an
    // unfinished edit) reaches the caller, with the tree's selection already changed.
    void selectNode(tree::Node *node);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createStatusBar();
    void FormShow();
    void applyRights();
    void loadTree();
    void TreeViewChange(tree::Node *node);
    void TreeViewContextPopup(const QPoint &position);
    void DataSource1StateChange();
    void FormMouseWheel(int delta);
    void FormKeyUp();

    // Items: editing and saving.
    void ClientDataSetBeforePost();
    void IBQuery1NewRecord();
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

    enum class Insertion { Add, AddChild, Above, Below };
    void insertItem(Insertion insertion);
    // Swaps the selected node with its neighbour (-1 before, +1 after).
    void moveAmongSiblings(int step);
    struct FieldChange
    {
        store::CachedDataSet::Bookmark row;
        int field;
        qint64 value;
    };
    // The order values that make a parent's children, listed in their new order, keep
    // that order when loaded again: the rows in `placed` take the given values, and when
    // the values would no longer rise along the order every child takes its position.
    std::vector<FieldChange> orderFor(const std::vector<tree::Node *> &children,
                                      const std::vector<FieldChange> &placed) const;
    // Writes the changed order and depth values, each with a statement of its own.
    void writeFieldChanges(const std::vector<FieldChange> &changes);
    // The cached rows follow what was written.
    void keepInStep(const std::vector<FieldChange> &changes);
    QString keyOf(const tree::Node *node) const;
    int layerOf(const tree::Node *node) const;
    bool hasStoredChildren(const QString &key);

    // Content: the viewer, attaching and storing files.
    void ClientDataSetAfterScroll();
    void ClientDataSetBeforeLeave();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void saveCurrentItem();
    void dropAttachedFile();
    // Selects a node without moving the item data set.
    void selectQuietly(tree::Node *node);

    std::unique_ptr<Ui::TfrmMain> m_ui;
    store::Database &m_db;
    Prompts &m_prompts;
    Shell &m_shell;
    users::CurrentUser &m_user;

    store::ClientDataSet ClientDataSet;
    store::Query QyTemp;
    store::Query QyUpdate;
    tree::DocumentTree m_tree;
    tree::NodeIndex NodeIndex;

    std::unique_ptr<MainActions> m_actions;
    DocumentTreeModel *m_treeModel = nullptr;
    RecordBinder *m_binder = nullptr;
    std::array<QLabel *, 3> m_statusPanels{};

    content::ViewFolder m_viewFolder;
    std::unique_ptr<ViewerPanel> m_viewer;

    // A file attached and not yet stored: it belongs to the item it was attached to,
    // whose EXT and FILENAME it changed from the values kept here. A document shown
    // through the container has its object made at once; that object, and no other, is
    // what the save stores, and it goes when the attachment is dropped.
    struct AttachedFile
    {
        qint64 owner = 0;
        QString path;
        store::Value extBefore;
        store::Value fileNameBefore;
        std::unique_ptr<content::Container> object;
    };
    AttachedFile m_attached;

    bool m_shown = false;
    bool m_quietSelection = false;
    bool m_viewerRefresh = false;
    bool m_pendingFile = false;
    QString m_searchText;
    int m_searchPosition = 0;
    // A wheel turn travels up through the parents as copies with its time; handled once.
    qint64 m_lastWheel = -1;
};
