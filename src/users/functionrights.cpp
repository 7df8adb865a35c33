/*
 * Sets each flag when a row's trimmed name equals its right's name. Flags are OR-ed, so duplicate
 * rows and order do not matter. With no rows, all three flags stay false.
 */
#include "users/functionrights.h"

#include "store/query.h"
#include "store/rightnames.h"
#include "store/statements.h"
#include "store/value.h"

namespace users {

FunctionRights readFunctionRights(store::Database &db, const QString &userId)
{
    FunctionRights rights;
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::UserRightNames));
    query.bind(QStringLiteral("UserID"), userId);
    query.open();
    while (query.next()) {
        const QString name = store::trimmed(store::toText(query.value(0)));
        rights.add |= name == store::rights::add();
        rights.remove |= name == store::rights::remove();
        rights.exportFiles |= name == store::rights::exportFiles();
    }
    return rights;
}

}
