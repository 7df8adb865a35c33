/*
 * Edits which users see one selected tree item, through the cached rows of UserPower. open() first
 * inserts the missing rows for the item and commits, then loads the listed users for it. save()
 * posts each user's tick into those rows. Inside the applyUpdates callback it then grants ticked
 * users the stored ancestors and, optionally, the whole branch, or withdraws unticked users from
 * the whole branch, recording each change. applyRole sends item keys in comma lists bounded by the
 * statement's parameter size, and seesAnyOf queries in chunks of 1000 keys. open() must come
 * before save(), which uses m_item, m_key and the rows that open() loaded.
 */
#include "users/documentrights.h"

#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "store/query.h"
#include "store/statements.h"
#include "tree/documenttree.h"
#include "tree/storedparents.h"
#include "tree/workspace.h"


namespace users {

namespace {

std::vector<store::FieldDef> rightFields()
{
    using K = store::FieldDef::Kind;
    // This order must match the index constants UserId 0, KindCode 1, Role 2 and UserName 3 that
    // valueAt and setValue use.
    return {
        {QStringLiteral("USERID"), K::Text, 10, true},
        {QStringLiteral("KINDCODE"), K::Integer, 0, true},
        {QStringLiteral("DOCROLE"), K::Integer, 0, false},
        {QStringLiteral("USERNAME"), K::Text, 10, true},
    };
}

// Writes one user's rows for many items with the one-row rule, the keys sent in lists
// that fit the statement's parameter.
void applyRole(store::Query &statement, const QString &userId, const std::vector<qint64> &keys, int role)
{
    QString list;
    // The user, list and role are bound again on every execution, because several lists may be
    // sent for one user.
    auto flush = [&] {
        if (list.isEmpty())
            return;
        statement.bind(QStringLiteral("UserID"), userId);
        statement.bind(QStringLiteral("Keys"), list);
        statement.bind(QStringLiteral("Role"), role);
        statement.execute();
        list.clear();
    };
    for (const qint64 key : keys) {
        const QString item = QString::number(key) + QLatin1Char(',');
        // A list is flushed before an item would push it past the limit. With a limit of 20,
        // "1001,1002,1003," (15) plus "1004," reaches 20 and is kept, while a further "1005,"
        // flushes first. Each list keeps its trailing comma. No keys executes nothing.
        if (list.size() + item.size() > store::sql::RoleKeysSize)
            flush();
        list += item;
    }
    flush();
}

// Whether the user sees any of the items: a withdrawal from a branch takes those away too.
bool seesAnyOf(store::Database &db, const QString &userId, const std::vector<qint64> &keys)
{
    store::Query query(db);
    // 2500 keys make three queries of 1000, 1000 and 500, stopping at the first chunk with a count
    // above zero.
    for (size_t from = 0; from < keys.size(); from += 1000) {
        QStringList list;
        for (size_t i = from; i < std::min(keys.size(), from + 1000); ++i)
            list << QString::number(keys[i]);
        // The keys are written into the statement text, while the user ID is bound.
        query.setSql(QStringLiteral("select count(*) from ROLES where USERID=:UserID and DOCROLE=1 and KINDCODE in (%1)")
                         .arg(list.join(QLatin1Char(','))));
        query.bind(QStringLiteral("UserID"), userId);
        query.open();
        // No row, or a count of zero, means the user sees none of this chunk.
        const bool any = query.next() && store::toInt(query.value(0)) > 0;
        query.close();
        if (any)
            return true;
    }
    return false;
}

}

DocumentRights::DocumentRights(tree::Workspace &ws)
    : m_ws(ws)
    , UserPower(ws.db(), rightFields())
{
    UserPower.setSelectSql(QString::fromLatin1(store::sql::ItemRights));
    UserPower.setUpdateSql(QString::fromLatin1(store::sql::InsertRight), store::sql::ModifyRight,
                           QString::fromLatin1(store::sql::DeleteRight));
}

bool DocumentRights::open()
{
    // With nothing selected, the listed rows are left as they were.
    m_item = m_ws.selected();
    if (!m_item)
        return false;
    const store::ClientDataSet &items = m_ws.items();
    // The key and title are read from the items data set's current record.
    m_key = items.asInt(store::item::KindCode);
    m_title = store::trimmed(items.asText(store::item::Title));

    store::Query missing(m_ws.db());
    missing.setSql(QString::fromLatin1(store::sql::AddMissingRights));
    missing.bind(QStringLiteral("KindCode"), m_key);
    missing.execute();
    // The commit comes before loading, so the listed rows include the ones just added.
    m_ws.commit();

    // The set is closed before rebinding, so that the select runs again for the new key.
    UserPower.close();
    UserPower.bindSelect(QStringLiteral("KindCode"), m_key);
    UserPower.open();
    return true;
}

bool DocumentRights::hasBranch() const
{
    // The method waits for the whole tree first, so that children not yet loaded still count.
    m_ws.awaitWholeTree();
    return m_item && m_item->hasChildren();
}

QString DocumentRights::userName(int index) const
{
    return store::trimmed(store::toText(UserPower.valueAt(index, UserName)));
}

bool DocumentRights::sees(int index) const
{
    const store::Value &role = UserPower.valueAt(index, Role);
    // A null role counts as not seeing; only a role of exactly 1 sees.
    return !store::isNull(role) && store::toInt(role) == 1;
}

// The item and everything below it in the tree, each before its children.
std::vector<qint64> DocumentRights::branchKeys() const
{
    m_ws.awaitWholeTree();
    const store::ClientDataSet &items = m_ws.items();
    std::vector<qint64> keys;
    // The walk is depth-first with an explicit stack, and children are pushed in reverse so the
    // first child comes out first. Item A with children B and C, where B holds D, gives A, B, D,
    // C.
    std::vector<const tree::Node *> stack{m_item};
    while (!stack.empty()) {
        const tree::Node *node = stack.back();
        stack.pop_back();
        keys.push_back(store::toInt(items.valueOf(node->bookmark, items.kindCode)));
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(*child);
    }
    return keys;
}

void DocumentRights::save(const std::vector<bool> &ticks, bool wholeBranch)
{
    // Throws when no item is open, or when the tick count differs from the listed rows.
    if (!m_item || ticks.size() != size_t(UserPower.rowCount()))
        throw AppError(QStringLiteral("权限与用户列表不符"));
    const tree::Workspace::ViewerPause pause(m_ws);
    // These are taken before any edit, because sees() reads the rows that the loop below
    // overwrites.
    std::vector<bool> before;
    for (int i = 0; i < UserPower.rowCount(); ++i)
        before.push_back(sees(i));
    const store::RecordSubject subject = m_ws.subjectOf(m_item);

    for (int i = 0; i < UserPower.rowCount(); ++i) {
        // Each listed row is set to 1 or 0 in the cache only; applyUpdates writes the rows.
        UserPower.moveTo(i);
        UserPower.edit();
        UserPower.setValue(Role, qint64(ticks[size_t(i)] ? 1 : 0));
        UserPower.post();
    }
    // The parents as stored, not as the tree shows them: an item whose parent the tree
    // could not place stands at the top of it, yet its stored parents must be granted too.
    const std::vector<qint64> ancestors = tree::storedParents(m_ws.db(), m_key);
    const std::vector<qint64> branch = branchKeys();
    // The extra writes run inside the callback of applyUpdates, together with the posted rows.
    UserPower.applyUpdates([&] {
        store::Query rows(m_ws.db());
        rows.setSql(QString::fromLatin1(store::sql::ApplyRoleToItems));
        for (int i = 0; i < UserPower.rowCount(); ++i) {
            const QString user = store::trimmed(store::toText(UserPower.valueAt(i, UserId)));
            if (ticks[size_t(i)]) {
                // The branch includes the item itself, so with wholeBranch it is set twice, both
                // times to 1.
                applyRole(rows, user, ancestors, 1);
                if (wholeBranch)
                    applyRole(rows, user, branch, 1);
            } else {
                // Read before the write: the items below this user saw go with it.
                const bool sawBelow = !before[size_t(i)] && branch.size() > 1 && seesAnyOf(m_ws.db(), user, branch);
                applyRole(rows, user, branch, 0);
                if (sawBelow)
                    store::record(m_ws.db(), store::Act::Withdraw, subject, QStringLiteral("用户 %1，下级项目").arg(user));
            }
            // A record is written when the tick changed, or when a ticked user is granted a real
            // branch even though the item tick is unchanged.
            if (ticks[size_t(i)] != before[size_t(i)] || (ticks[size_t(i)] && wholeBranch && branch.size() > 1))
                store::record(m_ws.db(), ticks[size_t(i)] ? store::Act::Grant : store::Act::Withdraw, subject,
                              QStringLiteral("用户 %1%2").arg(user, ticks[size_t(i)] && !wholeBranch
                                                                      ? QString() : QStringLiteral("，含下级")));
        }
    });
    // One commit covers the posted rows, the branch writes and the records.
    m_ws.commit();
}

}
