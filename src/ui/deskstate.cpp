/*
 * Saves and restores a main window's layout per database and user in an INI settings file:
 * geometry, splitter, the keys of expanded folders and the selected item. Since the tree loads in
 * parts, Desk keeps the folders and selection not yet loaded and applies them in arrived() as
 * parts come in, until loadEnded drops whatever never came. remember() writes the folders open in
 * the tree together with those still awaited, and writes nothing unless restore has named a
 * database and user.
 */
#include "ui/deskstate.h"

#include "store/clientdataset.h"
#include "tree/workspace.h"
#include "ui/documenttreemodel.h"

#include <QCryptographicHash>
#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QTreeView>

namespace {

// One group per database and user; the database's name is hashed, as a path or a
// server's address is no key.
QString groupOf(const QString &database, const QString &user)
{
    // The first 16 hex digits of the SHA-1 of the database name; the user is hex-encoded whole, so
    // no character of his can break the group path: "ab" becomes "6162".
    const QByteArray tag = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QString::fromLatin1(tag) + QLatin1Char('/') + QString::fromLatin1(user.toUtf8().toHex());
}

}

DeskState readDeskState(const QString &database, const QString &user)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("desk"));
    store.beginGroup(groupOf(database, user));
    DeskState state;
    state.geometry = store.value(QStringLiteral("geometry")).toByteArray();
    state.splitter = store.value(QStringLiteral("splitter")).toByteArray();
    // A comma-separated list with empty parts skipped, so an empty or missing value gives no
    // folders.
    for (const QString &key : store.value(QStringLiteral("expanded")).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        state.expanded.push_back(key.toLongLong());
    // A missing value reads as 0, which means nothing to select.
    state.selected = store.value(QStringLiteral("selected")).toLongLong();
    return state;
}

void writeDeskState(const QString &database, const QString &user, const DeskState &state)
{
    QSettings store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("desk"));
    store.beginGroup(groupOf(database, user));
    store.setValue(QStringLiteral("geometry"), state.geometry);
    store.setValue(QStringLiteral("splitter"), state.splitter);
    QStringList keys;
    for (const qint64 key : state.expanded)
        keys << QString::number(key);
    store.setValue(QStringLiteral("expanded"), keys.join(QLatin1Char(',')));
    store.setValue(QStringLiteral("selected"), state.selected);
}

Desk::Desk(QMainWindow *window, QSplitter *splitter, QTreeView *view, const DocumentTreeModel &model,
           tree::Workspace &workspace)
    : m_window(window)
    , m_splitter(splitter)
    , m_view(view)
    , m_model(model)
    , m_workspace(workspace)
{
}

void Desk::restore(const QString &database, const QString &user)
{
    m_database = database;
    m_user = user;
    const DeskState state = readDeskState(database, user);
    // Empty values, as on the first start for this group, leave the window's layout as it is.
    if (!state.geometry.isEmpty())
        m_window->restoreGeometry(state.geometry);
    if (!state.splitter.isEmpty())
        m_splitter->restoreState(state.splitter);
    m_awaitedFolders = state.expanded;
    m_awaitedSelection = state.selected;
    // What is selected now lets arrived() tell whether the user moved elsewhere before the awaited
    // item came.
    m_selectedAtRestore = m_workspace.selected();
    arrived();
    if (!m_workspace.loading())
        loadEnded();
}

void Desk::selectWhenIn(qint64 key)
{
    m_awaitedSelection = key;
    m_selectedAtRestore = m_workspace.selected();
    arrived();
    // With the load already over, arrived() has had its only chance; a key not found then is
    // dropped rather than waited for.
    if (!m_workspace.loading())
        m_awaitedSelection = 0;
}

void Desk::arrived()
{
    // A folder comes after its parents (the load goes layer by layer); one whose parent
    // is not open yet is opened all the same, and shows once the parent is.
    std::vector<qint64> awaited;
    // Keys found are expanded and drop out of the list; the rest wait for the next part.
    for (const qint64 key : m_awaitedFolders) {
        if (tree::Node *node = m_workspace.nodeOf(key))
            m_view->expand(m_model.indexOf(node));
        else
            awaited.push_back(key);
    }
    m_awaitedFolders = std::move(awaited);
    if (!m_awaitedSelection)
        return;
    // The user went elsewhere (or started an edit) before the item came: he stays.
    const store::CachedDataSet::State state = m_workspace.items().state();
    // An edit or insert also ends the wait, so a late selection never moves the current row away
    // from the row being worked on.
    if (m_workspace.selected() != m_selectedAtRestore || state == store::CachedDataSet::State::Edit
        || state == store::CachedDataSet::State::Insert) {
        m_awaitedSelection = 0;
        return;
    }
    if (tree::Node *node = m_workspace.nodeOf(m_awaitedSelection)) {
        // Cleared before select, which may throw on a refused save, so the selection is not tried
        // again on later parts.
        m_awaitedSelection = 0;
        m_workspace.select(node);
    }
}

void Desk::loadEnded()
{
    m_awaitedFolders.clear();
    m_awaitedSelection = 0;
}

void Desk::remember() const
{
    // Without a restore there is no group to write to.
    if (m_database.isEmpty() || m_user.isEmpty())
        return;
    const store::ClientDataSet &items = m_workspace.items();
    auto keyOf = [&items](const tree::Node *node) {
        // A node's key is its row's kindCode value; no node gives 0, which reads back as nothing
        // selected.
        return node ? store::toInt(items.valueOf(node->bookmark, items.kindCode)) : 0;
    };
    DeskState state;
    state.geometry = m_window->saveGeometry();
    state.splitter = m_splitter->saveState();
    // Depth-first walk from the root that only descends into expanded children, so a folder
    // expanded under a collapsed one is not saved.
    std::vector<const tree::Node *> pending{m_workspace.tree().root()};
    while (!pending.empty()) {
        const tree::Node *node = pending.back();
        pending.pop_back();
        for (const auto &child : node->children) {
            if (!child->expanded)
                continue;
            state.expanded.push_back(keyOf(child));
            pending.push_back(child);
        }
    }
    // Folders still awaited when this runs mid-load are kept, so an unfinished load loses none of
    // them.
    state.expanded.insert(state.expanded.end(), m_awaitedFolders.begin(), m_awaitedFolders.end());
    // An awaited selection is kept over the current node, so it is tried again at the next
    // restore.
    state.selected = m_awaitedSelection ? m_awaitedSelection : keyOf(m_workspace.selected());
    writeDeskState(m_database, m_user, state);
}
