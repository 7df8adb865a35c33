#pragma once

#include "store/cacheddataset.h"

#include <QString>

#include <vector>

namespace tree {
struct Node;
class Workspace;
}

namespace content {

// Finding items by their title in the tree, or by the words of their stored documents.
// Each press goes on after the item found last, in tree order (a node, then its
// children, then its next sibling; collapsed branches too), and starts over after the
// last match. What is remembered between presses is the workspace's search state.
class Search
{
public:
    enum class Mode { Title, Content };

    explicit Search(tree::Workspace &ws);

    // One press of "查询": selects the next item whose title holds the text exactly
    // (Title), or whose stored document holds it (Content: its text as the full-text
    // index keeps it, letters in either case alike; a file the index has not read yet
    // by its stored bytes; "%" and "_" are plain characters in both),
    // and returns its node. Null when there is none: then nothing changes on screen and
    // the next press starts from the top. A new text or a change of mode starts from the
    // top; in content mode the text is looked up in the database first, and again at a
    // later press once the index has moved on (files stored or read since). A look-up
    // that fails (a text the database cannot take) leaves nothing found.
    tree::Node *next(Mode mode, const QString &text);

private:
    void findContent(const QString &text);
    static std::vector<int> pathOf(const tree::Node *node);
    // The first node in tree order after `last` (null: from the top) whose row is one of
    // these; null when none is.
    tree::Node *firstAfter(const std::vector<store::CachedDataSet::Bookmark> &rows, const tree::Node *last) const;

    tree::Workspace &m_ws;
};

}
