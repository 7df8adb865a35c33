#include "tree/itemremoval.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/savepoint.h"
#include "store/statements.h"
#include "tree/workspace.h"

namespace tree {

ItemRemoval::ItemRemoval(Workspace &ws)
    : m_ws(ws)
{
}

bool ItemRemoval::hasStoredChildren(const QString &key)
{
    store::Query query(m_ws.db());
    query.setSql(QString::fromLatin1(store::sql::ChildCount));
    query.bind(QStringLiteral("ParentCode"), key);
    query.open();
    return query.next() && store::toInt(query.value(0)) > 0;
}

bool ItemRemoval::canRemoveSelected()
{
    Node *node = m_ws.selected();
    if (!node || m_ws.items().state() != store::CachedDataSet::State::Browse)
        return false;
    if (node->hasChildren() || hasStoredChildren(m_ws.keyOf(node)))
        throw AppError(QStringLiteral("含有子项，请先删除子项！"));
    return true;
}

void ItemRemoval::removeSelected()
{
    Node *node = m_ws.selected();
    m_ws.lock(node);
    const qint64 kindCode = m_ws.keyOf(node).toLongLong();
    store::Query query(m_ws.db());
    store::atomically(m_ws.db(), QStringLiteral("DELETE_ITEM"), [&] {
        query.setSql(QString::fromLatin1(store::sql::DeleteFile));
        query.bind(QStringLiteral("KindCode"), kindCode);
        query.execute();
        query.setSql(QString::fromLatin1(store::sql::DeleteItem));
        query.bind(QStringLiteral("OLD_KINDCODE"), kindCode);
        query.executeOnOneRow(store::item::Gone);
    });
    m_ws.commit();
    // The delete is done; what follows shows it.
    m_ws.forgetNode(node);
}

}
