/*
 * Edits the user table through the cached data set QyUser, whose fields follow userFields. add()
 * appends a row whose position ID is filled by onNewRecord. save() validates and posts the row.
 * Then, in the applyUpdates callback, it replaces the user's function rights and records both
 * changes before one commit. Resetting a password and removing a user also write a record and
 * commit at once. rightsOfCurrent reads the ticks of the current row, and a row being inserted has
 * none.
 */
#include "users/useraccounts.h"

#include "store/actionrecord.h"
#include "store/apperror.h"
#include "store/database.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/rightnames.h"
#include "store/savepoint.h"
#include "store/statements.h"
#include "users/administrator.h"
#include "users/fielderror.h"
#include "users/functionrights.h"

namespace users {

namespace {

const std::vector<store::FieldDef> &userFields()
{
    using K = store::FieldDef::Kind;
    // The list is static, so textSize and QyUser share one field list. textSize(0) returns 10, and
    // at() throws for an index out of range.
    static const std::vector<store::FieldDef> fields{
        {QStringLiteral("USERID"), K::Text, 10, true},
        {QStringLiteral("POSITIONID"), K::Text, 10, true},
        {QStringLiteral("USERNAME"), K::Text, 10, true},
        {QStringLiteral("USERPWD"), K::Text, 10, false},
    };
    return fields;
}

// This order gives the meaning of each position in the ticks that save() walks.
const QString RightNames[] = {store::rights::add(), store::rights::remove(), store::rights::exportFiles()};

}

int UserAccounts::textSize(int field)
{
    return userFields().at(size_t(field)).size;
}

UserAccounts::UserAccounts(store::Database &db)
    : m_db(db)
    , QyUser(db, userFields())
{
    QyUser.setSelectSql(QString::fromLatin1(store::sql::AllUsers));
    QyUser.setUpdateSql(QString::fromLatin1(store::sql::InsertUser), store::sql::ModifyUser,
                        QString::fromLatin1(store::sql::DeleteUser));
    // Every appended row starts with this fixed position ID.
    QyUser.onNewRecord = [this] { QyUser.setValue(PositionId, QStringLiteral("013")); };
}

void UserAccounts::open()
{
    QyUser.open();
}

RightTicks UserAccounts::rightsOfCurrent()
{
    // A row being inserted, or no current row, gives all false without a query.
    if (QyUser.state() == store::CachedDataSet::State::Insert || QyUser.currentIndex() < 0)
        return {false, false, false};
    const FunctionRights rights = readFunctionRights(m_db, store::toText(QyUser.value(UserId)));
    return {rights.add, rights.remove, rights.exportFiles};
}

void UserAccounts::add()
{
    QyUser.append();
}

void UserAccounts::cancel()
{
    QyUser.cancel();
}

void UserAccounts::save(const RightTicks &ticks)
{
    // This is read before post(), which ends the insert state.
    const bool adding = QyUser.state() == store::CachedDataSet::State::Insert;
    // A new ID is stored without surrounding blanks, so that it can never pass for another
    // user's ID; an existing one stays exactly as stored.
    const QString id = adding ? store::trimmed(store::toText(QyUser.value(UserId))) : store::toText(QyUser.value(UserId));
    const QString name = store::toText(QyUser.value(UserName));
    // For a new user a blank ID is empty once trimmed, so "   " is refused here.
    if (id.isEmpty())
        throw FieldError(FieldError::Field::UserId, QStringLiteral("用户编号不能为空"));
    if (name.isEmpty())
        throw FieldError(FieldError::Field::UserName, QStringLiteral("用户姓名不能为空"));
    // The encoded results are not kept.
    store::gb2312::encode(id, QStringLiteral("USERID"));
    store::gb2312::encode(name, QStringLiteral("USERNAME"));
    if (adding) {
        // Only new IDs are checked, by exact match of the trimmed ID.
        store::Query existing(m_db);
        existing.setSql(QString::fromLatin1(store::sql::UserIdTaken));
        existing.bind(QStringLiteral("UserID"), id);
        existing.open();
        const bool taken = existing.next();
        if (taken)
            throw FieldError(FieldError::Field::UserId, QStringLiteral("用户编号已存在"));
    }

    // The rights and the user row are one step: all of it is written, or none. The rights
    // are keyed by the ID as the row stores it.
    const QString key = id;
    if (adding)
        QyUser.setValue(UserId, id);
    QyUser.post();
    QyUser.applyUpdates([&] {
        store::Query rights(m_db);
        // The user's rights are deleted and then only the ticked ones are inserted, so an unticked
        // right disappears. Ticks of add and export insert two rows, and the record lists their
        // names joined by '/'.
        rights.setSql(QString::fromLatin1(store::sql::DeleteUserRights));
        rights.bind(QStringLiteral("UserID"), key);
        rights.execute();
        rights.setSql(QString::fromLatin1(store::sql::InsertUserRight));
        QStringList granted;
        for (size_t i = 0; i < ticks.size(); ++i) {
            if (!ticks[i])
                continue;
            rights.bind(QStringLiteral("GroupID"), RightNames[i]);
            rights.bind(QStringLiteral("UserID"), key);
            rights.execute();
            granted << RightNames[i];
        }
        store::record(m_db, store::Act::UserChange, {},
                      QStringLiteral("%1 %2（%3）").arg(adding ? QStringLiteral("新增用户") : QStringLiteral("修改用户"),
                                                       store::trimmed(key), store::trimmed(name)));
        // The record uses a fixed word when no right is ticked.
        store::record(m_db, store::Act::FunctionRights, {},
                      QStringLiteral("用户 %1：%2").arg(store::trimmed(key),
                                                      granted.isEmpty() ? QStringLiteral("无") : granted.join(QLatin1Char('/'))));
    });
    m_db.commitRetaining();
}

bool UserAccounts::isAdministratorRecord() const
{
    return users::isAdministrator(store::toText(QyUser.value(UserId)));
}

void UserAccounts::resetPasswordOfCurrent()
{
    store::Query reset(m_db);
    reset.setSql(QString::fromLatin1(store::sql::SetUserPassword));
    // The reset stores null, which login treats as an empty password.
    reset.bindNull(QStringLiteral("PWD"));
    reset.bind(QStringLiteral("UserID"), store::toText(QyUser.value(UserId)));
    store::atomically(m_db, QStringLiteral("RESET_PASSWORD"), [&] {
        reset.executeOnOneRow(QStringLiteral("该用户已被删除，密码没有重设。"));
        store::record(m_db, store::Act::Password, {},
                      QStringLiteral("重设用户 %1 的密码").arg(store::trimmed(store::toText(QyUser.value(UserId)))));
    });
    m_db.commitRetaining();
    // After the commit, the cached row is set to null as well, so the list matches without being
    // read again.
    QyUser.setStoredValue(QyUser.bookmark(), Password, store::Value());
}

void UserAccounts::removeCurrent()
{
    try {
        // The ID is read before remove(), after which the row is gone.
        const QString id = store::trimmed(store::toText(QyUser.value(UserId)));
        QyUser.remove();
        QyUser.applyUpdates([&] { store::record(m_db, store::Act::UserChange, {}, QStringLiteral("删除用户 %1").arg(id)); });
        m_db.commitRetaining();
    } catch (const std::exception &) {
        // Any std::exception from the removal becomes one generic AppError, and its own message is
        // dropped.
        throw AppError(QStringLiteral("数据处理失败！"));
    }
}

}
