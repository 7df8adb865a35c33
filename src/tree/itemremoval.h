#pragma once

#include <QString>

namespace tree {

struct Node;
class Workspace;

// Deleting an item: it goes to the recycle bin with everything below it and their stored
// files, in one step; the bin gives the branch back whole.
class ItemRemoval
{
public:
    explicit ItemRemoval(Workspace &ws);

    // What a deletion of the selected item takes, as stored: the item and every item below
    // it, and how many of them hold a file.
    struct Extent
    {
        int items = 0;
        int files = 0;
    };

    // Whether the selected item may be deleted now: there is one and nothing is being
    // edited. A user other than the administrator is refused a branch holding items he
    // cannot see: they would go with it without his knowing.
    bool canRemoveSelected();
    // What deleting the selected item takes, for the question asked before.
    Extent extentOfSelected();
    // The question asked before the selected item goes: how much goes with it.
    QString questionForSelected();
    // Moves the selected item to the recycle bin as one step and commits, then takes its
    // node out and selects the neighbour the tree would choose. The viewer then shows that
    // item once; should it fail to, the error goes on but the delete stands whole. An
    // item another workstation is editing is refused at once.
    void removeSelected();

private:
    struct Branch
    {
        Extent extent;
        int hidden = 0; // items this user does not see
    };
    Branch branchOf(const Node *node);

    Workspace &m_ws;
};

}
