#pragma once

#include "store/value.h"

#include <utility>
#include <vector>

namespace store {
class Database;
}

namespace tree {

struct Node;
class Workspace;

// A column of an item that a move or an insertion changes: its order among its
// siblings or its depth. Items are named by key, since some of those a change reaches
// are not in the user's tree. Each is written with a statement of its own, so that no
// other column of the row is written back from an older copy.
struct FieldChange
{
    qint64 key;
    int field;
    qint64 value;
};

// One child of an item as stored: its key and its order value.
struct StoredChild
{
    qint64 key;
    store::Value sortId;
};

std::vector<Node *> childrenOf(const Node *parent);

// The children of an item (its key as its children name it, "0" for the top level) as
// stored now, in the order a load shows them. Those the user may not see count, and so do
// those another workstation added: every order is kept among all of them, so that what
// one user does never reorders what others see.
std::vector<StoredChild> storedChildren(store::Database &db, const QString &parentCode);

// The children the tree shows under `parent` that are stored nowhere any more (another
// workstation deleted them): forgetGone takes them out once the step is shown.
std::vector<qint64> goneFrom(Workspace &ws, const Node *parent, const std::vector<StoredChild> &stored);

// The stored children in the order the user gave the ones he sees: `shown` lists them
// in their new order, and they take, one after another, the places where shown ones
// stood; every other child keeps its place.
std::vector<StoredChild> arranged(const std::vector<StoredChild> &stored, const std::vector<Node *> &shown,
                                  const Workspace &ws);

// The order values that keep `children` (all of a parent's stored children, in their new
// order, with the values they hold) in that order when loaded again: the children named
// in `proposed` take the values given, the others keep theirs, so that no row is written
// that need not be (another workstation may be editing it). When the values would then
// not rise along the order (one missing, two alike), every child takes its position.
// Only values that change are listed.
std::vector<FieldChange> orderFor(const Workspace &ws, const std::vector<StoredChild> &children,
                                  const std::vector<std::pair<qint64, qint64>> &proposed);
// The value that comes after every stored child's: the last one's plus one, 0 for none.
qint64 valueAfter(const std::vector<StoredChild> &children);

// Writes the changes; then, once they are committed, keepInStep gives the cached rows
// the same values. A row another workstation deleted meanwhile needs no order: its key
// is returned, and once the rest is shown forgetGone takes its node out of the tree.
std::vector<qint64> writeFieldChanges(Workspace &ws, const std::vector<FieldChange> &changes);
void keepInStep(Workspace &ws, const std::vector<FieldChange> &changes);
void forgetGone(Workspace &ws, const std::vector<qint64> &gone);

// The place of a new child of `parent` among its stored children: before the stored
// child that the tree shows first from `row` on, taking its value while it and the later
// ones move one on; with none, right after `after` when that is given, else after every
// stored child, hidden ones too.
class NewChildPlace
{
public:
    NewChildPlace(Workspace &ws, Node *parent, int row, const Node *after = nullptr);

    // The order value the new row is stored with.
    qint64 sortId() const { return m_sortId; }
    // Inside the new row's step, once the row is stored: later children move one place
    // on, and all are numbered should the values no longer rise.
    void makeRoom(qint64 key);
    // After the commit: the cached rows take the values written, and rows found deleted
    // leave the tree.
    void keepInStep();

private:
    Workspace &m_ws;
    QString m_parentCode;
    std::vector<StoredChild> m_children; // in the order the tree shows them
    std::vector<qint64> m_gone;
    size_t m_at = 0;
    qint64 m_sortId = 0;
    std::vector<FieldChange> m_written;
};

}
