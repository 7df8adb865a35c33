#pragma once

#include "store/cacheddataset.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace tree {

// One item of the tree: its title, the bookmark of its row in the item data set,
// and its children in the order they were added. Nodes belong to their tree, which
// keeps them in large blocks.
struct Node
{
    Node *parent = nullptr;
    std::vector<Node *> children;
    QString text;
    store::CachedDataSet::Bookmark bookmark = store::CachedDataSet::NoBookmark;
    int row = 0; // position among its siblings
    bool expanded = false;
    // A view made an index of it: changes below it are told. Nodes never shown take
    // their children silently, which keeps a large load from telling every parent.
    bool known = false;
    int selectedImage = 0;

    bool hasChildren() const { return !children.empty(); }
    Node *child(int index) const { return children[size_t(index)]; }
    int childCount() const { return int(children.size()); }
    // Whether this node is other or one of its ancestors.
    bool isAncestorOf(const Node *other) const;
};

// Told of every change of the tree, so that a view can follow it.
class TreeObserver
{
public:
    virtual ~TreeObserver() = default;
    virtual void beginReset() = 0;
    virtual void endReset() = 0;
    // Rows first to last of parent are new (each may bring children of its own).
    virtual void beginInsert(Node *parent, int first, int last) = 0;
    virtual void endInsert() = 0;
    virtual void beginRemove(Node *parent, int row) = 0;
    virtual void endRemove() = 0;
    virtual void beginMove(Node *from, int fromRow, Node *to, int toRow) = 0;
    virtual void endMove() = 0;
    virtual void nodeChanged(Node *node) = 0;
};

// The document tree: an invisible root whose children are the top-level items.
class DocumentTree
{
public:
    DocumentTree();

    DocumentTree(const DocumentTree &) = delete;
    DocumentTree &operator=(const DocumentTree &) = delete;

    Node *root() const { return m_root.get(); }
    bool isEmpty() const { return m_root->children.empty(); }
    Node *firstTopLevel() const { return isEmpty() ? nullptr : m_root->child(0); }

    void setObserver(TreeObserver *observer) { m_observer = observer; }

    // A node of this tree that is in no place yet (its parent null), for adopt().
    Node *make(const QString &text, store::CachedDataSet::Bookmark bookmark);
    // Puts nodes made and not yet placed (with the children they hold) at position row
    // of parent (the root for top-level nodes), in the order given; -1 appends. One
    // notice for the view.
    void adopt(Node *parent, int row, const std::vector<Node *> &nodes);
    // Replaces every node at once (one reset for the view): the nodes given become the
    // top level and every other node goes.
    void replaceAll(const std::vector<Node *> &topLevel);
    void clear();

    // A new node at position row of parent (the root for a top-level node); -1 appends.
    Node *insert(Node *parent, int row, const QString &text, store::CachedDataSet::Bookmark bookmark);
    // Removes a node with its children.
    void remove(Node *node);
    // Moves a node (with its children) to position row among the children of newParent.
    void move(Node *node, Node *newParent, int row);
    void setText(Node *node, const QString &text);

    // Gives a node made and never placed (or taken out) back, with what it holds.
    void release(Node *node);

private:
    static void renumber(Node *parent, int from);

    std::unique_ptr<Node> m_root;
    std::deque<Node> m_nodes;  // every node but the root, made or placed
    std::vector<Node *> m_free; // nodes given back, made again first
    TreeObserver *m_observer = nullptr;
};

}
