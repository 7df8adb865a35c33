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

// Positions in the tree are written, not the stored values: the two rows get the
// places they now have among their siblings.
void ItemMoves::moveAmongSiblings(int step)
{
    Node *node = m_ws.selected();
    if (!node)
        return;
    const int from = node->row;
    const int to = from + step;
    if (to < 0 || to >= node->parent->childCount())
        return;
    Node *parent = node->parent;
    Node *neighbour = parent->child(to);
    m_ws.lock(node);

    std::vector<Node *> children = childrenOf(parent);
    std::swap(children[size_t(from)], children[size_t(to)]);
    const int sortId = m_ws.items().sortId;
    const std::vector<FieldChange> changes =
        orderFor(m_ws, children, {{node->bookmark, sortId, to}, {neighbour->bookmark, sortId, from}});
    std::vector<qint64> gone;
    store::atomically(m_ws.db(), QStringLiteral("MOVE_ITEM"), [&] { gone = writeFieldChanges(m_ws, changes); });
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
    // Stale trees on two workstations could otherwise make stored parents go round.
    if (moves && target) {
        const qint64 dragged = store::toInt(items.valueOf(node->bookmark, items.kindCode));
        const qint64 into = store::toInt(items.valueOf(target->bookmark, items.kindCode));
        const std::vector<qint64> above = storedParents(m_ws.db(), into);
        if (std::find(above.begin(), above.end(), dragged) != above.end())
            throw AppError(QStringLiteral("目标项目已被其他用户移到此项目之下，不能移动。"));
    }
    Node *parent = moves ? (target ? target : m_ws.tree().root()) : node->parent;
    std::vector<Node *> children = childrenOf(parent);
    if (moves) {
        children.erase(std::remove(children.begin(), children.end(), node), children.end());
        children.push_back(node);
    }
    const qint64 position = std::find(children.begin(), children.end(), node) - children.begin();

    // The whole branch keeps its depth one below its parent, so that the next load
    // places every item of it.
    const int layer = parent == m_ws.tree().root() ? 1 : m_ws.layerOf(parent) + 1;
    std::vector<FieldChange> depths;
    std::vector<std::pair<Node *, int>> branch{{node, layer}};
    while (!branch.empty()) {
        const auto [top, topLayer] = branch.back();
        branch.pop_back();
        for (auto &child : top->children) {
            if (m_ws.layerOf(child.get()) != topLayer + 1)
                depths.push_back({child->bookmark, items.layer, topLayer + 1});
            branch.emplace_back(child.get(), topLayer + 1);
        }
    }
    const std::vector<FieldChange> order = orderFor(m_ws, children, {{node->bookmark, items.sortId, position}});
    const QString parentCode = m_ws.keyOf(parent);
    std::vector<qint64> gone;
    store::atomically(m_ws.db(), QStringLiteral("DROP_ITEM"), [&] {
        store::Query query(m_ws.db());
        query.setSql(QString::fromLatin1(store::sql::SetItemPlace));
        query.bind(QStringLiteral("ParentCode"), parentCode);
        query.bind(QStringLiteral("Layer"), qint64(layer));
        query.bind(QStringLiteral("SortID"), position);
        query.bind(QStringLiteral("KindCode"), store::toInt(items.valueOf(node->bookmark, items.kindCode)));
        query.executeOnOneRow(store::item::Gone);
        gone = writeFieldChanges(m_ws, order);
        const std::vector<qint64> goneBelow = writeFieldChanges(m_ws, depths);
        gone.insert(gone.end(), goneBelow.begin(), goneBelow.end());
    });
    m_ws.commit();

    items.setStoredValue(node->bookmark, items.parentCode, parentCode);
    items.setStoredValue(node->bookmark, items.layer, qint64(layer));
    items.setStoredValue(node->bookmark, items.sortId, position);
    keepInStep(m_ws, order);
    keepInStep(m_ws, depths);
    if (moves)
        m_ws.tree().move(node, parent, -1);
    forgetGone(m_ws, gone);
}

}
