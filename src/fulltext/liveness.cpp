#include "fulltext/liveness.h"

#include "store/database.h"
#include "store/query.h"

#include <memory>

namespace fulltext {

namespace {

// A writing not committed after this long was rolled back.
constexpr qint64 GapPatienceMs = 120000;

}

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
    m_gaps.clear();
    m_readTo = 0;
}

bool Liveness::isLive(qint64 key, int batch) const
{
    const auto it = m_batch.find(key);
    return it != m_batch.end() && it->second == batch && !m_pending.count(key);
}

void Liveness::refresh(store::Database &db)
{
    if (!m_clock.isValid())
        m_clock.start();
    store::Query query(db);
    // A database restored from an older backup counts from lower numbers again.
    query.setSql(QStringLiteral("select gen_id(FT_TEXT_SEQ, 0) from RDB$DATABASE"));
    query.open();
    const qint64 last = query.next() ? store::toInt(query.value(0)) : 0;
    query.close();
    qint64 highest = m_readTo;
    for (const auto &gap : m_gaps)
        highest = std::max(highest, gap.first);
    if (last < highest)
        reset();

    const qint64 from = m_gaps.empty() ? m_readTo : std::min(m_readTo, m_gaps.begin()->first - 1);
    query.setSql(QStringLiteral("select KindCode, Batch, State, Seq from FT_TEXT where Seq > :Seq"));
    query.bind(QStringLiteral("Seq"), from);
    query.open();
    std::vector<qint64> seen;
    while (query.next()) {
        const qint64 key = store::toInt(query.value(0));
        const bool terms = !store::isNull(query.value(1)) && store::toInt(query.value(2)) == 1;
        m_batch[key] = terms ? int(store::toInt(query.value(1))) : 0;
        seen.push_back(store::toInt(query.value(3)));
    }
    query.close();
    std::sort(seen.begin(), seen.end());
    const qint64 now = m_clock.elapsed();
    for (const qint64 seq : seen)
        m_gaps.erase(seq);
    // Numbers between the highest read before and the highest now that were not there.
    if (!seen.empty()) {
        qint64 expected = m_readTo + 1;
        for (const qint64 seq : seen) {
            for (; expected < seq && seq - expected < 100000; ++expected)
                m_gaps.emplace(expected, now);
            expected = std::max(expected, seq + 1);
        }
        m_readTo = std::max(m_readTo, seen.back());
    }
    for (auto it = m_gaps.begin(); it != m_gaps.end();)
        it = now - it->second > GapPatienceMs ? m_gaps.erase(it) : std::next(it);

    m_pending.clear();
    query.setSql(QStringLiteral("select distinct KindCode from FT_CHANGE"));
    query.open();
    while (query.next())
        m_pending.insert(store::toInt(query.value(0)));
    query.close();
}

}
