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

bool Search::matches(Mode mode, const tree::Node *node) const
{
    const tree::SearchState &state = m_ws.search();
    if (mode == Mode::Title)
        return !state.text.isEmpty() && node->text.contains(state.text, Qt::CaseSensitive);
    const store::ClientDataSet &items = m_ws.items();
    const qint64 key = store::toInt(items.valueOf(node->bookmark, items.kindCode));
    return std::binary_search(state.found.begin(), state.found.end(), key);
}

tree::Node *Search::next(Mode mode, const QString &text)
{
    tree::SearchState &state = m_ws.search();
    if (text != state.text || int(mode) != state.mode) {
        // A new text or another mode starts from the top with a look-up of its own; one
        // that fails leaves nothing found and is tried again at the next press.
        state.text = text;
        state.mode = int(mode);
        state.lastFound = 0;
        state.found.clear();
        if (mode == Mode::Content) {
            try {
                findContent(text);
            } catch (...) {
                state.mode = -1;
                throw;
            }
        }
    }

    tree::Node *root = m_ws.tree().root();
    tree::Node *last = state.lastFound ? m_ws.nodeOf(state.lastFound) : nullptr;
    for (tree::Node *node = following(last ? last : root, root); node; node = following(node, root)) {
        if (!matches(mode, node))
            continue;
        m_ws.select(node);
        const store::ClientDataSet &items = m_ws.items();
        state.lastFound = store::toInt(items.valueOf(node->bookmark, items.kindCode));
        return node;
    }
    state.lastFound = 0;
    return nullptr;
}

}
