/*
 * Turns item rows into tree nodes. factsOf and loadTree take the key, the parent key and the title
 * from each row. TreeAssembly::add hangs each row's node under its parent when that parent is
 * indexed; otherwise it keeps the node detached and waiting, and the state in m_detached,
 * m_waitingFor, m_seqOf and m_gone carries over from one part to the next. Children hung during a
 * part are grouped by parent, so the tree's view learns of them once. release and finish move
 * waiting nodes to the top level by load position, and finish must come after the last part.
 */
#include "tree/treeloader.h"

#include "store/clientdataset.h"
#include "store/query.h"
#include "tree/documenttree.h"
#include "tree/nodeindex.h"

#include <algorithm>
#include <iterator>

namespace tree {

namespace {

// "0" is the top level; any other code is whatever NodeIndex::keyIn reads from it.
std::optional<qint64> parentIn(const QString &code)
{
    const QString parent = store::trimmed(code);
    return parent == QLatin1String("0") ? std::optional<qint64>(0) : NodeIndex::keyIn(parent);
}

// The same, read from the bytes as stored: a key is ASCII, so anything else names none.
std::optional<qint64> parentIn(const char *data, int size)
{
    // Bytes at or below 0x20 are trimmed from both ends, e.g. " 12 " becomes "12", without
    // building a QString.
    while (size > 0 && static_cast<unsigned char>(data[size - 1]) <= 0x20)
        --size;
    while (size > 0 && static_cast<unsigned char>(*data) <= 0x20) {
        ++data;
        --size;
    }
    // After trimming, a code longer than 32 characters names no item, since it is copied into this
    // fixed buffer.
    char16_t text[32];
    if (size > int(std::size(text)))
        return std::nullopt;
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return std::nullopt;
        text[i] = char16_t(data[i]);
    }
    const QStringView parent(text, size);
    return parent == u"0" ? std::optional<qint64>(0) : NodeIndex::keyIn(parent);
}

}

ItemFacts factsOf(const store::Query &row, int keyColumn, int parentColumn, int titleColumn)
{
    ItemFacts facts;
    facts.key = store::toInt(row.value(keyColumn));
    const char *data = nullptr;
    int size = 0;
    // When rawText gives the bytes, no text value is built; otherwise the text form is parsed.
    facts.parent = row.rawText(parentColumn, &data, &size) ? parentIn(data, size)
                                                            : parentIn(store::toText(row.value(parentColumn)));
    facts.title = store::trimmed(store::toText(row.value(titleColumn)));
    return facts;
}

TreeAssembly::TreeAssembly(store::ClientDataSet &items, DocumentTree &tree, NodeIndex &index)
    : m_items(items)
    , m_tree(tree)
    , m_index(index)
{
}

// Walks the branch with an explicit stack. Each node joins the index and leaves m_detached, since
// the whole branch now hangs from the top.
void TreeAssembly::index(Node *top)
{
    std::vector<Node *> pending{top};
    while (!pending.empty()) {
        Node *node = pending.back();
        pending.pop_back();
        const qint64 key = store::toInt(m_items.valueOf(node->bookmark, m_items.kindCode));
        m_detached.erase(key);
        m_index.add(key, node);
        pending.insert(pending.end(), node->children.begin(), node->children.end());
    }
}

void TreeAssembly::hang(Node *parent, Node *node, std::vector<Group> &groups,
                        std::unordered_map<Node *, size_t> &groupOf)
{
    // Groups keep the order in which parents were first met; groupOf holds each group's position.
    const auto [at, added] = groupOf.try_emplace(parent, groups.size());
    if (added)
        groups.push_back({parent, {}});
    groups[at->second].children.push_back(node);
}

