#include "tree/nodeindex.h"

namespace tree {

bool NodeIndex::add(const QString &key, Node *node)
{
    return m_entries.emplace(key, node).second;
}

Node *NodeIndex::find(const QString &key) const
{
    const auto at = m_entries.find(key);
    return at == m_entries.end() ? nullptr : at->second;
}

bool NodeIndex::remove(const QString &key)
{
    return m_entries.erase(key) > 0;
}

}
