/*
 * Keeps a hash map from an item's numeric key to its tree node. The text overloads first parse the
 * text with keyIn. Text that does not parse names no key, so add and remove return false and find
 * returns null.
 */
#include "tree/nodeindex.h"

namespace tree {

std::optional<qint64> NodeIndex::keyIn(QStringView text)
{
    // Exactly what QString::number writes: an optional minus, no leading zero, no "-0".
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.sliced(1) : text;
    // At most 18 digits, so the value fits qint64 without overflow. "012" and "-0" are refused;
    // "0" and "-5" are accepted.
    if (digits.isEmpty() || digits.size() > 18 || (digits.front() == u'0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

bool NodeIndex::add(qint64 key, Node *node)
{
    // emplace leaves an existing entry untouched, and .second is then false.
    return m_entries.emplace(key, node).second;
}

bool NodeIndex::add(const QString &key, Node *node)
{
    const std::optional<qint64> value = keyIn(key);
    return value && add(*value, node);
}

Node *NodeIndex::find(qint64 key) const
{
    const auto at = m_entries.find(key);
    return at == m_entries.end() ? nullptr : at->second;
}

Node *NodeIndex::find(const QString &key) const
{
    const std::optional<qint64> value = keyIn(key);
    return value ? find(*value) : nullptr;
}

bool NodeIndex::remove(qint64 key)
{
    return m_entries.erase(key) > 0;
}

bool NodeIndex::remove(const QString &key)
{
    const std::optional<qint64> value = keyIn(key);
    return value && remove(*value);
}

}
