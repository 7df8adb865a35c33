#pragma once

#include "store/cacheddataset.h"

#include <vector>

namespace tree {

struct Node;
class Workspace;

// A column of an item that a move or an insertion changes: its order among its
// siblings or its depth. Each is written with a statement of its own, so that no other
// column of the row is written back from an older copy.
struct FieldChange
{
    store::CachedDataSet::Bookmark row;
    int field;
    qint64 value;
};

std::vector<Node *> childrenOf(const Node *parent);

// The order values that make a parent's children, listed in their new order, keep that
// order when loaded again: the rows in `placed` take the given values, and when the
// values would no longer rise along the order every child takes its position. Only
// values that differ from the cached ones are listed.
std::vector<FieldChange> orderFor(const Workspace &ws, const std::vector<Node *> &children,
                                  const std::vector<FieldChange> &placed);

// Writes the changes; then, once they are committed, keepInStep gives the cached rows
// the same values. A row another workstation deleted meanwhile needs no order: its key
// is returned, and once the rest is shown forgetGone takes its node out of the tree.
std::vector<qint64> writeFieldChanges(Workspace &ws, const std::vector<FieldChange> &changes);
void keepInStep(Workspace &ws, const std::vector<FieldChange> &changes);
void forgetGone(Workspace &ws, const std::vector<qint64> &gone);

}
