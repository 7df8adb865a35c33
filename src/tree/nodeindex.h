#pragma once

#include <QString>

#include <map>

namespace tree {

struct Node;

// The sorted map from an item's key (its KINDCODE in decimal) to its tree node.
// Keys compare as text without regard to letter case; look-ups are logarithmic.
class NodeIndex
{
public:
    // Adding a key already present keeps the existing entry; false then.
    bool add(const QString &key, Node *node);
    Node *find(const QString &key) const;
    bool remove(const QString &key);
    void clear() { m_entries.clear(); }
    int size() const { return int(m_entries.size()); }

    static QString keyOf(qint64 kindCode) { return QString::number(kindCode); }

private:
    struct Less
    {
        bool operator()(const QString &a, const QString &b) const
        {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };

    std::map<QString, Node *, Less> m_entries;
};

}
