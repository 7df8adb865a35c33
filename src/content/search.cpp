#include "content/search.h"

#include "fulltext/textindex.h"
#include "store/statements.h"
#include "tree/workspace.h"

#include <QStringList>

#include <algorithm>

namespace content {

namespace {

// The node after this one in tree order, or null after the last.
tree::Node *following(tree::Node *node, const tree::Node *root)
{
    if (node->hasChildren())
        return node->child(0);
    while (node != root) {
        tree::Node *parent = node->parent;
        if (node->row + 1 < parent->childCount())
            return parent->child(node->row + 1);
        node = parent;
    }
    return nullptr;
}

}

Search::Search(tree::Workspace &ws)
    : m_ws(ws)
{
}

void Search::findContent(const QString &text)
{
    store::Query query(m_ws.db());
    query.setSql(QStringList{QString::fromLatin1(store::sql::ContentSearchHead),
                             QString::fromLatin1(store::sql::ContentSearchFrom),
                             QString::fromLatin1(store::sql::ContentSearchTail)}
                     .join(QLatin1Char('\n')));
    QString pattern = text;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    query.bind(QStringLiteral("Title"), QLatin1Char('%') + pattern + QLatin1Char('%'));
    query.open();
    // The stored bytes of files the index cannot read yet, and the text of the others.
    std::vector<qint64> found = fulltext::findText(m_ws.db(), text);
    while (query.next())
        found.push_back(store::toInt(query.value(1)));
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    m_ws.search().found = std::move(found);
}

// The path from the top to a node: its row, its parent's, and so on up.
std::vector<int> Search::pathOf(const tree::Node *node)
{
    std::vector<int> path;
    for (; node && node->parent; node = node->parent)
        path.push_back(node->row);
    std::reverse(path.begin(), path.end());
    return path;
}

tree::Node *Search::firstAfter(const std::vector<store::CachedDataSet::Bookmark> &rows, const tree::Node *last) const
{
    const store::ClientDataSet &items = m_ws.items();
    // Few rows: each is placed in the tree by its path, and the first after the last
    // found wins; many: the tree is walked from there until one of them.
    constexpr size_t Few = 256;
    if (rows.size() <= Few) {
        const std::vector<int> after = last ? pathOf(last) : std::vector<int>{};
        tree::Node *best = nullptr;
        std::vector<int> bestPath;
        for (const store::CachedDataSet::Bookmark row : rows) {
            tree::Node *node = m_ws.nodeOf(store::toInt(items.valueOf(row, items.kindCode)));
            if (!node || node->bookmark != row)
                continue;
            std::vector<int> path = pathOf(node);
            if (last && !(after < path))
                continue;
            if (!best || path < bestPath) {
                best = node;
                bestPath = std::move(path);
            }
        }
        return best;
    }
    store::CachedDataSet::Bookmark end = 0;
    for (const store::CachedDataSet::Bookmark row : rows)
        end = std::max(end, row + 1);
    std::vector<bool> wanted(size_t(end), false);
    for (const store::CachedDataSet::Bookmark row : rows)
        wanted[size_t(row)] = true;
    tree::Node *root = m_ws.tree().root();
    for (tree::Node *node = following(last ? const_cast<tree::Node *>(last) : root, root); node;
         node = following(node, root)) {
        if (node->bookmark >= 0 && node->bookmark < end && wanted[size_t(node->bookmark)])
            return node;
    }
    return nullptr;
}

tree::Node *Search::next(Mode mode, const QString &text)
{
    m_ws.awaitWholeTree();
    tree::SearchState &state = m_ws.search();
    const bool sameSearch = text == state.text && int(mode) == state.mode;
    if (!sameSearch) {
        // A new text or another mode starts from the top.
        state.text = text;
        state.mode = int(mode);
        state.lastFound = 0;
        state.found.clear();
        state.titleRowsAt = ~quint64(0);
    }
    // Words are looked up for a new search, and again once the index has moved on (a
    // file stored or read since): a press goes on after the item found last with what
    // the index says now. A look-up that fails leaves nothing found and is tried again at
    // the next press.
    if (mode == Mode::Content) {
        const QString stamp = fulltext::indexStamp(m_ws.db());
        if (!sameSearch || stamp != state.indexAt) {
            try {
                findContent(text);
                state.indexAt = stamp;
            } catch (...) {
                state.mode = -1;
                throw;
            }
        }
    }

    // The rows that match now: titles as they stand, or the documents the look-up found.
    const store::ClientDataSet &items = m_ws.items();
    std::vector<store::CachedDataSet::Bookmark> found;
    const std::vector<store::CachedDataSet::Bookmark> *rows = &found;
    if (mode == Mode::Title) {
        // Looked for again only when a row changed since.
        if (state.titleRowsAt != items.changeCount()) {
            state.titleRows = items.rowsContaining(items.title, state.text);
            state.titleRowsAt = items.changeCount();
        }
        rows = &state.titleRows;
    } else {
        for (const qint64 key : state.found) {
            if (const tree::Node *node = m_ws.nodeOf(key))
                found.push_back(node->bookmark);
        }
    }
    const tree::Node *last = state.lastFound ? m_ws.nodeOf(state.lastFound) : nullptr;
    if (tree::Node *node = firstAfter(*rows, last)) {
        m_ws.select(node);
        state.lastFound = store::toInt(items.valueOf(node->bookmark, items.kindCode));
        return node;
    }
    state.lastFound = 0;
    return nullptr;
}

}
