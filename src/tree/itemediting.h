#pragma once

#include <functional>

namespace store {
class CachedDataSet;
}

namespace tree {

struct Node;
class Workspace;

// Creating, editing and saving items.
class ItemEditing
{
public:
    enum class Insertion { Add, AddChild, Above, Below };

    explicit ItemEditing(Workspace &ws);

    // A new item written at once as "New Item" where the insertion puts it (at the end of
    // the current item's level, as its last child, above it, or below it), selected and
    // left in edit state for its title. Insert above and below are possible while an item
    // is being edited: a changed item is saved first, as leaving it does. The parent is
    // read again first: one another workstation deleted leaves the tree with
    // store::item::Gone, one it is changing refuses the insertion.
    Node *insert(Insertion insertion);

    // Puts the current item into edit state; nothing when there is none.
    void edit();
    // Writes the current item, together with `alongWithRow` (the statements storing its
    // file), as one step with one commit, renames its node and runs `saved`; the viewer
    // then shows what is stored, also when the save failed. After a failure nothing of
    // the step is stored and the item is being edited again with its changes.
    void save(const std::function<void()> &alongWithRow = {}, const std::function<void()> &saved = {});
    // Drops the current item's unsaved changes and its pending file.
    void cancel();

    // Makes the title one line without control characters and refuses an empty one
    // (blanks are a title); runs before every post.
    static void checkTitle(store::CachedDataSet &items);
    // What a new item starts with.
    static void startNewItem(store::CachedDataSet &items);

private:
    std::function<void()> changesToRecord();

    Workspace &m_ws;
};

}
