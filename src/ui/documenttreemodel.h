/*
 * Declares the model between the document tree and a QTreeView, acting both as Qt's item model and
 * as the observer of the tree's changes.
 */
#pragma once

#include "tree/documenttree.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <array>

// Shows the document tree in a QTreeView: one column, the node's text and picture.
class DocumentTreeModel : public QAbstractItemModel, public tree::TreeObserver
{
public:
    explicit DocumentTreeModel(tree::DocumentTree &tree, QObject *parent = nullptr);
    ~DocumentTreeModel() override;

    // node() gives the tree::Node of an index, null for the invalid one; indexOf() goes the other
    // way and gives the invalid index for null or the root.
    tree::Node *node(const QModelIndex &index) const;
    QModelIndex indexOf(const tree::Node *node) const;

    // The view tells which node is selected and which are expanded; both decide the picture.
    void setSelectedNode(tree::Node *node);
    void setExpanded(const QModelIndex &index, bool expanded);

    // Three shared icons, indexed by the tree's node image numbers.
    static const std::array<QIcon, 3> &nodeIcons();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void beginReset() override;
    void endReset() override;
    void beginInsert(tree::Node *parent, int first, int last) override;
    void endInsert() override;
    void beginRemove(tree::Node *parent, int row) override;
    void endRemove() override;
    void beginMove(tree::Node *from, int fromRow, tree::Node *to, int toRow) override;
    void endMove() override;
    void nodeChanged(tree::Node *node) override;

private:
    // The tree must outlive the model, whose destructor still calls it.
    tree::DocumentTree &m_tree;
    // Cleared on reset or when its subtree is removed.
    tree::Node *m_selected = nullptr;
};
