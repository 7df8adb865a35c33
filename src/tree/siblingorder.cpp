/*
 * Works out the SORTID that places a new child among its stored siblings, and keeps those
 * siblings' values strictly rising. It reads the children as stored, notes the shown children
 * whose rows no longer exist, and arranges the stored children in the order the tree shows them.
 * NewChildPlace picks the slot and value when it is built. makeRoom(key) then shifts later
 * siblings, inserts the key and renumbers where needed, writing each change to the database.
 * keepInStep mirrors the written values into the dataset and drops nodes found gone, so it belongs
 * after makeRoom.
 */
#include "tree/siblingorder.h"

#include "store/query.h"
#include "store/statements.h"
#include "tree/workspace.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace tree {

namespace {

qint64 keyOfNode(const Workspace &ws, const Node *node)
{
    // Reads the kindCode column of the dataset row the node's bookmark points to.
    return store::toInt(ws.items().valueOf(node->bookmark, ws.items().kindCode));
}

}

std::vector<Node *> childrenOf(const Node *parent)
{
    return parent->children;
}

std::vector<StoredChild> storedChildren(store::Database &db, const QString &parentCode)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::StoredChildren));
    query.bind(QStringLiteral("ParentCode"), parentCode);
    query.open();
    std::vector<StoredChild> children;
    // sortId is kept as the raw value, so it may be null.
    while (query.next())
        children.push_back({query.asInt(QStringLiteral("KINDCODE")), query.value(QStringLiteral("SORTID"))});
    query.close();
    return children;
}

// Only shown children missing from `stored` are looked up. Such a child is gone when ItemParent
// returns no row for its key. One that still has a row, stored under another parent, is not
// counted as gone.
std::vector<qint64> goneFrom(Workspace &ws, const Node *parent, const std::vector<StoredChild> &stored)
{
    std::unordered_set<qint64> here;
    for (const StoredChild &child : stored)
        here.insert(child.key);
    std::vector<qint64> gone;
    store::Query exists(ws.db());
    exists.setSql(QString::fromLatin1(store::sql::ItemParent));
    for (const auto &child : parent->children) {
        const qint64 key = keyOfNode(ws, child);
        if (here.count(key))
            continue;
        exists.bind(QStringLiteral("KindCode"), key);
        exists.open();
        if (!exists.next())
            gone.push_back(key);
        exists.close();
    }
    return gone;
}

// The slots held by shown children are refilled with those children in shown order, and every
// other child keeps its slot. Example: stored A,B,C with C,A shown gives C,B,A.
std::vector<StoredChild> arranged(const std::vector<StoredChild> &stored, const std::vector<Node *> &shown,
                                  const Workspace &ws)
{
    std::unordered_map<qint64, size_t> where;
    for (size_t i = 0; i < stored.size(); ++i)
        where.emplace(stored[i].key, i);
    // The shown children that are stored here, in their new order; a child shown here but
    // stored elsewhere (its parent hidden, or moved by another workstation) has no place.
    std::vector<size_t> shownStored;
    std::unordered_set<qint64> shownKeys;
    for (const Node *node : shown) {
        const qint64 key = keyOfNode(ws, node);
        const auto found = where.find(key);
        // A key shown twice takes only one slot, so `next` is advanced once per key in shownKeys.
        if (found != where.end() && shownKeys.insert(key).second)
            shownStored.push_back(found->second);
    }
    std::vector<StoredChild> order;
    order.reserve(stored.size());
    auto next = shownStored.begin();
    for (const StoredChild &child : stored)
        order.push_back(shownKeys.count(child.key) ? stored[*next++] : child);
    return order;
}

// A proposed value replaces a child's stored one by key. The values are kept only when none is
// null and each is greater than the one before. Otherwise every child is renumbered 0..n-1; for
// example 3,5,5 becomes 0,1,2. Only values that differ from the stored ones are returned.
std::vector<FieldChange> orderFor(const Workspace &ws, const std::vector<StoredChild> &children,
                                  const std::vector<std::pair<qint64, qint64>> &proposed)
{
    const int field = ws.items().sortId;
    std::vector<store::Value> values;
    values.reserve(children.size());
    for (const StoredChild &child : children) {
        const auto given = std::find_if(proposed.begin(), proposed.end(),
                                        [&child](const auto &value) { return value.first == child.key; });
        values.push_back(given == proposed.end() ? child.sortId : store::Value(given->second));
    }
    bool rising = true;
    for (size_t i = 0; i < values.size() && rising; ++i)
        rising = !store::isNull(values[i]) && (i == 0 || store::toInt(values[i]) > store::toInt(values[i - 1]));
    std::vector<FieldChange> changes;
    for (size_t i = 0; i < children.size(); ++i) {
        const store::Value value = rising ? values[i] : store::Value(qint64(i));
        if (children[i].sortId != value)
            changes.push_back({children[i].key, field, store::toInt(value)});
    }
    return changes;
}

// This is one past the largest non-null value, or 0 when every value is null or there are no
// children.
qint64 valueAfter(const std::vector<StoredChild> &children)
{
    qint64 last = -1;
    for (const StoredChild &child : children) {
        if (!store::isNull(child.sortId))
            last = std::max(last, store::toInt(child.sortId));
    }
    return last + 1;
}

