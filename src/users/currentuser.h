#pragma once

#include "users/administrator.h"

#include <QString>

namespace users {

// The logged-in user, filled once by a successful login and never changed afterwards.
struct CurrentUser
{
    // Exactly as stored, not trimmed: compared with "admin" and bound into queries as is.
    QString userId;
    // Trimmed, as the status bar shows it.
    QString userName;
    bool loggedIn = false;

    bool isAdministrator() const { return users::isAdministrator(userId); }
};

}
