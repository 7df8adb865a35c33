#include "fulltext/liveness.h"

#include "store/database.h"
#include "store/query.h"

#include <algorithm>
#include <map>
#include <memory>

namespace fulltext {

Liveness &Liveness::of(const store::Database &db)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<Liveness>> all;
    std::lock_guard lock(mutex);
    std::unique_ptr<Liveness> &one = all[db.name()];
    if (!one)
        one = std::make_unique<Liveness>();
    return *one;
}

void Liveness::reset()
{
    m_batch.clear();
    m_waiting.clear();
    m_readTo = 0;
}

bool Liveness::isLive(qint64 key, int batch) const
{
    const auto it = m_batch.find(key);
    return it != m_batch.end() && it->second == batch && !m_pending.count(key);
}

void Liveness::refresh(store::Database &db)
{
    store::Query query(db);
    // A database restored from an older backup counts from lower numbers again.
    query.setSql(QStringLiteral("select gen_id(FT_TEXT_SEQ, 0) from RDB$DATABASE"));
    query.open();
    const qint64 last = query.next() ? store::toInt(query.value(0)) : 0;
    query.close();
    if (last < m_readTo)
        reset();

    // Numbers are visible in the order they were taken (fulltext/numbering): none below
    // the highest read can appear later.
    query.setSql(QStringLiteral("select KindCode, Batch, State, Seq from FT_TEXT where Seq > :Seq"));
    query.bind(QStringLiteral("Seq"), m_readTo);
    query.open();
    while (query.next()) {
        const qint64 key = store::toInt(query.value(0));
        const bool text = store::toInt(query.value(2)) == 1;
        const bool batched = !store::isNull(query.value(1));
        m_batch[key] = text && batched ? int(store::toInt(query.value(1))) : 0;
        if (text && !batched)
            m_waiting.insert(key);
        else
            m_waiting.erase(key);
        m_readTo = std::max(m_readTo, store::toInt(query.value(3)));
    }
    query.close();

    m_pending.clear();
    query.setSql(QStringLiteral("select distinct KindCode from FT_CHANGE"));
    query.open();
    while (query.next())
        m_pending.insert(store::toInt(query.value(0)));
    query.close();
}

}
