#pragma once

#include <QString>

namespace store {
class ClientDataSet;
}

namespace tree {

class DocumentTree;
class NodeIndex;

// Opens the item data set for the user and builds the tree and the index from its
// rows, without moving it. Every row gets a node: under its parent when the parent is
// loaded (wherever its row comes in the load order), at the top level when its parent
// is hidden from the user, missing, or part of a loop of parents.
void loadTree(store::ClientDataSet &items, const QString &userId, bool administrator, DocumentTree &tree,
              NodeIndex &index);

}
