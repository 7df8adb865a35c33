// The main window's handlers for editing and saving items.

#include "ui/tfrmmain.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/statements.h"
#include "ui/containerview.h"
#include "ui/documenttreemodel.h"
#include "ui/prompts.h"

#include "ui_tfrmmain.h"
#include "ui/viewerpanel.h"

void TfrmMain::ClientDataSetBeforePost()
{
    // Blanks are a title; only an empty one is refused.
    if (ClientDataSet.asText(store::item::Title).isEmpty())
        throw AppError(QStringLiteral("标题不能为空！"));
}

void TfrmMain::IBQuery1NewRecord()
{
    ClientDataSet.setValue(store::item::Property, qint64(0));
}

void TfrmMain::ActEditExecute()
{
    ClientDataSet.edit();
}

void TfrmMain::ActPostExecute()
{
    try {
        ClientDataSet.post();
        ClientDataSet.applyUpdates();
        m_db.commitRetaining();
        if (tree::Node *node = selectedNode())
            m_tree.setText(node, store::trimmed(ClientDataSet.asText(store::item::Title)));
        storeAttachedFile();
    } catch (...) {
        // The viewer shows what is stored, whatever became of the save.
        ClientDataSetAfterScroll();
        throw;
    }
    ClientDataSetAfterScroll();
}

void TfrmMain::ActCancelExecute()
{
    ClientDataSet.cancel();
    m_pendingFile = false;
    m_attached = {};
}

QString TfrmMain::keyOf(const tree::Node *node) const
{
    if (!node || node == m_tree.root())
        return QStringLiteral("0");
    return QString::number(store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.kindCode)));
}

int TfrmMain::layerOf(const tree::Node *node) const
{
    if (!node || node == m_tree.root())
        return 0;
    return int(store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.layer)));
}

void TfrmMain::ActAddExecute()
{
    insertItem(Insertion::Add);
}

void TfrmMain::ActAdd2Execute()
{
    insertItem(Insertion::AddChild);
}

void TfrmMain::ActUpInsertExecute()
{
    insertItem(Insertion::Above);
}

void TfrmMain::ActDownInsertExecute()
{
    insertItem(Insertion::Below);
}

// A new item, written at once as "New Item" and left in edit state for its title. Its
// parent is always the node it is placed under, so the next load shows it where it is
// now, also next to an item whose parent the user cannot see.
void TfrmMain::insertItem(Insertion insertion)
{
    tree::Node *root = m_tree.root();
    tree::Node *selected = selectedNode();
    tree::Node *nextSibling = nullptr;
    if (insertion == Insertion::Below && selected && selected->row + 1 < selected->parent->childCount()) {
        nextSibling = selected->parent->child(selected->row + 1);
        selectNode(nextSibling);
    }
    const bool hasReference = ClientDataSet.currentIndex() >= 0;
    const int referenceLayer = hasReference ? int(ClientDataSet.asInt(store::item::Layer)) : 0;

    tree::Node *parent = root;
    int row = -1;
    int layer = 1;
    if (hasReference) {
        switch (insertion) {
        case Insertion::Add: {
            const QString parentKey = store::trimmed(ClientDataSet.asText(store::item::ParentCode));
            if (parentKey != QLatin1String("0"))
                parent = NodeIndex.find(parentKey);
            if (!parent)
                parent = root;
            layer = parent == root ? 1 : referenceLayer;
            break;
        }
        case Insertion::AddChild:
            parent = selected ? selected : root;
            layer = parent == root ? 1 : referenceLayer + 1;
            break;
        case Insertion::Above:
            if (selected) {
                parent = selected->parent;
                row = selected->row;
            }
            layer = parent == root ? 1 : referenceLayer;
            break;
        case Insertion::Below:
            if (nextSibling) {
                parent = nextSibling->parent;
                row = nextSibling->row;
            } else if (selected) {
                parent = selected->parent;
            }
            layer = parent == root ? 1 : referenceLayer;
            break;
        }
    }
    const QString parentCode = keyOf(parent);
    const bool shift = insertion == Insertion::Above || (insertion == Insertion::Below && nextSibling);

    ClientDataSet.append();
    m_viewer->container().clear();
    ClientDataSet.setValue(store::item::Title, QStringLiteral("New Item"));
    ClientDataSet.setValue(store::item::ParentCode, parentCode);
    ClientDataSet.setValue(store::item::Layer, qint64(layer));
    ClientDataSet.post();

    const qint64 key = ClientDataSet.asInt(store::item::KindCode);
    tree::Node *node = m_tree.insert(parent, row, QStringLiteral("New Item"), ClientDataSet.bookmark());
    NodeIndex.add(tree::NodeIndex::keyOf(key), node);
    selectNode(node);
    m_ui->TreeView->setFocus();
    m_viewer->containerView()->show();

    const int sortId = node->row;
    ClientDataSet.edit();
    ClientDataSet.setValue(store::item::SortId, qint64(sortId));
    ClientDataSet.post();

    if (shift) {
        QyTemp.close();
        QyTemp.setSql(QString::fromLatin1(store::sql::ShiftSiblings));
        QyTemp.bind(QStringLiteral("ParentCode"), parentCode);
        QyTemp.bind(QStringLiteral("SortID"), qint64(sortId));
        QyTemp.bind(QStringLiteral("KindCode"), key);
        QyTemp.execute();
        // The loaded rows follow the shift, so that saving one never writes an older place.
        for (int i = 0; i < ClientDataSet.rowCount(); ++i) {
            const store::Value &sort = ClientDataSet.valueAt(i, ClientDataSet.sortId);
            if (store::isNull(sort) || store::toInt(sort) < sortId
                || store::toInt(ClientDataSet.valueAt(i, ClientDataSet.kindCode)) == key
                || store::trimmed(store::toText(ClientDataSet.valueAt(i, ClientDataSet.parentCode))) != parentCode)
                continue;
            ClientDataSet.setStoredValue(ClientDataSet.bookmarkAt(i), ClientDataSet.sortId, store::toInt(sort) + 1);
        }
    }
    std::vector<RowChange> renumbered;
    keepInOrder(renumbered, parent);
    ClientDataSet.applyUpdates();
    m_db.commitRetaining();

    ClientDataSet.edit();
    m_ui->DBEdit1->setFocus();
}

