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
    store::Query &query = m_ws.QyTemp;
    query.close();
    query.setSql(QString::fromLatin1(store::sql::ChildCount));
    query.bind(QStringLiteral("ParentCode"), key);
    query.open();
    const bool children = query.next() && store::toInt(query.value(0)) > 0;
    query.close();
    return children;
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
    const QString key = m_ws.keyOf(node);
    const qint64 kindCode = key.toLongLong();
    store::Query &query = m_ws.QyTemp;
    store::atomically(m_ws.db(), QStringLiteral("DELETE_ITEM"), [&] {
        for (const char *sql : {store::sql::DeleteFile, store::sql::DeleteItem}) {
            query.close();
            query.setSql(QString::fromLatin1(sql));
            query.bind(QStringLiteral("KindCode"), kindCode);
            query.bind(QStringLiteral("OLD_KINDCODE"), kindCode);
            query.execute();
        }
    });
    m_ws.db().commitRetaining();

    // The delete is done; what follows shows it.
    m_ws.index().remove(key);
    m_ws.items().forgetRow(node->bookmark);
    Node *parent = node->parent;
    Node *next = node->row + 1 < parent->childCount() ? parent->child(node->row + 1)
                 : node->row > 0                      ? parent->child(node->row - 1)
                 : parent != m_ws.tree().root()       ? parent
                                                      : nullptr;
    m_ws.selectOnly(next);
    m_ws.tree().remove(node);
    if (next)
        m_ws.items().gotoBookmark(next->bookmark);
    else
        m_ws.showCurrentItem();
}

}
