/*
 * Changes the logged-in user's password with two prepared queries: sqlPass reads the stored
 * password and update writes the new one. The checks run in the order old password, confirmation,
 * length, so the first failing box is the one named. The write and its record happen in one
 * atomically block, followed by a commit.
 */
#include "users/passwordchange.h"

#include "store/actionrecord.h"
#include "store/database.h"
#include "store/gb2312.h"
#include "store/savepoint.h"
#include "store/statements.h"
#include "users/fielderror.h"

namespace users {

PasswordChange::PasswordChange(store::Database &db, const QString &userId)
    : m_db(db)
    , m_userId(userId)
    , sqlPass(db)
    , update(db)
{
    sqlPass.setSql(QString::fromLatin1(store::sql::UserPassword));
    update.setSql(QString::fromLatin1(store::sql::SetUserPassword));
}

void PasswordChange::change(const QString &oldPassword, const QString &newPassword, const QString &confirmation)
{
    sqlPass.close();
    sqlPass.bind(QStringLiteral("UserID"), m_userId);
    sqlPass.open();
    // With no row, the stored password counts as empty, so only an empty old password passes.
    const QString stored = sqlPass.next() ? store::trimmed(sqlPass.asText(QStringLiteral("PWD"))) : QString();
    sqlPass.close();
    // The typed old password is not trimmed, but the stored one is: stored "abc  " matches typed
    // "abc" and not "abc ".
    if (oldPassword != stored)
        throw FieldError(FieldError::Field::OldPassword, QStringLiteral("原密码错误！"));
    if (newPassword != confirmation)
        throw FieldError(FieldError::Field::NewPassword, QStringLiteral("密码确认错误！"));
    // Said without the password itself, which must never be shown.
    if (store::gb2312::byteLength(newPassword) > MaxPasswordBytes)
        throw FieldError(FieldError::Field::NewPassword,
                         QStringLiteral("新密码太长：最多 %1 个字节（一个汉字占两个字节）。").arg(MaxPasswordBytes));

    store::atomically(m_db, QStringLiteral("CHANGE_PASSWORD"), [&] {
        update.bind(QStringLiteral("PWD"), newPassword);
        update.bind(QStringLiteral("UserID"), m_userId);
        // A user deleted by another workstation meanwhile has no password to change.
        update.executeOnOneRow(QStringLiteral("该用户已被删除，密码没有修改。"));
        store::recordFor(m_db, m_userId, store::Act::Password, QStringLiteral("修改自己的密码"));
    });
    // Durable before the user is told it succeeded.
    m_db.commitRetaining();
}

}
