#pragma once

#include <QtGlobal>

#include <vector>

namespace store {
class Database;
}

namespace tree {

// An item's parents as the database stores them, nearest first, read now: what another
// workstation changed counts, and so do parents a tree shows elsewhere (a parent key the
// tree could not match, a loop). The walk ends at the top, at a parent that is not
// stored, or where the chain comes back on itself.
std::vector<qint64> storedParents(store::Database &db, qint64 key);

// Every item below an item as stored, with its depth below it (1 for a child) and its
// stored depth in the tree: those hidden from the user count too. Each item once, at the
// depth it is first reached.
struct BranchItem
{
    qint64 key;
    int depth;
    qint64 layer;
};
std::vector<BranchItem> storedBranch(store::Database &db, qint64 key);

}
