#pragma once

#include "store/cacheddataset.h"

#include <array>

namespace store {
class Database;
}

namespace users {

// The function rights in the order the user window lists them: add, delete, export.
using RightTicks = std::array<bool, 3>;

// The users and their function rights, as the administrator keeps them: the user data set
// over MSysUsers and the SaleGroup rows of each user.
class UserAccounts
{
public:
    // Field positions in the user data set.
    static constexpr int UserId = 0;
    static constexpr int PositionId = 1;
    static constexpr int UserName = 2;
    static constexpr int Password = 3;

    explicit UserAccounts(store::Database &db);

    // The size in bytes of a text column of a user's row.
    static int textSize(int field);

    store::CachedDataSet &users() { return QyUser; }
    // Reads every user; the first becomes current.
    void open();

    // The rights the current user record holds; none for a new record.
    RightTicks rightsOfCurrent();

    // A new, empty user record ("013" as its position, no password).
    void add();
    // Writes the user record and exactly the ticked rights as one step, and commits. A new
    // ID is stored trimmed; one that is empty once trimmed, or that another user's ID is
    // once trimmed, is refused, as are an empty name (blanks count as a name) and a
    // character the database cannot hold, before anything is written; when the database
    // refuses the row, no right of any user has changed.
    void save(const RightTicks &ticks);
    void cancel();
    // Whether the current record is the administrator, who is never deleted.
    bool isAdministratorRecord() const;
    // Empties the current user's password, as a new user's is, and commits: a user who
    // forgot it logs in with an empty one and sets a new one.
    void resetPasswordOfCurrent();
    // Deletes the current user's row (its rights and document grants stay) and commits.
    // A failure undoes the delete and is reported as "数据处理失败！".
    void removeCurrent();

private:
    store::Database &m_db;
    store::CachedDataSet QyUser;
};

}
