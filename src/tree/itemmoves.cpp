#include "tree/itemmoves.h"

#include "store/apperror.h"
#include "store/savepoint.h"
#include "store/statements.h"
#include "tree/siblingorder.h"
#include "tree/storedparents.h"
#include "tree/workspace.h"

#include <algorithm>

namespace tree {

ItemMoves::ItemMoves(Workspace &ws)
    : m_ws(ws)
{
}

void ItemMoves::moveUp()
{
    moveAmongSiblings(-1);
}

void ItemMoves::moveDown()
{
    moveAmongSiblings(+1);
}

// The two rows trade their stored values; every other sibling, those the user does not
// see included, keeps its own.
void ItemMoves::moveAmongSiblings(int step)
{
    m_ws.awaitWholeTree();
    Node *node = m_ws.selected();
    if (!node)
        return;
    const int from = node->row;
    const int to = from + step;
    if (to < 0 || to >= node->parent->childCount())
        return;
    Node *parent = node->parent;
    m_ws.lock(node);

    std::vector<Node *> shown = childrenOf(parent);
    std::swap(shown[size_t(from)], shown[size_t(to)]);
    const std::vector<StoredChild> stored = storedChildren(m_ws.db(), m_ws.keyOf(parent));
    const std::vector<StoredChild> order = arranged(stored, shown, m_ws);
    // A child moved takes the value of the place it now holds.
    std::vector<std::pair<qint64, qint64>> proposed;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].key != stored[i].key)
            proposed.emplace_back(order[i].key, store::isNull(stored[i].sortId) ? qint64(i) : store::toInt(stored[i].sortId));
    }
    const std::vector<FieldChange> changes = orderFor(m_ws, order, proposed);
    std::vector<qint64> gone = goneFrom(m_ws, parent, stored);
    store::atomically(m_ws.db(), QStringLiteral("MOVE_ITEM"), [&] {
        const std::vector<qint64> goneNow = writeFieldChanges(m_ws, changes);
        gone.insert(gone.end(), goneNow.begin(), goneNow.end());
        store::record(m_ws.db(), store::Act::Move, m_ws.subjectOf(node),
                      step < 0 ? QStringLiteral("上移") : QStringLiteral("下移"));
    });
    m_ws.commit();
    keepInStep(m_ws, changes);
    // Rows count the node in its old place, as the tree's moves do.
    m_ws.tree().move(node, parent, step < 0 ? to : to + 1);
    forgetGone(m_ws, gone);
}

bool ItemMoves::canDrop() const
{
    return m_ws.items().state() == store::CachedDataSet::State::Browse;
}

void ItemMoves::drop(Node *target)
{
    m_ws.awaitWholeTree();
    Node *node = m_ws.selected();
    if (!node || !canDrop())
        return;
    store::ClientDataSet &items = m_ws.items();
    m_ws.lock(node);
    // The target is read again and held, as an edit does: one another workstation deleted
    // leaves the tree, and nothing is put under it.
    if (target)
        m_ws.lock(target);
    const bool moves = !(target && node->isAncestorOf(target));
    const qint64 dragged = store::toInt(items.valueOf(node->bookmark, items.kindCode));
    // Stale trees on two workstations could otherwise make stored parents go round.
    if (moves && target) {
        const qint64 into = store::toInt(items.valueOf(target->bookmark, items.kindCode));
        const std::vector<qint64> above = storedParents(m_ws.db(), into);
        if (std::find(above.begin(), above.end(), dragged) != above.end())
            throw AppError(QStringLiteral("目标项目已被其他用户移到此项目之下，不能移动。"));
    }
    Node *parent = moves ? (target ? target : m_ws.tree().root()) : node->parent;
    // It goes after every stored child of its new parent, hidden ones too.
    std::vector<StoredChild> order = arranged(storedChildren(m_ws.db(), m_ws.keyOf(parent)), childrenOf(parent), m_ws);
    auto inOrder = [&] {
        return std::find_if(order.begin(), order.end(), [dragged](const StoredChild &child) { return child.key == dragged; });
    };
    if (moves && inOrder() != order.end())
        order.erase(inOrder());
    const bool placed = inOrder() != order.end();
    const qint64 value = placed && !store::isNull(inOrder()->sortId) ? store::toInt(inOrder()->sortId)
                         : placed                                   ? qint64(inOrder() - order.begin())
                                                                    : valueAfter(order);
    if (!placed)
        order.push_back({dragged, store::Value()});

    // The whole stored branch keeps its depth one below its parent, items the user does
    // not see included, so that the next load places every item of it.
    const int layer = parent == m_ws.tree().root() ? 1 : m_ws.layerOf(parent) + 1;
    std::vector<FieldChange> depths;
    for (const BranchItem &below : storedBranch(m_ws.db(), dragged)) {
        if (below.layer != layer + below.depth)
            depths.push_back({below.key, items.layer, layer + below.depth});
    }
    const std::vector<FieldChange> changes = orderFor(m_ws, order, {{dragged, value}});
    // Its own value as written: the one proposed, or its place should all be numbered.
    qint64 position = value;
    for (const FieldChange &change : changes) {
        if (change.key == dragged)
            position = change.value;
    }
    const QString parentCode = m_ws.keyOf(parent);
    std::vector<qint64> gone = goneFrom(m_ws, parent, order);
    store::atomically(m_ws.db(), QStringLiteral("DROP_ITEM"), [&] {
        store::Query query(m_ws.db());
        query.setSql(QString::fromLatin1(store::sql::SetItemPlace));
        query.bind(QStringLiteral("ParentCode"), parentCode);
        query.bind(QStringLiteral("Layer"), qint64(layer));
        query.bind(QStringLiteral("SortID"), position);
        query.bind(QStringLiteral("KindCode"), dragged);
        query.executeOnOneRow(store::item::Gone);
        std::vector<FieldChange> others = changes;
        others.erase(std::remove_if(others.begin(), others.end(), [dragged](const FieldChange &change) { return change.key == dragged; }),
                     others.end());
        const std::vector<qint64> goneNow = writeFieldChanges(m_ws, others);
        gone.insert(gone.end(), goneNow.begin(), goneNow.end());
        const std::vector<qint64> goneBelow = writeFieldChanges(m_ws, depths);
        gone.insert(gone.end(), goneBelow.begin(), goneBelow.end());
        store::record(m_ws.db(), store::Act::Move, m_ws.subjectOf(node),
                      parent == m_ws.tree().root() ? QStringLiteral("移到顶层")
                                                   : QStringLiteral("移到“%1”之下").arg(parent->text));
    });
    m_ws.commit();

    items.setStoredValue(node->bookmark, items.parentCode, parentCode);
    items.setStoredValue(node->bookmark, items.layer, qint64(layer));
    items.setStoredValue(node->bookmark, items.sortId, position);
    keepInStep(m_ws, changes);
    keepInStep(m_ws, depths);
    if (moves)
        m_ws.tree().move(node, parent, -1);
    forgetGone(m_ws, gone);
}

}
