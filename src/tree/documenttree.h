#pragma once

#include "store/cacheddataset.h"

#include <QString>

#include <memory>
#include <vector>

namespace tree {

// One item of the tree: its title, the bookmark of its row in the item data set,
// and its children in the order they were added.
struct Node
{
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    QString text;
    store::CachedDataSet::Bookmark bookmark = store::CachedDataSet::NoBookmark;
    int row = 0; // position among its siblings
    bool expanded = false;
    int selectedImage = 0;

    bool hasChildren() const { return !children.empty(); }
    Node *child(int index) const { return children[size_t(index)].get(); }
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
    virtual void beginInsert(Node *parent, int row) = 0;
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

    Node *root() const { return m_root.get(); }
    bool isEmpty() const { return m_root->children.empty(); }
    Node *firstTopLevel() const { return isEmpty() ? nullptr : m_root->child(0); }

    void setObserver(TreeObserver *observer) { m_observer = observer; }

    // Replaces every node at once (one reset for the view).
    void replaceAll(std::vector<std::unique_ptr<Node>> topLevel);
    void clear();

    // A new node at position row of parent (the root for a top-level node); -1 appends.
    Node *insert(Node *parent, int row, const QString &text, store::CachedDataSet::Bookmark bookmark);
    // Removes a node with its children.
    void remove(Node *node);
    // Moves a node (with its children) to position row among the children of newParent.
    void move(Node *node, Node *newParent, int row);
    void setText(Node *node, const QString &text);

private:
    static void renumber(Node *parent, int from);

    std::unique_ptr<Node> m_root;
    TreeObserver *m_observer = nullptr;
};

}
