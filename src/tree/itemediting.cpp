#include "tree/itemediting.h"

#include "store/apperror.h"
#include "store/actionrecord.h"
#include "store/database.h"
#include "store/statements.h"
#include "tree/itemcreation.h"
#include "tree/siblingorder.h"
#include "tree/titletext.h"
#include "tree/workspace.h"

namespace tree {

ItemEditing::ItemEditing(Workspace &ws)
    : m_ws(ws)
{
}

void ItemEditing::checkTitle(store::CachedDataSet &items)
{
    // Whatever road the title came by, it is stored as one line without control characters.
    const QString title = items.asText(store::item::Title);
    const QString line = oneLineTitle(title);
    if (line != title)
        items.setValue(store::item::Title, line);
    if (items.asText(store::item::Title).isEmpty())
        throw AppError(QStringLiteral("标题不能为空！"));
}

void ItemEditing::startNewItem(store::CachedDataSet &items)
{
    items.setValue(store::item::Property, qint64(0));
}

// An edit starts from the stored values, with the row locked so that no other
// workstation edits it meanwhile; the lock ends with the edit.
void ItemEditing::edit()
{
    store::ClientDataSet &items = m_ws.items();
    if (items.state() == store::CachedDataSet::State::Browse && items.currentIndex() >= 0 && m_ws.selected()
        && m_ws.selected()->bookmark == items.bookmark())
        m_ws.lock(m_ws.selected());
    items.edit();
}

void ItemEditing::cancel()
{
    m_ws.items().cancel();
    m_ws.dropAttachedFile();
    m_ws.commit();
}

// What an edit changed against the row stored, to be recorded in the step that saves it.
// The title a file attached gave the item goes with the file's row.
std::function<void()> ItemEditing::changesToRecord()
{
    store::ClientDataSet &items = m_ws.items();
    Node *node = m_ws.selected();
    if (!node || items.state() != store::CachedDataSet::State::Edit)
        return [] {};
    const bool attaching = m_ws.pendingFile() && m_ws.attachedFile().owner == m_ws.currentKey();
    const QString titleGiven = attaching ? m_ws.attachedFile().titleGiven : QString();
    store::Query stored(m_ws.db());
    stored.setSql(QStringLiteral("select Title, Memo from Document where KindCode=:KindCode"));
    stored.bind(QStringLiteral("KindCode"), m_ws.currentKey());
    stored.open();
    if (!stored.next())
        return [] {};
    const QString title = store::trimmed(items.asText(store::item::Title));
    const QString titleBefore = store::trimmed(stored.asText(QStringLiteral("TITLE")));
    const bool memoChanged = store::trimmed(items.asText(store::item::Memo))
        != store::trimmed(stored.asText(QStringLiteral("MEMO")));
    stored.close();
    store::RecordSubject subject = m_ws.subjectOf(node);
    subject.title = title;
    return [this, subject, titleBefore, titleGiven, memoChanged] {
        if (subject.title != titleBefore && subject.title != titleGiven)
            store::record(m_ws.db(), store::Act::Rename, subject, QStringLiteral("原标题：%1").arg(titleBefore));
        if (memoChanged)
            store::record(m_ws.db(), store::Act::Memo, subject);
    };
}

void ItemEditing::save(const std::function<void()> &alongWithRow, const std::function<void()> &saved)
{
    store::ClientDataSet &items = m_ws.items();
    // Rights withdrawn since the edit began are said now, with the edit kept on screen.
    m_ws.checkStillAllowed(items.state() == store::CachedDataSet::State::Insert ? nullptr : m_ws.selected());
    try {
        const std::function<void()> changes = changesToRecord();
        items.post();
        items.applyUpdates([&] {
            if (alongWithRow)
                alongWithRow();
            changes();
        });
        m_ws.commit();
        if (Node *node = m_ws.selected())
            m_ws.tree().setText(node, store::trimmed(items.asText(store::item::Title)));
        if (saved)
            saved();
    } catch (...) {
        // The viewer shows what is stored, whatever became of the save.
        m_ws.showCurrentItem();
        throw;
    }
    m_ws.showCurrentItem();
}

// Its parent is always the node it is placed under, so the next load shows it where it
// is now, also next to an item whose parent the user cannot see.
Node *ItemEditing::insert(Insertion insertion)
{
    m_ws.awaitWholeTree();
    m_ws.saveBeforeLeaving();
    store::ClientDataSet &items = m_ws.items();
    Node *root = m_ws.tree().root();
    Node *selected = m_ws.selected();
    Node *nextSibling = nullptr;
    if (insertion == Insertion::Below && selected && selected->row + 1 < selected->parent->childCount()) {
        nextSibling = selected->parent->child(selected->row + 1);
        m_ws.select(nextSibling);
        selected = nextSibling;
    }
    const bool hasReference = items.currentIndex() >= 0;
    const int referenceLayer = hasReference ? int(items.asInt(store::item::Layer)) : 0;

    Node *parent = root;
    int row = -1;
    int layer = 1;
    if (hasReference) {
        switch (insertion) {
        case Insertion::Add: {
            const QString parentKey = store::trimmed(items.asText(store::item::ParentCode));
            if (parentKey != QLatin1String("0"))
                parent = m_ws.index().find(parentKey);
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
    // The parent is read again and held until the new item is stored, so that no item is
    // added under one another workstation deleted or is changing.
    if (parent != root)
        m_ws.lock(parent);
    // Its place is among all stored children, those the user does not see included; the
    // later ones move one place on.
    NewChildPlace place(m_ws, parent, row, insertion == Insertion::Below && !nextSibling ? selected : nullptr);
    Node *node = createItem(
        m_ws, {parent, row, int(place.sortId()), layer, QStringLiteral("New Item"), {}},
        [&](qint64 key, Node *made) {
            place.makeRoom(key);
            store::record(m_ws.db(), store::Act::Create, m_ws.subjectOf(made));
        },
        selected);
    place.keepInStep();
    edit();
    return node;
}

}
