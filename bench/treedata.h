#pragma once

// The tree the benchmarks load and walk: 100,000 items unless told, titled "文档 <key> 第<layer>层".

#include "store/database.h"
#include "store/query.h"
#include "store/statements.h"

#include <QRandomGenerator>

#include <deque>

namespace bench {

constexpr int TreeItems = 100000;
constexpr int TreeDepth = 8;

// Items breadth first: most have a few children, one in forty has a few hundred.
inline void fillTree(store::Database &db, int items = TreeItems)
{
    struct Pending { qint64 key; int layer; };
    QRandomGenerator random(7);
    store::Query insert(db);
    insert.setSql(QString::fromLatin1(store::sql::InsertItem));
    qint64 next = 1;
    std::deque<Pending> queue;
    auto add = [&](qint64 parent, int layer, int sort) {
        const qint64 key = next++;
        insert.bind(QStringLiteral("KINDCODE"), key);
        insert.bind(QStringLiteral("TITLE"), QStringLiteral("文档 %1 第%2层").arg(key).arg(layer));
        insert.bind(QStringLiteral("PARENTCODE"), QString::number(parent));
        insert.bind(QStringLiteral("PROPERTY"), 0);
        insert.bind(QStringLiteral("LAYER"), layer);
        insert.bind(QStringLiteral("SORTID"), sort);
        insert.bind(QStringLiteral("MEMO"), key % 5 == 0 ? QStringLiteral("备注") : QString());
        insert.bind(QStringLiteral("EXT"), key % 3 == 0 ? QStringLiteral("pdf") : QString());
        insert.execute();
        queue.push_back({key, layer});
        if (key % 50000 == 0)
            db.commitRetaining();
    };
    for (int i = 0; i < 40; ++i)
        add(0, 1, i);
    while (next <= items && !queue.empty()) {
        const Pending parent = queue.front();
        queue.pop_front();
        if (parent.layer >= TreeDepth)
            continue;
        const int children = random.bounded(40) == 0 ? 200 + random.bounded(200) : 1 + random.bounded(4);
        for (int i = 0; i < children && next <= items; ++i)
            add(parent.key, parent.layer + 1, i);
    }
    db.nextValue(QString::fromLatin1(store::sql::DocumentKeys));
    db.commitRetaining();
}

// Writes items one after another, keyed from 1, each with the extension given (none: empty).
class ItemWriter
{
public:
    explicit ItemWriter(store::Database &db, const QString &ext = {})
        : m_insert(db)
        , m_ext(ext)
    {
        m_insert.setSql(QString::fromLatin1(store::sql::InsertItem));
    }
    qint64 operator()(qint64 parent, int layer, int sort, const QString &title)
    {
        const qint64 key = m_next++;
        m_insert.bind(QStringLiteral("KINDCODE"), key);
        m_insert.bind(QStringLiteral("TITLE"), title);
        m_insert.bind(QStringLiteral("PARENTCODE"), QString::number(parent));
        m_insert.bind(QStringLiteral("PROPERTY"), 0);
        m_insert.bind(QStringLiteral("LAYER"), layer);
        m_insert.bind(QStringLiteral("SORTID"), sort);
        if (!m_ext.isEmpty())
            m_insert.bind(QStringLiteral("EXT"), m_ext);
        m_insert.execute();
        return key;
    }
    // The key the next item gets.
    qint64 next() const { return m_next; }

private:
    store::Query m_insert;
    QString m_ext;
    qint64 m_next = 1;
};

// A branch of `items` items under a new top-level item "分支", four levels deep (ten of
// the third level under each of the second, nine of the fourth under each of those).
// `add(parent, layer, order, title)` makes one item and returns its key; the root's is
// returned.
template<typename Add>
qint64 fillBranch(int items, Add &&add)
{
    const qint64 root = add(0, 1, 0, QStringLiteral("分支"));
    int count = 1;
    for (int a = 0; count < items; ++a) {
        const qint64 level2 = add(root, 2, a, QStringLiteral("二级 %1").arg(a));
        ++count;
        for (int b = 0; b < 10 && count < items; ++b) {
            const qint64 level3 = add(level2, 3, b, QStringLiteral("三级 %1").arg(b));
            ++count;
            for (int c = 0; c < 9 && count < items; ++c, ++count)
                add(level3, 4, c, QStringLiteral("四级 %1").arg(c));
        }
    }
    return root;
}

}
