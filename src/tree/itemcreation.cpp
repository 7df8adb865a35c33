/*
 * Adds a new item. Its row is posted to the item cache, and a node is put in the tree and the
 * index and selected. The row is then sent to the database together with the caller's extra work
 * and the creator's grant, and committed only when Commit::Now is asked. If anything fails after
 * posting, the node and selectAfter go to dropNewItem before the error is rethrown.
 */
#include "tree/itemcreation.h"

#include "store/clientdataset.h"
#include "store/query.h"
#include "store/statements.h"
#include "tree/workspace.h"

namespace tree {

namespace {

// The administrator sees every item; anybody else only what is granted.
void grantToCreator(Workspace &ws, qint64 key)
{
    // Here the administrator is whoever the workspace says, not the literal "admin" ID.
    if (ws.userId().isEmpty() || ws.isAdministrator())
        return;
    store::Query grant(ws.db());
    grant.setSql(QString::fromLatin1(store::sql::InsertGrant));
    grant.bind(QStringLiteral("KindCode"), key);
    grant.bind(QStringLiteral("UserID"), ws.userId());
    grant.execute();
}

}

Node *createItem(Workspace &ws, const NewItem &item,
                 const std::function<void(qint64 key, Node *node)> &alongWithRow, Node *selectAfter,
                 Commit commit)
{
    store::ClientDataSet &items = ws.items();
    items.append();
    items.setValue(store::item::Title, item.title);
    items.setValue(store::item::ParentCode, ws.keyOf(item.parent));
    items.setValue(store::item::Layer, qint64(item.layer));
    items.setValue(store::item::SortId, qint64(item.sortId));
    if (!item.ext.isEmpty())
        items.setValue(store::item::Ext, item.ext);
    try {
        items.post();
    } catch (...) {
        // A refused row (the title check) is not left behind in the cache.
        items.cancel();
        throw;
    }

    // The key is read back from the posted row. The node's title is trimmed the same way as text
    // read from the database.
    const qint64 key = items.asInt(store::item::KindCode);
    Node *node = ws.tree().insert(item.parent, item.row, store::trimmed(item.title), items.bookmark());
    ws.index().add(key, node);
    ws.selectOnly(node);
    try {
        // alongWithRow and the grant run inside applyUpdates, so they are written as one step with
        // the row, and a failure in either undoes the new item.
        items.applyUpdates([&] {
            if (alongWithRow)
                alongWithRow(key, node);
            grantToCreator(ws, key);
        });
        if (commit == Commit::Now)
            ws.commit();
    } catch (...) {
        ws.dropNewItem(node, selectAfter);
        throw;
    }
    return node;
}

}
