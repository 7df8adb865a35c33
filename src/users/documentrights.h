#pragma once

#include "store/cacheddataset.h"

#include <QString>

#include <vector>

namespace tree {
struct Node;
class Workspace;
}

namespace users {

// Which users see an item, as the administrator decides it. Every user but the
// administrator sees only the items granted to them in Roles (DOCROLE 1), and the grants
// stay closed upwards: an item granted brings its ancestors, an item withdrawn takes its
// whole branch along.
class DocumentRights
{
public:
    // Fields of the listed rows.
    static constexpr int UserId = 0;
    static constexpr int KindCode = 1;
    static constexpr int Role = 2;
    static constexpr int UserName = 3;

    explicit DocumentRights(tree::Workspace &ws);

    // Opens the rights of the selected item: every user without a row for it, the
    // administrator included, gets one that does not grant it (committed at once, so the
    // ticks show who really sees it); then every user but the administrator is listed, in
    // ID order. False without a selected item.
    bool open();

    QString title() const { return m_title; }
    // Whether the item has children, so that a grant may take its branch along.
    bool hasBranch() const;
    int userCount() const { return UserPower.rowCount(); }
    QString userName(int index) const;
    bool sees(int index) const;
    store::CachedDataSet &listed() { return UserPower; }

    // Writes who sees the item, one tick per listed user, as one step with one commit. A
    // ticked user sees the item and its ancestors (its stored parents, up to the top, a
    // missing parent or a loop), with `wholeBranch` everything below it too; an unticked
    // user sees neither the item nor anything below it. Rows for the ancestors and the
    // branch change only from 0 or none to 1 and from 1 or none to 0. When anything
    // fails, nothing of it is stored. The tree, the selection and the viewer are not
    // touched.
    void save(const std::vector<bool> &ticks, bool wholeBranch);

private:
    std::vector<qint64> branchKeys() const;

    tree::Workspace &m_ws;
    store::CachedDataSet UserPower;
    tree::Node *m_item = nullptr;
    qint64 m_key = 0;
    QString m_title;
};

}
