#pragma once

#include "store/query.h"

#include <QString>

namespace users {

// Changing one's own password: the old one must be typed as stored (the stored one
// without its surrounding blanks), the new one twice alike; it is stored as typed and
// committed at once.
class PasswordChange
{
public:
    // What the password's column holds.
    static constexpr int MaxPasswordBytes = 10;

    PasswordChange(store::Database &db, const QString &userId);

    // Refuses with a FieldError naming the box to type again.
    void change(const QString &oldPassword, const QString &newPassword, const QString &confirmation);

private:
    store::Database &m_db;
    QString m_userId;
    store::Query sqlPass;
    store::Query update;
};

}
