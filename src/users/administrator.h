#pragma once

#include <QString>

namespace users {

// The administrator is the user whose ID is exactly "admin" as stored; no other ID,
// whatever its blanks or letter case, is the administrator.
bool isAdministrator(const QString &userId);

}
