#include "tree/siblingorder.h"

#include "store/statements.h"
#include "tree/workspace.h"

namespace tree {

std::vector<Node *> childrenOf(const Node *parent)
{
    std::vector<Node *> children;
    children.reserve(parent->children.size());
    for (const auto &child : parent->children)
        children.push_back(child.get());
    return children;
}

std::vector<FieldChange> orderFor(const Workspace &ws, const std::vector<Node *> &children,
                                  const std::vector<FieldChange> &placed)
{
    const store::ClientDataSet &items = ws.items();
    auto valueOf = [&](const Node *child) -> store::Value {
        for (const FieldChange &change : placed) {
            if (change.row == child->bookmark)
                return change.value;
        }
        return items.valueOf(child->bookmark, items.sortId);
    };
    qint64 previous = -1;
    bool rising = true;
    for (const Node *child : children) {
        const store::Value sort = valueOf(child);
        if (store::isNull(sort) || store::toInt(sort) <= previous) {
            rising = false;
            break;
        }
        previous = store::toInt(sort);
    }

    std::vector<FieldChange> changes;
    if (rising) {
        for (const FieldChange &change : placed) {
            if (items.valueOf(change.row, change.field) != store::Value(change.value))
                changes.push_back(change);
        }
        return changes;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (items.valueOf(children[i]->bookmark, items.sortId) != store::Value(qint64(i)))
            changes.push_back({children[i]->bookmark, items.sortId, qint64(i)});
    }
    return changes;
}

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
        const qint64 key = store::toInt(items.valueOf(change.row, items.kindCode));
        statement.bind(QStringLiteral("KindCode"), key);
        if (statement.execute() == 0)
            gone.push_back(key);
    }
    return gone;
}

void keepInStep(Workspace &ws, const std::vector<FieldChange> &changes)
{
    for (const FieldChange &change : changes)
        ws.items().setStoredValue(change.row, change.field, change.value);
}

void forgetGone(Workspace &ws, const std::vector<qint64> &gone)
{
    for (const qint64 key : gone) {
        if (Node *node = ws.nodeOf(key))
            ws.forgetNode(node);
    }
}

}
