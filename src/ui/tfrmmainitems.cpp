// The main window's handlers for editing and saving items.

#include "ui/tfrmmain.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/savepoint.h"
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
        saveCurrentItem();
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
        selected = nextSibling;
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
        case Insertion::Below:
            if (selected) {
                parent = selected->parent;
                row = insertion == Insertion::Above || nextSibling ? selected->row : -1;
            }
            layer = parent == root ? 1 : referenceLayer;
            break;
        }
    }
    const QString parentCode = keyOf(parent);
    const bool shift = insertion == Insertion::Above || (insertion == Insertion::Below && nextSibling);
    const int sortId = row < 0 ? parent->childCount() : row;

    ClientDataSet.append();
    m_viewer->container().clear();
    ClientDataSet.setValue(store::item::Title, QStringLiteral("New Item"));
    ClientDataSet.setValue(store::item::ParentCode, parentCode);
    ClientDataSet.setValue(store::item::Layer, qint64(layer));
    ClientDataSet.setValue(store::item::SortId, qint64(sortId));
    ClientDataSet.post();

    const qint64 key = ClientDataSet.asInt(store::item::KindCode);
    const store::CachedDataSet::Bookmark bookmark = ClientDataSet.bookmark();
    tree::Node *node = m_tree.insert(parent, row, QStringLiteral("New Item"), bookmark);
    NodeIndex.add(tree::NodeIndex::keyOf(key), node);
    selectQuietly(node);
    m_ui->TreeView->setFocus();
    m_viewer->containerView()->show();

    // The later siblings move one place down, in the database (hidden ones too) and in the
    // cache; then, should the stored values no longer rise along the tree, all are numbered.
    std::vector<FieldChange> shifted;
    std::vector<tree::Node *> children;
    for (const auto &child : parent->children) {
        children.push_back(child.get());
        const store::Value &sort = ClientDataSet.valueOf(child->bookmark, ClientDataSet.sortId);
        if (shift && child.get() != node && !store::isNull(sort) && store::toInt(sort) >= sortId)
            shifted.push_back({child->bookmark, ClientDataSet.sortId, store::toInt(sort) + 1});
    }
    const std::vector<FieldChange> renumbered = orderFor(children, shifted);
    try {
        ClientDataSet.applyUpdates([&] {
            if (shift) {
                QyTemp.close();
                QyTemp.setSql(QString::fromLatin1(store::sql::ShiftSiblings));
                QyTemp.bind(QStringLiteral("ParentCode"), parentCode);
                QyTemp.bind(QStringLiteral("SortID"), qint64(sortId));
                QyTemp.bind(QStringLiteral("KindCode"), key);
                QyTemp.execute();
            }
            writeFieldChanges(renumbered);
        });
        m_db.commitRetaining();
    } catch (...) {
        // Nothing of the new item was stored: it goes again, and the selection goes back.
        NodeIndex.remove(tree::NodeIndex::keyOf(key));
        if (ClientDataSet.bookmark() == bookmark && ClientDataSet.state() == store::CachedDataSet::State::Insert)
            ClientDataSet.cancel();
        ClientDataSet.forgetRow(bookmark);
        selectQuietly(selected);
        m_tree.remove(node);
        if (selected)
            ClientDataSet.gotoBookmark(selected->bookmark);
        throw;
    }
    keepInStep(shifted);
    keepInStep(renumbered);

    ClientDataSet.edit();
    // The whole "New Item" is selected, so that typing replaces it.
    m_ui->DBEdit1->setFocus();
    m_ui->DBEdit1->selectAll();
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

    // Both rows go, or neither; the node and its index entry stay until they have.
    const qint64 kindCode = key.toLongLong();
    store::atomically(m_db, QStringLiteral("DELETE_ITEM"), [&] {
        for (const char *sql : {store::sql::DeleteFile, store::sql::DeleteItem}) {
            QyTemp.close();
            QyTemp.setSql(QString::fromLatin1(sql));
            QyTemp.bind(QStringLiteral("KindCode"), kindCode);
            QyTemp.bind(QStringLiteral("OLD_KINDCODE"), kindCode);
            QyTemp.execute();
        }
    });
    m_db.commitRetaining();

    // The delete is done; what follows shows it. The selection goes where the tree would
    // take it, and the viewer follows once; should it fail, the delete still stands.
    NodeIndex.remove(key);
    ClientDataSet.forgetRow(node->bookmark);
    tree::Node *parent = node->parent;
    tree::Node *next = node->row + 1 < parent->childCount() ? parent->child(node->row + 1)
                       : node->row > 0                      ? parent->child(node->row - 1)
                       : parent != m_tree.root()            ? parent
                                                            : nullptr;
    selectQuietly(next);
    m_tree.remove(node);
    m_ui->TreeView->setFocus();
    if (next)
        ClientDataSet.gotoBookmark(next->bookmark);
    else
        ClientDataSetAfterScroll();
}