void TreeAssembly::add(store::CachedDataSet::Bookmark first, const std::vector<ItemFacts> &facts)
{
    Node *root = m_tree.root();
    std::vector<Group> groups;
    std::unordered_map<Node *, size_t> groupOf;
    std::vector<store::CachedDataSet::Bookmark> dropped;
    for (size_t i = 0; i < facts.size(); ++i) {
        const ItemFacts &f = facts[i];
        // Every row takes a position, dropped ones too, so positions follow row order across
        // parts.
        const int seq = m_seq++;
        const store::CachedDataSet::Bookmark bookmark = first + store::CachedDataSet::Bookmark(i);
        // A row is dropped when its key already has a node, is detached, or is gone. It is also
        // dropped when its parent is gone, and then its own key becomes gone too, so its
        // descendants are dropped in turn.
        if (m_index.find(f.key) || m_detached.count(f.key) || m_gone.count(f.key)
            || (f.parent && m_gone.count(*f.parent))) {
            if (f.parent && m_gone.count(*f.parent))
                m_gone.insert(f.key);
            dropped.push_back(bookmark);
            continue;
        }
        Node *node = m_tree.make(f.title, bookmark);
        const qint64 parentKey = f.parent.value_or(0);
        // A parent code equal to the item's own key counts as the top level.
        Node *parent = parentKey == 0 || parentKey == f.key ? root : m_index.find(parentKey);
        bool hanging = parent != nullptr;
        if (hanging) {
            hang(parent, node, groups, groupOf);
            m_index.add(f.key, node);
            if (parent == root)
                m_seqOf[node] = seq;
        } else {
            m_detached.emplace(f.key, node);
            // E.g. C (parent B) arrives, then D (parent C), with B not yet in: C waits for B, D
            // goes straight under the detached C, and when B arrives C joins it with D.
            const auto detachedParent = m_detached.find(parentKey);
            if (detachedParent != m_detached.end()) {
                // Below a node that waits itself: no view knows either yet.
                node->parent = detachedParent->second;
                node->row = detachedParent->second->childCount();
                detachedParent->second->children.push_back(node);
            } else {
                m_waitingFor[parentKey].push_back(node);
                m_seqOf[node] = seq;
            }
        }
        // The nodes that waited for this one come under it, unless they are above it
        // (a loop of parents), in the order they came.
        const auto waiting = m_waitingFor.find(f.key);
        if (waiting == m_waitingFor.end())
            continue;
        std::vector<Node *> stillWaiting;
        for (Node *child : waiting->second) {
            if (child->isAncestorOf(node)) {
                // Staying in m_waitingFor, with its position kept in m_seqOf, lets release or
                // finish put it at the top.
                stillWaiting.push_back(child);
                continue;
            }
            m_seqOf.erase(child);
            // Under a hanging node, the child's branch joins the index now; under a detached one,
            // it follows its parent later.
            if (hanging) {
                hang(node, child, groups, groupOf);
                index(child);
            } else {
                child->parent = node;
                child->row = node->childCount();
                node->children.push_back(child);
            }
        }
        if (stillWaiting.empty())
            m_waitingFor.erase(waiting);
        else
            waiting->second = std::move(stillWaiting);
    }
    // Nodes new in this part take their children silently; those already shown are told.
    for (const Group &group : groups) {
        // Bookmarks rise part by part, so a bookmark at or after first means the parent was made
        // in this part. New parents take their children here, before the adopt loop, so that a new
        // parent is adopted already carrying them.
        if (group.parent->bookmark < first || group.parent == root)
            continue;
        for (Node *child : group.children) {
            child->parent = group.parent;
            child->row = group.parent->childCount();
            group.parent->children.push_back(child);
        }
    }
    for (const Group &group : groups) {
        if (group.parent->bookmark >= first && group.parent != root)
            continue;
        m_tree.adopt(group.parent, -1, group.children);
    }
    // Dropped rows leave the data set only after the loop, because bookmarks in this part are
    // computed as first plus index.
    for (const store::CachedDataSet::Bookmark bookmark : dropped)
        m_items.forgetRow(bookmark);
}

void TreeAssembly::release(const std::vector<qint64> &keys)
{
    std::vector<std::pair<int, Node *>> orphans;
    for (const qint64 key : keys) {
        const auto waiting = m_waitingFor.find(key);
        if (waiting == m_waitingFor.end())
            continue;
        // Every waiting node has a position, recorded when it began to wait.
        for (Node *node : waiting->second)
            orphans.emplace_back(m_seqOf.at(node), node);
        m_waitingFor.erase(waiting);
    }
    placeAtTop(std::move(orphans));
}

void TreeAssembly::finish()
{
    std::vector<std::pair<int, Node *>> orphans;
    for (const auto &[key, nodes] : m_waitingFor) {
        for (Node *node : nodes)
            orphans.emplace_back(m_seqOf.at(node), node);
    }
    placeAtTop(std::move(orphans));
    m_waitingFor.clear();
    m_detached.clear();
    m_seqOf.clear();
}

void TreeAssembly::placeAtTop(std::vector<std::pair<int, Node *>> orphans)
{
    // Pairs sort by load position.
    std::sort(orphans.begin(), orphans.end());
    // Each before the first top-level node that came after it: the top level is in load
    // order, and so are the orphans, so one walk finds every place.
    Node *root = m_tree.root();
    int row = 0;
    // E.g. top-level positions 0, 5 and 9 with orphans 3, 4 and 12: the walk stops at 5, so 3 and
    // 4 go in at row 1; then it passes 5 and 9, and 12 goes in at the end.
    for (size_t i = 0; i < orphans.size();) {
        while (row < root->childCount()) {
            const auto known = m_seqOf.find(root->child(row));
            if (known != m_seqOf.end() && known->second > orphans[i].first)
                break;
            ++row;
        }
        std::vector<Node *> here;
        // -1 means no top-level node follows, so every remaining orphan goes at the end.
        const int before = row < root->childCount() ? m_seqOf.at(root->child(row)) : -1;
        for (; i < orphans.size() && (before < 0 || orphans[i].first < before); ++i) {
            index(orphans[i].second);
            here.push_back(orphans[i].second);
        }
        m_tree.adopt(root, row, here);
        row += int(here.size());
    }
}

void loadTree(store::ClientDataSet &items, const QString &userId, bool administrator, DocumentTree &tree,
              NodeIndex &index)
{
    // The index and the tree go first; their nodes hold bookmarks into the data set being
    // reopened.
    index.clear();
    tree.clear();
    items.close();
    items.setUser(userId, administrator);
    items.open();

    const int count = items.rowCount();
    std::vector<ItemFacts> facts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ItemFacts &f = facts[size_t(i)];
        f.key = store::toInt(items.valueAt(i, items.kindCode));
        f.parent = parentIn(store::toText(items.valueAt(i, items.parentCode)));
        f.title = store::trimmed(store::toText(items.valueAt(i, items.title)));
    }
    index.reserve(count);
    TreeAssembly assembly(items, tree, index);
    // A data set just opened numbers its rows from 0.
    assembly.add(0, facts);
    // With every row in one part, finish puts each node still waiting at the top level.
    assembly.finish();
}

}
