#pragma once

#include <QString>

namespace store {
class Database;
}

namespace users {

// The function rights a user holds, as granted in SaleGroup.
struct FunctionRights
{
    bool add = false;
    bool remove = false;
    bool exportFiles = false;
};

// Reads the rights of exactly this user ID. A right is held when some row's GroupID,
// blanks removed, is its name; other texts count for nothing.
FunctionRights readFunctionRights(store::Database &db, const QString &userId);

}