std::vector<TfrmMain::FieldChange> TfrmMain::orderFor(const std::vector<tree::Node *> &children,
                                                      const std::vector<FieldChange> &placed) const
{
    auto valueOf = [&](const tree::Node *child) -> store::Value {
        for (const FieldChange &change : placed) {
            if (change.row == child->bookmark)
                return change.value;
        }
        return ClientDataSet.valueOf(child->bookmark, ClientDataSet.sortId);
    };
    qint64 previous = -1;
    bool rising = true;
    for (const tree::Node *child : children) {
        const store::Value sort = valueOf(child);
        if (store::isNull(sort) || store::toInt(sort) <= previous) {
            rising = false;
            break;
        }
        previous = store::toInt(sort);
    }
    std::vector<FieldChange> changes;
    if (rising) {
        for (const FieldChange &change : placed) {
            if (ClientDataSet.valueOf(change.row, change.field) != store::Value(change.value))
                changes.push_back(change);
        }
        return changes;
    }
    for (size_t i = 0; i < children.size(); ++i) {
        if (ClientDataSet.valueOf(children[i]->bookmark, ClientDataSet.sortId) != store::Value(qint64(i)))
            changes.push_back({children[i]->bookmark, ClientDataSet.sortId, qint64(i)});
    }
    return changes;
}

void TfrmMain::writeFieldChanges(const std::vector<FieldChange> &changes)
{
    store::Query order(m_db);
    store::Query layer(m_db);
    order.setSql(QString::fromLatin1(store::sql::SetItemOrder));
    layer.setSql(QString::fromLatin1(store::sql::SetItemLayer));
    for (const FieldChange &change : changes) {
        const qint64 key = store::toInt(ClientDataSet.valueOf(change.row, ClientDataSet.kindCode));
        const bool isOrder = change.field == ClientDataSet.sortId;
        store::Query &statement = isOrder ? order : layer;
        statement.bind(isOrder ? QStringLiteral("SortID") : QStringLiteral("Layer"), change.value);
        statement.bind(QStringLiteral("KindCode"), key);
        statement.execute();
    }
}

void TfrmMain::keepInStep(const std::vector<FieldChange> &changes)
{
    for (const FieldChange &change : changes)
        ClientDataSet.setStoredValue(change.row, change.field, change.value);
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
// places they now have among their siblings. Only the order is written; an edit of the
// item stays open, with its attached file, to be saved or cancelled.
void TfrmMain::moveAmongSiblings(int step)
{
    tree::Node *node = selectedNode();
    if (!node)
        return;
    const int from = node->row;
    const int to = from + step;
    if (to < 0 || to >= node->parent->childCount())
        return;
    tree::Node *parent = node->parent;
    tree::Node *neighbour = parent->child(to);

    std::vector<tree::Node *> children;
    for (const auto &child : parent->children)
        children.push_back(child.get());
    std::swap(children[size_t(from)], children[size_t(to)]);
    const std::vector<FieldChange> changes =
        orderFor(children, {{node->bookmark, ClientDataSet.sortId, to}, {neighbour->bookmark, ClientDataSet.sortId, from}});
    store::atomically(m_db, QStringLiteral("MOVE_ITEM"), [&] { writeFieldChanges(changes); });
    m_db.commitRetaining();
    keepInStep(changes);
    // Rows count the node in its old place, as the tree's moves do.
    m_tree.move(node, parent, step < 0 ? to : to + 1);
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

    // A node cannot go under itself or its own branch; then its row is written from
    // where it stays. Dropped on empty space it becomes a top-level item.
    const bool moves = !(target && node->isAncestorOf(target));
    tree::Node *parent = moves ? (target ? target : m_tree.root()) : node->parent;
    std::vector<tree::Node *> children;
    for (const auto &child : parent->children) {
        if (child.get() != node || !moves)
            children.push_back(child.get());
    }
    if (moves)
        children.push_back(node);
    const qint64 position = std::find(children.begin(), children.end(), node) - children.begin();

    // The new parent is the target's own item, by its key; the whole branch keeps its
    // depth one below its parent, so that the next load places every item of it.
    const int layer = parent == m_tree.root() ? 1 : layerOf(parent) + 1;
    std::vector<FieldChange> depths;
    std::vector<std::pair<tree::Node *, int>> branch{{node, layer}};
    while (!branch.empty()) {
        const auto [top, topLayer] = branch.back();
        branch.pop_back();
        for (auto &child : top->children) {
            if (layerOf(child.get()) != topLayer + 1)
                depths.push_back({child->bookmark, ClientDataSet.layer, topLayer + 1});
            branch.emplace_back(child.get(), topLayer + 1);
        }
    }
    std::vector<FieldChange> order = orderFor(children, {{node->bookmark, ClientDataSet.sortId, position}});
    const QString parentCode = keyOf(parent);
    const qint64 key = store::toInt(ClientDataSet.valueOf(node->bookmark, ClientDataSet.kindCode));
    store::atomically(m_db, QStringLiteral("DROP_ITEM"), [&] {
        QyTemp.close();
        QyTemp.setSql(QString::fromLatin1(store::sql::SetItemPlace));
        QyTemp.bind(QStringLiteral("ParentCode"), parentCode);
        QyTemp.bind(QStringLiteral("Layer"), qint64(layer));
        QyTemp.bind(QStringLiteral("SortID"), position);
        QyTemp.bind(QStringLiteral("KindCode"), key);
        QyTemp.execute();
        writeFieldChanges(order);
        writeFieldChanges(depths);
    });
    m_db.commitRetaining();

    ClientDataSet.setStoredValue(node->bookmark, ClientDataSet.parentCode, parentCode);
    ClientDataSet.setStoredValue(node->bookmark, ClientDataSet.layer, qint64(layer));
    ClientDataSet.setStoredValue(node->bookmark, ClientDataSet.sortId, position);
    keepInStep(order);
    keepInStep(depths);
    if (moves) {
        m_tree.move(node, parent, -1);
        if (target)
            m_ui->TreeView->expand(m_treeModel->indexOf(target));
    }
}
