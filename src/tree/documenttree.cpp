#include "tree/documenttree.h"

namespace tree {

bool Node::isAncestorOf(const Node *other) const
{
    for (const Node *n = other; n; n = n->parent) {
        if (n == this)
            return true;
    }
    return false;
}

DocumentTree::DocumentTree()
    : m_root(std::make_unique<Node>())
{
}

void DocumentTree::renumber(Node *parent, int from)
{
    for (int i = from; i < parent->childCount(); ++i)
        parent->children[size_t(i)]->row = i;
}

void DocumentTree::replaceAll(std::vector<std::unique_ptr<Node>> topLevel)
{
    if (m_observer)
        m_observer->beginReset();
    m_root->children = std::move(topLevel);
    for (auto &node : m_root->children)
        node->parent = m_root.get();
    renumber(m_root.get(), 0);
    if (m_observer)
        m_observer->endReset();
}

void DocumentTree::clear()
{
    replaceAll({});
}

Node *DocumentTree::insert(Node *parent, int row, const QString &text, store::CachedDataSet::Bookmark bookmark)
{
    if (!parent)
        parent = m_root.get();
    if (row < 0 || row > parent->childCount())
        row = parent->childCount();
    auto node = std::make_unique<Node>();
    node->parent = parent;
    node->text = text;
    node->bookmark = bookmark;
    Node *added = node.get();
    if (m_observer)
        m_observer->beginInsert(parent, row);
    parent->children.insert(parent->children.begin() + row, std::move(node));
    renumber(parent, row);
    if (m_observer)
        m_observer->endInsert();
    return added;
}

void DocumentTree::remove(Node *node)
{
    Node *parent = node->parent;
    const int row = node->row;
    if (m_observer)
        m_observer->beginRemove(parent, row);
    parent->children.erase(parent->children.begin() + row);
    renumber(parent, row);
    if (m_observer)
        m_observer->endRemove();
}

void DocumentTree::move(Node *node, Node *newParent, int row)
{
    if (!newParent)
        newParent = m_root.get();
    Node *oldParent = node->parent;
    const int oldRow = node->row;
    if (row < 0 || row > newParent->childCount())
        row = newParent->childCount();
    if (oldParent == newParent && (row == oldRow || row == oldRow + 1))
        return;
    if (m_observer)
        m_observer->beginMove(oldParent, oldRow, newParent, row);
    std::unique_ptr<Node> owned = std::move(oldParent->children[size_t(oldRow)]);
    oldParent->children.erase(oldParent->children.begin() + oldRow);
    // Qt's row convention: the destination row counts the node still in its old place.
    if (oldParent == newParent && row > oldRow)
        --row;
    owned->parent = newParent;
    newParent->children.insert(newParent->children.begin() + row, std::move(owned));
    renumber(oldParent, 0);
    if (newParent != oldParent)
        renumber(newParent, 0);
    if (m_observer)
        m_observer->endMove();
}

void DocumentTree::setText(Node *node, const QString &text)
{
    node->text = text;
    if (m_observer)
        m_observer->nodeChanged(node);
}

}
