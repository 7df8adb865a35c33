#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <unordered_map>

namespace tree {

struct Node;

// From an item's key (its KINDCODE) to its tree node, in constant time. A key given as
// text is the number in decimal as KINDCODE is written ("12"); any other text (a parent
// code "012", a blank, letters) names no item.
class NodeIndex
{
public:
    // Adding a key already present keeps the existing entry; false then.
    bool add(qint64 key, Node *node);
    bool add(const QString &key, Node *node);
    Node *find(qint64 key) const;
    Node *find(const QString &key) const;
    bool remove(qint64 key);
    bool remove(const QString &key);
    void clear() { m_entries.clear(); }
    void reserve(int count) { m_entries.reserve(size_t(count)); }
    int size() const { return int(m_entries.size()); }

    static QString keyOf(qint64 kindCode) { return QString::number(kindCode); }
    // The key a text names, when it is a number written as keyOf writes it.
    static std::optional<qint64> keyIn(QStringView text);

private:
    std::unordered_map<qint64, Node *> m_entries;
};

}