// Two prepared statements are reused across the loop. A change to a field other than sortId is
// written as a layer. A statement that updates no row means the item is gone, and its key is
// returned.
std::vector<qint64> writeFieldChanges(Workspace &ws, const std::vector<FieldChange> &changes)
{
    std::vector<qint64> gone;
    const store::ClientDataSet &items = ws.items();
    store::Query order(ws.db());
    store::Query layer(ws.db());
    order.setSql(QString::fromLatin1(store::sql::SetItemOrder));
    layer.setSql(QString::fromLatin1(store::sql::SetItemLayer));
    for (const FieldChange &change : changes) {
        const bool isOrder = change.field == items.sortId;
        store::Query &statement = isOrder ? order : layer;
        statement.bind(isOrder ? QStringLiteral("SortID") : QStringLiteral("Layer"), change.value);
        statement.bind(QStringLiteral("KindCode"), change.key);
        if (statement.execute() == 0)
            gone.push_back(change.key);
    }
    return gone;
}

void keepInStep(Workspace &ws, const std::vector<FieldChange> &changes)
{
    for (const FieldChange &change : changes) {
        // Items with no node in the tree are skipped.
        if (const Node *node = ws.nodeOf(change.key))
            ws.items().setStoredValue(node->bookmark, change.field, change.value);
    }
}

void forgetGone(Workspace &ws, const std::vector<qint64> &gone)
{
    for (const qint64 key : gone) {
        if (Node *node = ws.nodeOf(key))
            ws.forgetNode(node);
    }
}

// The slot defaults to the end, or to one past `after` when `after` is stored here. The first
// stored child shown at `row` or later overrides both; a negative row skips that search.
NewChildPlace::NewChildPlace(Workspace &ws, Node *parent, int row, const Node *after)
    : m_ws(ws)
    , m_parentCode(ws.keyOf(parent))
{
    const std::vector<StoredChild> stored = storedChildren(ws.db(), m_parentCode);
    m_gone = goneFrom(ws, parent, stored);
    // Alike values come in the order the tree shows them.
    m_children = arranged(stored, childrenOf(parent), ws);
    auto storedAt = [this](const Node *node) -> std::optional<size_t> {
        const qint64 key = keyOfNode(m_ws, node);
        const auto found = std::find_if(m_children.begin(), m_children.end(),
                                        [key](const StoredChild &child) { return child.key == key; });
        return found == m_children.end() ? std::nullopt : std::optional<size_t>(found - m_children.begin());
    };
    m_at = m_children.size();
    if (after) {
        if (const auto at = storedAt(after))
            m_at = *at + 1;
    }
    for (int i = std::max(row, 0); row >= 0 && i < parent->childCount(); ++i) {
        if (const auto at = storedAt(parent->child(i))) {
            m_at = *at;
            break;
        }
    }
    // With sortIds 0,1,4, slot 2 takes 4 and slot 3 takes valueAfter, that is 5. A slot holding a
    // null value takes its own index.
    const bool before = m_at < m_children.size() && !store::isNull(m_children[m_at].sortId);
    m_sortId = before ? store::toInt(m_children[m_at].sortId)
                      : m_at < m_children.size() ? qint64(m_at) : valueAfter(m_children);
}

void NewChildPlace::makeRoom(qint64 key)
{
    const int field = m_ws.items().sortId;
    // This works on a copy, so m_children still holds the values as read.
    std::vector<StoredChild> order = m_children;
    // One statement moves the later values on, as many as there are.
    if (m_at < order.size()) {
        for (StoredChild &child : order) {
            // These steps mirror in memory what ShiftSiblings does in the database, so orderFor
            // sees the shifted values.
            if (!store::isNull(child.sortId) && store::toInt(child.sortId) >= m_sortId) {
                child.sortId = store::toInt(child.sortId) + 1;
                m_written.push_back({child.key, field, store::toInt(child.sortId)});
            }
        }
        store::Query shift(m_ws.db());
        shift.setSql(QString::fromLatin1(store::sql::ShiftSiblings));
        shift.bind(QStringLiteral("ParentCode"), m_parentCode);
        shift.bind(QStringLiteral("SortID"), m_sortId);
        shift.bind(QStringLiteral("KindCode"), key);
        shift.execute();
    }
    order.insert(order.begin() + qsizetype(m_at), StoredChild{key, m_sortId});
    // A key may end up in m_written both from the shift and from the renumbering. keepInStep
    // applies the entries in order, so the later value wins.
    const std::vector<FieldChange> renumbered = orderFor(m_ws, order, {});
    const std::vector<qint64> gone = writeFieldChanges(m_ws, renumbered);
    m_gone.insert(m_gone.end(), gone.begin(), gone.end());
    m_written.insert(m_written.end(), renumbered.begin(), renumbered.end());
}

void NewChildPlace::keepInStep()
{
    // Values are written to the dataset before the gone nodes are forgotten.
    tree::keepInStep(m_ws, m_written);
    forgetGone(m_ws, m_gone);
}

}