bool TfrmMain::hasStoredChildren(const QString &key)
{
    QyTemp.close();
    QyTemp.setSql(QString::fromLatin1(store::sql::ChildCount));
    QyTemp.bind(QStringLiteral("ParentCode"), key);
    QyTemp.open();
    const bool children = QyTemp.next() && store::toInt(QyTemp.value(0)) > 0;
    QyTemp.close();
    return children;
}

void TfrmMain::ActDelExecute()
{
    tree::Node *node = selectedNode();
    if (!node || ClientDataSet.state() != store::CachedDataSet::State::Browse)
        return;
    const QString key = keyOf(node);
    // Children the user cannot see block it too: deleting would leave them unreachable.
    if (node->hasChildren() || hasStoredChildren(key))
        throw AppError(QStringLiteral("含有子项，请先删除子项！"));
    if (!m_prompts.confirm(QStringLiteral("提示"), QStringLiteral("确认删除此文档吗？"), Prompts::Icon::None))
        return;
    ClientDataSet.gotoBookmark(node->bookmark);

    auto run = [this](const char *sql, const QString &name, qint64 value) {
        QyTemp.close();
        QyTemp.setSql(QString::fromLatin1(sql));
        if (!name.isEmpty())
            QyTemp.bind(name, value);
        QyTemp.execute();
    };
    const qint64 kindCode = key.toLongLong();
    run(store::sql::DeleteItemBegin, {}, 0);
    try {
        run(store::sql::DeleteFile, QStringLiteral("KindCode"), kindCode);
        run(store::sql::DeleteItem, QStringLiteral("OLD_KINDCODE"), kindCode);
    } catch (...) {
        // Neither row goes; the node and its index entry stay as they are.
        run(store::sql::DeleteItemUndo, {}, 0);
        throw;
    }
    ClientDataSet.forgetRow(node->bookmark);
    NodeIndex.remove(key);
    m_tree.remove(node);
    m_ui->TreeView->setFocus();
    ClientDataSet.applyUpdates();
    m_db.commitRetaining();
}

void TfrmMain::changeRow(std::vector<RowChange> &changes, store::CachedDataSet::Bookmark row, int field,
                         const store::Value &value)
{
    const store::Value before = ClientDataSet.valueOf(row, field);
    if (before == value)
        return;
    changes.push_back({row, field, before});
    ClientDataSet.modifyRow(row, field, value);
}

