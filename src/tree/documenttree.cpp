/*
 * Keeps the item tree as nodes held in a deque and reused through a free list, and reports each
 * change to one optional observer as Qt-style begin and end pairs. After every change, each
 * child's row equals its index among its parent's children, because renumbering runs from the
 * first changed position. Nodes are made detached, then placed by adopt, insert or replaceAll.
 * remove and replaceAll give nodes back together with all their descendants.
 */
#include "tree/documenttree.h"

namespace tree {

bool Node::isAncestorOf(const Node *other) const
{
    // The walk starts at other itself, so a node counts as its own ancestor. The cost is other's
    // depth.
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

Node *DocumentTree::make(const QString &text, store::CachedDataSet::Bookmark bookmark)
{
    Node *node;
    if (m_free.empty()) {
        // A deque never moves its elements on emplace_back, so Node pointers handed out earlier
        // stay valid as the pool grows.
        node = &m_nodes.emplace_back();
    } else {
        node = m_free.back();
        m_free.pop_back();
    }
    node->text = text;
    node->bookmark = bookmark;
    return node;
}

void DocumentTree::release(Node *node)
{
    std::vector<Node *> pending{node};
    while (!pending.empty()) {
        Node *n = pending.back();
        pending.pop_back();
        // Children are queued before the node is reset, because assigning Node() empties its
        // children. The loop is iterative, so a deep branch does not grow the call stack.
        pending.insert(pending.end(), n->children.begin(), n->children.end());
        *n = Node();
        m_free.push_back(n);
    }
}

void DocumentTree::adopt(Node *parent, int row, const std::vector<Node *> &nodes)
{
    if (nodes.empty())
        return;
    if (!parent)
        parent = m_root.get();
    if (row < 0 || row > parent->childCount())
        row = parent->childCount();
    // The view hears of an insert only under the root or under a node it has indexed. Children
    // given to an unseen node go in silently.
    const bool told = m_observer && (parent == m_root.get() || parent->known);
    if (told)
        m_observer->beginInsert(parent, row, row + int(nodes.size()) - 1);
    for (Node *node : nodes)
        node->parent = parent;
    parent->children.insert(parent->children.begin() + row, nodes.begin(), nodes.end());
    renumber(parent, row);
    if (told)
        m_observer->endInsert();
}

void DocumentTree::replaceAll(const std::vector<Node *> &topLevel)
{
    if (m_observer)
        m_observer->beginReset();
    // What stays is taken out first, so that giving the rest back leaves it whole.
    for (Node *node : topLevel) {
        if (node->parent) {
            auto &siblings = node->parent->children;
            siblings.erase(siblings.begin() + node->row);
            renumber(node->parent, node->row);
        }
        node->parent = nullptr;
    }
    for (Node *node : m_root->children)
        release(node);
    m_root->children = topLevel;
    for (Node *node : m_root->children)
        node->parent = m_root.get();
    renumber(m_root.get(), 0);
    // The pool and the free list are dropped together, because every pointer in m_free points into
    // m_nodes.
    if (topLevel.empty()) {
        m_nodes.clear();
        m_free.clear();
    }
    if (m_observer)
        m_observer->endReset();
}

void DocumentTree::clear()
{
    replaceAll({});
}

Node *DocumentTree::insert(Node *parent, int row, const QString &text, store::CachedDataSet::Bookmark bookmark)
{
    Node *added = make(text, bookmark);
    adopt(parent, row, {added});
    return added;
}

void DocumentTree::remove(Node *node)
{
    Node *parent = node->parent;
    const int row = node->row;
    // The node must be placed, since its parent is dereferenced. The view is told before the
    // erase, while the old rows still stand.
    if (m_observer)
        m_observer->beginRemove(parent, row);
    parent->children.erase(parent->children.begin() + row);
    renumber(parent, row);
    if (m_observer)
        m_observer->endRemove();
    release(node);
}

void DocumentTree::move(Node *node, Node *newParent, int row)
{
    if (!newParent)
        newParent = m_root.get();
    Node *oldParent = node->parent;
    const int oldRow = node->row;
    if (row < 0 || row > newParent->childCount())
        row = newParent->childCount();
    // Dropping a node on its own row, or on the row just after it, leaves the order as it is, so
    // nothing is announced.
    if (oldParent == newParent && (row == oldRow || row == oldRow + 1))
        return;
    if (m_observer)
        m_observer->beginMove(oldParent, oldRow, newParent, row);
    oldParent->children.erase(oldParent->children.begin() + oldRow);
    // Qt's row convention: the destination row counts the node still in its old place.
    if (oldParent == newParent && row > oldRow)
        --row;
    node->parent = newParent;
    newParent->children.insert(newParent->children.begin() + row, node);
    // Renumbering from 0 covers both the gap and the insertion point. For example, a node moved
    // from row 1 to row 3 of the same parent lands at index 2 and renumbers rows 1 and 2.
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
