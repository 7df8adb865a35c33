#pragma once

#include "store/query.h"

#include <QString>

namespace store {
class Database;
}

namespace users {

struct CurrentUser;

// The checks of the login window, without the window. Look-ups throw
// store::DatabaseError when the database cannot answer.
class Login
{
public:
    enum class Outcome {
        Ignored,         // the user ID box was empty or blank: nothing happens, nothing counts
        LoggedIn,        // the user record is filled
        Refused,         // unknown user or wrong password; ask again
        TooManyAttempts, // the third refusal: the program ends without a word
    };

    static constexpr int MaxAttempts = 3;

    explicit Login(store::Database &db);

    // Enter in the user ID box: whether a user has exactly this ID (not trimmed).
    bool userExists(const QString &typedId);

    // OK: checks the password of the user with exactly this ID. Stored and typed
    // passwords are compared without their surrounding blanks, letter case counting;
    // a stored null is an empty password.
    Outcome check(const QString &typedId, const QString &typedPassword, CurrentUser &user);

    int attempts() const { return m_attempts; }

private:
    bool find(const QString &typedId);

    store::Database &m_db;
    store::Query m_query;
    int m_attempts = 0;
};

}
