/*
 * Checks login attempts through one reused query, m_query: find opens it, and userExists and check
 * close it again. check records every success or refusal and commits it at once. It counts
 * refusals in m_attempts, which never decreases within a Login, so the third refusal yields
 * TooManyAttempts.
 */
#include "users/login.h"

#include "store/actionrecord.h"
#include "store/database.h"
#include "store/gb2312.h"
#include "store/statements.h"
#include "store/value.h"
#include "users/currentuser.h"

namespace users {

Login::Login(store::Database &db)
    : m_db(db)
    , m_query(db)
{
}

bool Login::find(const QString &typedId)
{
    // Any earlier look-up is closed before the statement is set and bound again.
    m_query.close();
    // An ID the database cannot even hold belongs to nobody.
    if (store::gb2312::firstUnencodable(typedId) >= 0)
        return false;
    m_query.setSql(QString::fromLatin1(store::sql::LoginUser));
    m_query.bind(QStringLiteral("UserID"), typedId);
    m_query.open();
    return m_query.next();
}

bool Login::userExists(const QString &typedId)
{
    const bool found = find(typedId);
    m_query.close();
    return found;
}

Login::Outcome Login::check(const QString &typedId, const QString &typedPassword, CurrentUser &user)
{
    // A blank ID returns before any query, record or count.
    if (store::trimmed(typedId).isEmpty())
        return Outcome::Ignored;

    if (find(typedId)
        && store::trimmed(m_query.asText(QStringLiteral("USERPWD"))) == store::trimmed(typedPassword)) {
        // The ID is kept exactly as stored, untrimmed; only the name is trimmed.
        user.userId = m_query.asText(QStringLiteral("USERID"));
        user.userName = store::trimmed(m_query.asText(QStringLiteral("USERNAME")));
        m_query.close();
        m_db.setActor(user.userId);
        store::record(m_db, store::Act::LogIn);
        m_db.commitRetaining();
        return Outcome::LoggedIn;
    }
    m_query.close();
    user.userId.clear();
    // The ID as typed, cut to the column: who tried is the question asked afterwards.
    store::recordFor(m_db, typedId, store::Act::LogInRefused, QStringLiteral("输入的用户编号：%1").arg(typedId.left(40)));
    m_db.commitRetaining();
    ++m_attempts;
    // The first and second refusals give Refused; the third and any later one give
    // TooManyAttempts.
    return m_attempts >= MaxAttempts ? Outcome::TooManyAttempts : Outcome::Refused;
}

}
