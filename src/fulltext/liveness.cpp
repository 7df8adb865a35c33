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

    // Numbers become visible in the order they were taken (fulltext/numbering), but a
    // statement sees each row as it is when it comes to it: a commit made while the
    // first one ran may show only some of its rows. Every number up to the highest it saw
    // was committed before the second began, which therefore sees all of them.
    query.setSql(QStringLiteral("select max(Seq) from FT_TEXT where Seq > :Seq"));
    query.bind(QStringLiteral("Seq"), m_readTo);
    query.open();
    const qint64 highest = query.next() && !store::isNull(query.value(0)) ? store::toInt(query.value(0)) : m_readTo;
    query.close();
    if (highest == m_readTo)
        return readPending(db);
    query.setSql(QStringLiteral("select KindCode, Batch, State from FT_TEXT where Seq > :From and Seq <= :To"));
    query.bind(QStringLiteral("From"), m_readTo);
    query.bind(QStringLiteral("To"), highest);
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
    }
    query.close();
    m_readTo = highest;
    readPending(db);
}

void Liveness::readPending(store::Database &db)
{
    store::Query query(db);
    m_pending.clear();
    query.setSql(QStringLiteral("select distinct KindCode from FT_CHANGE"));
    query.open();
    while (query.next())
        m_pending.insert(store::toInt(query.value(0)));
    query.close();
}

}