void TfrmMain::keepInOrder(std::vector<RowChange> &changes, const tree::Node *parent)
{
    qint64 previous = -1;
    bool ordered = true;
    for (const auto &child : parent->children) {
        const store::Value &sort = ClientDataSet.valueOf(child->bookmark, ClientDataSet.sortId);
        if (store::isNull(sort) || store::toInt(sort) <= previous) {
            ordered = false;
            break;
        }
        previous = store::toInt(sort);
    }
    if (ordered)
        return;
    for (const auto &child : parent->children)
        changeRow(changes, child->bookmark, ClientDataSet.sortId, qint64(child->row));
}

void TfrmMain::applyMove(const std::vector<RowChange> &changes, const std::function<void()> &undoTree)
{
    try {
        ClientDataSet.applyUpdates();
        m_db.commitRetaining();
    } catch (...) {
        // The rows take their old values back (the next apply writes them again), and
        // the tree its old shape: both agree with what was stored before.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change)
            ClientDataSet.modifyRow(change->row, change->field, change->before);
        undoTree();
        throw;
    }
}

void TfrmMain::ActUpExecute()
{
    moveAmongSiblings(-1);
}

void TfrmMain::ActDownExecute()
{
    moveAmongSiblings(+1);
}

// Positions in the tree are written, not the stored values: the two rows get the
// places they now have among their siblings.
void TfrmMain::moveAmongSiblings(int step)
{
    tree::Node *node = selectedNode();
    if (!node)
        return;
    const int from = node->row;
    const int to = from + step;
    if (to < 0 || to >= node->parent->childCount())
        return;
    tree::Node *neighbour = node->parent->child(to);
    if (ClientDataSet.state() != store::CachedDataSet::State::Browse)
        ClientDataSet.post();

    std::vector<RowChange> changes;
    changeRow(changes, node->bookmark, ClientDataSet.sortId, qint64(to));
    changeRow(changes, neighbour->bookmark, ClientDataSet.sortId, qint64(from));
    tree::Node *parent = node->parent;
    // Rows count the node in its old place, as the tree's moves do.
    m_tree.move(node, parent, step < 0 ? to : to + 1);
    keepInOrder(changes, parent);
    applyMove(changes, [this, node, parent, from, step] { m_tree.move(node, parent, step < 0 ? from + 1 : from); });
}

void TfrmMain::TreeViewDragDrop(tree::Node *target)
{
    if (ClientDataSet.state() != store::CachedDataSet::State::Browse)
        return;
    if (!m_prompts.confirm(QStringLiteral("提示"), QStringLiteral("确认要移动此项吗？"), Prompts::Icon::None))
        return;
    tree::Node *node = selectedNode();
    if (!node)
        return;

    tree::Node *oldParent = node->parent;
    const int oldRow = node->row;
    // A node cannot go under itself or its own branch; then its row is written from
    // where it stays. Dropped on empty space it becomes a top-level item.
    const bool moves = !(target && node->isAncestorOf(target));
    if (moves) {
        m_tree.move(node, target ? target : m_tree.root(), -1);
        if (target)
            m_ui->TreeView->expand(m_treeModel->indexOf(target));
    }

    // The new parent is the target's own item, by its key; the whole branch keeps its
    // depth one below its parent, so that the next load places every item of it.
    std::vector<RowChange> changes;
    tree::Node *parent = node->parent;
    const int layer = parent == m_tree.root() ? 1 : layerOf(parent) + 1;
    changeRow(changes, node->bookmark, ClientDataSet.parentCode, keyOf(parent));
    changeRow(changes, node->bookmark, ClientDataSet.layer, qint64(layer));
    changeRow(changes, node->bookmark, ClientDataSet.sortId, qint64(node->row));
    keepInOrder(changes, parent);
    std::vector<std::pair<tree::Node *, int>> branch{{node, layer}};
    while (!branch.empty()) {
        const auto [top, topLayer] = branch.back();
        branch.pop_back();
        for (auto &child : top->children) {
            changeRow(changes, child->bookmark, ClientDataSet.layer, qint64(topLayer + 1));
            branch.emplace_back(child.get(), topLayer + 1);
        }
    }
    applyMove(changes, [this, node, oldParent, oldRow, moves] {
        if (moves)
            m_tree.move(node, oldParent, oldRow);
    });
}
