#include "tree/itemremoval.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/statements.h"
#include "tree/recyclebin.h"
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
    m_ws.awaitWholeTree();
    RecycleBin(m_ws).moveToBin(m_ws.selected());
}

}
