#pragma once

#include <QString>

namespace tree {

struct Node;
class Workspace;

// Deleting an item without children: it goes to the recycle bin with its stored file.
class ItemRemoval
{
public:
    explicit ItemRemoval(Workspace &ws);

    // Whether the selected item may be deleted now: there is one and nothing is being
    // edited. Refuses with "含有子项，请先删除子项！" an item with children, those the
    // user cannot see included (deleting would leave them unreachable).
    bool canRemoveSelected();
    // Moves the selected item to the recycle bin as one step and commits, then takes its
    // node out and selects the neighbour the tree would choose. The viewer then shows that
    // item once; should it fail to, the error goes on but the delete stands whole. An
    // item another workstation is editing is refused at once.
    void removeSelected();

private:
    bool hasStoredChildren(const QString &key);

    Workspace &m_ws;
};

}
