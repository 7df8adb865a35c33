#pragma once

namespace tree {

struct Node;
class Workspace;

// Moving items among their siblings and under other items. Only the order, depth and
// parent are written; an item being edited stays so, with its attached file.
class ItemMoves
{
public:
    explicit ItemMoves(Workspace &ws);

    // Swaps the selected item with its previous or next sibling; nothing at either end.
    void moveUp();
    void moveDown();

    // A drop is acted on only while no item is being edited.
    bool canDrop() const;
    // Makes the selected item the last child of target (null: the top level), with its
    // whole branch. Onto itself or its own branch it stays where it is, and its row is
    // written from there. The new parent is the target's own item, by its key.
    void drop(Node *target);

private:
    void moveAmongSiblings(int step);

    Workspace &m_ws;
};

}
