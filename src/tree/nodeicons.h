#pragma once

namespace tree {

struct Node;

// Indexes of the three node pictures.
enum NodeImage { ClosedBook = 0, OpenBook = 1, Page = 2 };

// A node with children shows the closed book, the open book while expanded; a node
// without children shows the page.
int nodeImage(const Node &node);

// While selected, a node without children shows the page; one with children keeps
// the picture it had as selected (the closed book, unless it was once a page).
int selectedNodeImage(Node &node);

}
