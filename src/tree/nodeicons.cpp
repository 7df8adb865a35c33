/*
 * Picks picture indexes from whether a node has children and is expanded; the selected picture is
 * kept on the node itself.
 */
#include "tree/nodeicons.h"

#include "tree/documenttree.h"

namespace tree {

int nodeImage(const Node &node)
{
    int image = node.hasChildren() ? ClosedBook : Page;
    if (node.expanded)
        image = OpenBook;
    return image;
}

int selectedNodeImage(Node &node)
{
    // The node's stored selectedImage is overwritten only when it has no children.
    if (!node.hasChildren())
        node.selectedImage = Page;
    return node.selectedImage;
}

}
