/*
 * Decides administrator status by one exact string comparison, shared by CurrentUser and
 * UserAccounts.
 */
#include "users/administrator.h"

namespace users {

bool isAdministrator(const QString &userId)
{
    return userId == QLatin1String("admin");
}

}
