#pragma once

#include <QString>

namespace store {
class Query;
}

namespace users {

// The function rights a user holds, as granted in SaleGroup.
struct FunctionRights
{
    bool add = false;
    bool remove = false;
    bool exportFiles = false;
};

// Reads the rights of exactly this user ID through the given scratch query. A right
// is held when some row's GroupID, blanks removed, is its name; other texts count for nothing.
FunctionRights readFunctionRights(store::Query &query, const QString &userId);

}
