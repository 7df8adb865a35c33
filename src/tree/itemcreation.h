#pragma once

#include <QString>

#include <functional>

namespace tree {

struct Node;
class Workspace;

// A new item and its place: under `parent` (the root for the top level) at `row` among
// its children (-1: the last), with its stored order, depth, title and extension.
struct NewItem
{
    Node *parent = nullptr;
    int row = -1;
    int sortId = 0;
    int layer = 1;
    QString title;
    QString ext;
};

// Whether making an item commits it at once, or leaves the commit to the caller, which
// groups several whole items in one (an import).
enum class Commit { Now, ByCaller };

// Makes an item as one step with one commit: its row, what `alongWithRow` writes with it
// (the new item's key and node are given: its file, its siblings' order) and, for a user
// other than the administrator, the grant that keeps it in that user's tree. Its node
// goes into the tree and the index and is selected without moving the item data set,
// whose current row is the new one. When any step fails, nothing of it stays: row, node
// and index entry go, the selection goes back to `selectAfter`, and the error goes on;
// items made before and not yet committed (Commit::ByCaller) are not touched.
Node *createItem(Workspace &ws, const NewItem &item,
                 const std::function<void(qint64 key, Node *node)> &alongWithRow, Node *selectAfter,
                 Commit commit = Commit::Now);

}
