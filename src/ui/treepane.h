#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class DocumentTreeModel;
class DocumentTreeView;
class QPoint;
namespace tree {
struct Node;
class Workspace;
}

// The tree of the main window: its view over the workspace's document tree. The view's
// selection and the workspace's go together (a choice of the user selects the item; an
// item selected by a rule is shown selected), folders remember being open, tooltips tell
// a cut title whole with what the item holds, and a node is never dropped into its own
// branch. What the user asks of an item (rename, delete, the popup, a drop) is told.
class TreePane : public QObject
{
public:
    TreePane(DocumentTreeView *view, tree::Workspace &workspace, QObject *parent = nullptr);
    ~TreePane() override;

    DocumentTreeModel &treeModel() const { return *m_model; }
    // Shows the workspace's selection in the view.
    void showSelection(tree::Node *node);
    void expand(tree::Node *node);

    std::function<void()> renameAsked; // a double-click on the selected item
    std::function<void()> deleteAsked;
    std::function<void(const QPoint &position)> menuAsked;
    std::function<void(tree::Node *target)> dropped; // null: the top level
    std::function<bool()> acceptsFiles;
    std::function<void(tree::Node *target, const QStringList &paths)> filesDropped;

private:
    void userSelected(tree::Node *node);
    QString toolTip(const tree::Node *node) const;

    DocumentTreeView *m_view;
    tree::Workspace &m_workspace;
    DocumentTreeModel *m_model;
    // The view is being told the workspace's selection: not a choice of the user.
    bool m_following = false;
};
