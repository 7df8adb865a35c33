#include "tree/treeloader.h"

#include "store/clientdataset.h"
#include "tree/documenttree.h"
#include "tree/nodeindex.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace tree {

namespace {

// Nodes that a loop of parents cut off from the top level are moved there, in load order.
void lift(Node *root, const std::vector<Node *> &loadOrder)
{
    std::unordered_set<const Node *> reached;
    auto markSubtree = [&reached](Node *top) {
        std::vector<Node *> stack{top};
        while (!stack.empty()) {
            Node *n = stack.back();
            stack.pop_back();
            reached.insert(n);
            for (auto &child : n->children)
                stack.push_back(child.get());
        }
    };
    reached.reserve(loadOrder.size() + 1);
    markSubtree(root);
    if (reached.size() == loadOrder.size() + 1)
        return;

    for (Node *node : loadOrder) {
        if (reached.count(node))
            continue;
        auto &siblings = node->parent->children;
        const auto at = std::find_if(siblings.begin(), siblings.end(),
                                     [node](const std::unique_ptr<Node> &n) { return n.get() == node; });
        root->children.push_back(std::move(*at));
        siblings.erase(at);
        node->parent = root;
        markSubtree(node);
    }
}

void renumberAll(Node *root)
{
    std::vector<Node *> stack{root};
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        for (int i = 0; i < n->childCount(); ++i) {
            n->children[size_t(i)]->row = i;
            stack.push_back(n->child(i));
        }
    }
}

}

void loadTree(store::ClientDataSet &items, const QString &userId, bool administrator, DocumentTree &tree,
              NodeIndex &index)
{
    index.clear();
    tree.clear();
    items.close();
    items.setUser(userId, administrator);
    items.open();

    const int count = items.rowCount();
    std::vector<std::unique_ptr<Node>> nodes;
    nodes.resize(size_t(count));
    std::vector<Node *> loadOrder(static_cast<size_t>(count), nullptr);
    index.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto node = std::make_unique<Node>();
        node->text = store::trimmed(store::toText(items.valueAt(i, items.title)));
        node->bookmark = items.bookmarkAt(i);
        loadOrder[size_t(i)] = node.get();
        index.add(store::toInt(items.valueAt(i, items.kindCode)), node.get());
        nodes[size_t(i)] = std::move(node);
    }

    // The root stands in until the tree takes the top-level nodes over.
    Node root;
    for (int i = 0; i < count; ++i) {
        const QString parentKey = store::trimmed(store::toText(items.valueAt(i, items.parentCode)));
        Node *parent = parentKey == QLatin1String("0") ? nullptr : index.find(parentKey);
        if (!parent || parent == loadOrder[size_t(i)])
            parent = &root;
        nodes[size_t(i)]->parent = parent;
        parent->children.push_back(std::move(nodes[size_t(i)]));
    }
    lift(&root, loadOrder);
    renumberAll(&root);
    tree.replaceAll(std::move(root.children));
}

}
