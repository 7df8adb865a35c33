/*
 * Binds a DocumentTreeView to a DocumentTreeModel over the workspace's tree. It relays the view's
 * requests to the pane's public std::function hooks, skipping each call while its hook is empty.
 * Selection runs both ways. A current-index change in the view goes to workspace.select().
 * showSelection() pushes the workspace's choice into the view with m_following set, so that change
 * is not taken for the user's. The model is created without a Qt parent and deleted by the pane.
 */
#include "ui/treepane.h"

#include "content/filestore.h"
#include "store/clientdataset.h"
#include "tree/workspace.h"
#include "ui/documenttreemodel.h"
#include "ui/documenttreeview.h"

#include <QTimer>

TreePane::TreePane(DocumentTreeView *view, tree::Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_workspace(workspace)
    , m_model(new DocumentTreeModel(workspace.tree()))
{
    view->setModel(m_model);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { userSelected(m_model->node(current)); });
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex &index) { m_model->setExpanded(index, true); });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex &index) { m_model->setExpanded(index, false); });
    // The widget's context-menu signal and the view's own menuAsked hook both go to the single
    // menuAsked hook.
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        if (menuAsked)
            menuAsked(position);
    });
    view->menuAsked = [this](const QPoint &position) {
        if (menuAsked)
            menuAsked(position);
    };
    // A double-click on an item renames it (as F2); elsewhere on its row it still folds.
    view->itemDoubleClicked = [this](const QModelIndex &index) {
        // Only a double-click on the item already selected in the workspace asks for a rename.
        if (m_model->node(index) == m_workspace.selected() && renameAsked)
            renameAsked();
    };
    view->deletePressed = [this] {
        if (deleteAsked)
            deleteAsked();
    };
    view->toolTipFor = [this](const QModelIndex &index) { return toolTip(m_model->node(index)); };
    view->acceptsNode = [this](const QModelIndex &target) {
        const tree::Node *dragged = m_workspace.selected();
        const tree::Node *onto = m_model->node(target);
        // Refuses a drop whose target lies under the dragged node; with no selection or no target
        // node, the drop is accepted.
        return !(dragged && onto && dragged->isAncestorOf(onto));
    };
    view->dropped = [this](const QModelIndex &target) {
        if (dropped)
            dropped(m_model->node(target));
    };
    // Reports false while the hook is empty.
    view->acceptsFiles = [this] { return acceptsFiles && acceptsFiles(); };
    view->filesDropped = [this](const QModelIndex &target, const QStringList &paths) {
        if (filesDropped)
            filesDropped(m_model->node(target), paths);
    };
}

// The model follows the workspace's tree, which may go before the view does.
TreePane::~TreePane()
{
    // The view is detached first so that it never keeps a pointer to the deleted model.
    m_view->setModel(nullptr);
    delete m_model;
}

void TreePane::showSelection(tree::Node *node)
{
    m_following = true;
    // The currentChanged signal fired here reaches userSelected, which returns early because
    // m_following is set.
    m_view->setCurrentIndex(m_model->indexOf(node));
    m_following = false;
    m_model->setSelectedNode(node);
}

void TreePane::expand(tree::Node *node)
{
    m_view->expand(m_model->indexOf(node));
}

// The item data set follows the user's choice. When the item being left cannot be saved,
// the selection goes back to it once the error is shown.
void TreePane::userSelected(tree::Node *node)
{
    if (m_following)
        return;
    try {
        m_workspace.select(node);
    } catch (...) {
        // The reselect is deferred to the event loop, and the exception still propagates to the
        // caller, which shows the error.
        QTimer::singleShot(0, this, [this] { showSelection(m_workspace.selected()); });
        throw;
    }
}

// The whole title, and what the item holds.
QString TreePane::toolTip(const tree::Node *node) const
{
    if (!node)
        return {};
    const store::ClientDataSet &items = m_workspace.items();
    const QString holds = content::storedFileSummary(m_workspace.db(),
                                                     store::toInt(items.valueOf(node->bookmark, items.kindCode)),
                                                     store::toText(items.valueOf(node->bookmark, items.ext)));
    // An item with no summary gets its title alone; otherwise the summary follows the title on a
    // second line.
    return holds.isEmpty() ? node->text : node->text + QLatin1Char('\n') + holds;
}
