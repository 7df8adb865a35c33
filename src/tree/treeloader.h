#pragma once

#include "store/cacheddataset.h"

#include <QString>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace store {
class ClientDataSet;
class Query;
}

namespace tree {

class DocumentTree;
class NodeIndex;
struct Node;

// What the tree needs of one item row, taken from it as it is read.
struct ItemFacts
{
    qint64 key = 0;
    // The parent's key: 0 for the top level, none for a parent code that names no item.
    std::optional<qint64> parent;
    QString title; // trimmed
};

// The facts of the query's current row, an item row.
ItemFacts factsOf(const store::Query &row, int keyColumn, int parentColumn, int titleColumn);

// Builds the tree from item rows as they come, in the load order (by layer and position),
// a part at a time. Every row gets a node: under its parent once the parent is in (so a
// parent read after its child still takes it), at the top level when its parent is
// hidden from the user, missing, or part of a loop of parents. A node goes into the tree
// and the index only once it hangs from the top level; the tree's view is told once per
// parent and part.
class TreeAssembly
{
public:
    TreeAssembly(store::ClientDataSet &items, DocumentTree &tree, NodeIndex &index);

    // Rows appended to the item data set, from bookmark first on, one per fact.
    void add(store::CachedDataSet::Bookmark first, const std::vector<ItemFacts> &facts);
    // Parents that will never come: the nodes waiting for them go to the top level, each
    // where its row came in the load order.
    void release(const std::vector<qint64> &keys);
    // Every row is in: the nodes whose parent never came go to the top level, each where
    // its row came in the load order (a loop of parents is cut where it was entered).
    void finish();
    // An item whose node was taken out while rows still come: rows below it are dropped.
    void forget(qint64 key) { m_gone.insert(key); }

private:
    // Nodes hung under a parent during one part, in order.
    struct Group
    {
        Node *parent;
        std::vector<Node *> children;
    };
    void hang(Node *parent, Node *node, std::vector<Group> &groups, std::unordered_map<Node *, size_t> &groupOf);
    void index(Node *top);
    // Puts waiting nodes at the top level by their load positions.
    void placeAtTop(std::vector<std::pair<int, Node *>> orphans);

    store::ClientDataSet &m_items;
    DocumentTree &m_tree;
    NodeIndex &m_index;
    int m_seq = 0;
    std::unordered_map<qint64, Node *> m_detached;               // made, not yet hanging from the top
    std::unordered_map<qint64, std::vector<Node *>> m_waitingFor; // parent key -> nodes waiting for it
    std::unordered_map<const Node *, int> m_seqOf;                // load positions of top-level and waiting nodes
    std::unordered_set<qint64> m_gone;
};

// Opens the item data set for the user and builds the tree and the index from all its
// rows at once, without moving it.
void loadTree(store::ClientDataSet &items, const QString &userId, bool administrator, DocumentTree &tree,
              NodeIndex &index);

}
