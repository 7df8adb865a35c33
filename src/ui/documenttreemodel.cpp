/*
 * Adapts a tree::DocumentTree to Qt's item model: each index carries its tree::Node pointer, and
 * rows and parents come straight from the nodes in a single column. For its lifetime the model is
 * the tree's observer, so the tree's begin/end notices for reset, insert, remove and move become
 * Qt's matching calls, and changed nodes emit dataChanged. It also keeps the selected node so
 * data() can give that node its selected picture.
 */
#include "ui/documenttreemodel.h"

#include "tree/nodeicons.h"
#include "ui/icons.h"

DocumentTreeModel::DocumentTreeModel(tree::DocumentTree &tree, QObject *parent)
    : QAbstractItemModel(parent)
    , m_tree(tree)
{
    // From here on the tree reports its changes to this model; the destructor unregisters it
    // again.
    m_tree.setObserver(this);
}

DocumentTreeModel::~DocumentTreeModel()
{
    m_tree.setObserver(nullptr);
}

const std::array<QIcon, 3> &DocumentTreeModel::nodeIcons()
{
    // Built once on first use and shared by every model, indexed by the image numbers
    // tree::nodeImage and selectedNodeImage return.
    static const std::array<QIcon, 3> icons = {
        themeIcon(QStringLiteral("places/folder"), 16),
        themeIcon(QStringLiteral("status/folder-open"), 16),
        themeIcon(QStringLiteral("mimetypes/text-x-generic"), 16),
    };
    return icons;
}

tree::Node *DocumentTreeModel::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<tree::Node *>(index.internalPointer()) : nullptr;
}

QModelIndex DocumentTreeModel::indexOf(const tree::Node *node) const
{
    // Null and the root map to the invalid index, the parent Qt uses for top-level rows.
    if (!node || node == m_tree.root())
        return {};
    // The view may keep this index: changes below the node and its parents are told.
    for (auto *n = const_cast<tree::Node *>(node); n && !n->known; n = n->parent)
        n->known = true;
    return createIndex(node->row, 0, const_cast<tree::Node *>(node));
}

void DocumentTreeModel::setSelectedNode(tree::Node *node)
{
    tree::Node *before = m_selected;
    m_selected = node;
    // Both the old and the new node are redrawn so their pictures swap between selected and plain.
    if (before)
        nodeChanged(before);
    if (node)
        nodeChanged(node);
}

void DocumentTreeModel::setExpanded(const QModelIndex &index, bool expanded)
{
    if (tree::Node *n = node(index)) {
        n->expanded = expanded;
        nodeChanged(n);
    }
}

QModelIndex DocumentTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const tree::Node *p = parent.isValid() ? node(parent) : m_tree.root();
    if (column != 0 || row < 0 || row >= p->childCount())
        return {};
    tree::Node *child = p->child(row);
    child->known = true;
    return createIndex(row, 0, child);
}

QModelIndex DocumentTreeModel::parent(const QModelIndex &child) const
{
    const tree::Node *n = node(child);
    if (!n)
        return {};
    return indexOf(n->parent);
}

int DocumentTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const tree::Node *p = parent.isValid() ? node(parent) : m_tree.root();
    return p->childCount();
}

int DocumentTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DocumentTreeModel::data(const QModelIndex &index, int role) const
{
    tree::Node *n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->text;
    case Qt::DecorationRole:
        // The selected node gets its selected picture; either number picks one of the three shared
        // icons.
        return nodeIcons()[size_t(n == m_selected ? tree::selectedNodeImage(*n) : tree::nodeImage(*n))];
    default:
        return {};
    }
}

Qt::ItemFlags DocumentTreeModel::flags(const QModelIndex &index) const
{
    // The invalid index is the empty space below the rows: it only takes drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void DocumentTreeModel::beginReset()
{
    beginResetModel();
    // The selected pointer is dropped at reset, since the nodes it may point to can go with it.
    m_selected = nullptr;
}

void DocumentTreeModel::endReset()
{
    endResetModel();
}

void DocumentTreeModel::beginInsert(tree::Node *parent, int first, int last)
{
    beginInsertRows(indexOf(parent), first, last);
}

void DocumentTreeModel::endInsert()
{
    endInsertRows();
}

void DocumentTreeModel::beginRemove(tree::Node *parent, int row)
{
    tree::Node *removed = parent->child(row);
    // If the removed subtree holds the selected node, the pointer is cleared first, so data() is
    // not left comparing against a node that left the tree.
    if (m_selected && removed->isAncestorOf(m_selected))
        m_selected = nullptr;
    beginRemoveRows(indexOf(parent), row, row);
}

void DocumentTreeModel::endRemove()
{
    endRemoveRows();
}

void DocumentTreeModel::beginMove(tree::Node *from, int fromRow, tree::Node *to, int toRow)
{
    beginMoveRows(indexOf(from), fromRow, fromRow, indexOf(to), toRow);
}

void DocumentTreeModel::endMove()
{
    endMoveRows();
}

void DocumentTreeModel::nodeChanged(tree::Node *node)
{
    // Nodes without a valid index, the root or null, emit nothing.
    const QModelIndex at = indexOf(node);
    if (at.isValid())
        Q_EMIT dataChanged(at, at);
}
