/*
 * Reads an item's ancestors and descendants straight from the database, so rows hidden from the
 * user or changed by another workstation count. The parent walk reuses one bound query, running it
 * once per step and closing it before the next key, and follows parent codes until one is zero,
 * not a number, already seen, or names no stored row. The branch is read by a single query, and
 * its rows are kept in the order it yields them.
 */
#include "tree/storedparents.h"

#include "store/query.h"
#include "store/statements.h"

#include <optional>
#include <unordered_set>

namespace tree {

std::vector<qint64> storedParents(store::Database &db, qint64 key)
{
    store::Query parent(db);
    parent.setSql(QString::fromLatin1(store::sql::ItemParent));
    // Gives none when the item has no row, and otherwise its trimmed parent code.
    auto parentOf = [&parent](qint64 item) -> std::optional<QString> {
        parent.bind(QStringLiteral("KindCode"), item);
        parent.open();
        std::optional<QString> code;
        if (parent.next())
            code = store::trimmed(parent.asText(QStringLiteral("PARENTCODE")));
        parent.close();
        return code;
    };

    std::vector<qint64> parents;
    // The start key counts as seen: for 5 → 3 → 5 the walk returns [3] and stops when code "5"
    // comes back.
    std::unordered_set<qint64> seen{key};
    std::optional<QString> code = parentOf(key);
    while (code) {
        bool number = false;
        const qint64 next = code->toLongLong(&number);
        if (!number || next == 0 || !seen.insert(next).second)
            break;
        code = parentOf(next);
        // A parent is listed only once its own row has been found.
        if (!code)
            break; // a parent that is not stored
        parents.push_back(next);
    }
    return parents;
}

std::vector<BranchItem> storedBranch(store::Database &db, qint64 key)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::StoredBranch));
    query.bind(QStringLiteral("ParentCode"), QString::number(key));
    query.open();
    std::vector<BranchItem> branch;
    // The start item is never listed; for a key that appears twice, the first row wins.
    std::unordered_set<qint64> seen{key};
    while (query.next()) {
        const qint64 item = query.asInt(QStringLiteral("KINDCODE"));
        if (seen.insert(item).second)
            branch.push_back({item, int(query.asInt(QStringLiteral("DEPTH"))), query.asInt(QStringLiteral("LAYER"))});
    }
    query.close();
    return branch;
}

}
