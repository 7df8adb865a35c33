/*
 * Inserts a visible Roles row for the current user on a new item, except when no user is set or
 * the ID is "admin". It commits nothing itself.
 */
#include "tree/creatorgrant.h"

#include "store/query.h"
#include "store/statements.h"
#include "tree/workspace.h"

namespace tree {

void grantToCreator(Workspace &ws, qint64 key)
{
    const QString user = ws.userId();
    if (user.isEmpty() || user == QLatin1String("admin"))
        return;
    store::Query grant(ws.db());
    grant.setSql(QString::fromLatin1(store::sql::InsertGrant));
    grant.bind(QStringLiteral("KindCode"), key);
    grant.bind(QStringLiteral("UserID"), user);
    grant.execute();
}

}
