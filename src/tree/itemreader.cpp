/*
 * Runs the item read on a thread of its own, around a Work object shared by the reader and that
 * thread. The thread reads on its own connection, from one snapshot. It hands over the first rows
 * in query order as one part. It then reads every other row as it lies, skips keys already handed,
 * sorts the rest by layer and position, and hands them in parts of `part` rows. Parts travel
 * through a deque guarded by the mutex: hand pushes and notifies, take pops. A failure becomes a
 * last part carrying the exception, and done is set after the final hand so that the destructor
 * knows whether it can join.
 */
#include "tree/itemreader.h"

#include "store/database.h"
#include "store/query.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_set>

namespace tree {

// Both sizes are raised to at least 1, so the part loop in read always moves on and a first part
// of 0 still reads one row.
ItemReader::Work::Work(Query query, int firstPart, int part, std::function<void()> arrived)
    : query(std::move(query))
    , firstPart(std::max(1, firstPart))
    , part(std::max(1, part))
    , arrived(std::move(arrived))
{
}

ItemReader::ItemReader(Query query, int firstPart, int part, std::function<void()> arrived)
    : m_work(std::make_shared<Work>(std::move(query), firstPart, part, std::move(arrived)))
{
    // The lambda captures its own shared_ptr, not this, so Work stays alive when the destructor
    // detaches the thread.
    m_thread = std::thread([work = m_work] { work->run(); });
}

ItemReader::~ItemReader()
{
    // stop and the cleared callback are set under the mutex. hand copies arrived under that same
    // mutex, so no part handed after this point calls back into an ended reader.
    std::unique_lock lock(m_work->mutex);
    m_work->stop = true;
    m_work->arrived = nullptr;
    // The destructor waits at most EndingWaitMs for done. When the thread has not ended by then,
    // it is detached rather than joined, and it finishes later on the Work it co-owns.
    const bool ended = m_work->changed.wait_for(lock, std::chrono::milliseconds(EndingWaitMs),
                                                [this] { return m_work->done; });
    lock.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

std::optional<ItemPart> ItemReader::take(bool wait)
{
    std::unique_lock lock(m_work->mutex);
    if (wait)
        m_work->changed.wait(lock, [this] { return !m_work->parts.empty(); });
    if (m_work->parts.empty())
        return std::nullopt;
    ItemPart taken = std::move(m_work->parts.front());
    m_work->parts.pop_front();
    return taken;
}

bool ItemReader::ready()
{
    const std::lock_guard lock(m_work->mutex);
    return !m_work->parts.empty();
}

void ItemReader::Work::hand(ItemPart handed)
{
    std::function<void()> tell;
    {
        const std::lock_guard lock(mutex);
        parts.push_back(std::move(handed));
        // The callback is copied under the lock, so the destructor can clear it concurrently. It
        // runs after the lock is released, so it may call take or ready without deadlocking on the
        // non-recursive mutex.
        tell = arrived;
    }
    changed.notify_all();
    if (tell)
        tell();
}

void ItemReader::Work::run()
{
    try {
        read();
    } catch (...) {
        ItemPart failed;
        failed.last = true;
        // The caught exception travels in a last part, and take rethrows nothing itself.
        failed.failure = std::current_exception();
        hand(std::move(failed));
    }
    {
        const std::lock_guard lock(mutex);
        // done is set only after the final part is handed, so the destructor's predicate never
        // reports an end while a hand is still pending.
        done = true;
    }
    changed.notify_all();
}

void ItemReader::Work::read()
{
    store::Database db;
    // Snapshot reads are set before opening, so both queries see the same state of the database.
    db.readSnapshots();
    db.open(query.database);
    store::Query rows(db);
    std::vector<int> columns;
    int key = -1;
    int parent = -1;
    int title = -1;
    int layer = -1;
    int sortId = -1;
    auto openRows = [&](const QString &sql) {
        rows.setSql(sql);
        if (query.userId)
            rows.bind(QStringLiteral("UserID"), *query.userId);
        // Rows is bound only when the SQL names it, because allRows takes no limit.
        if (sql.contains(QLatin1String(":Rows")))
            rows.bind(QStringLiteral("Rows"), firstPart);
        rows.open();
        columns.clear();
        // The column map is rebuilt for each query, because the two result sets may order their
        // fields differently.
        for (const QString &field : query.fields)
            columns.push_back(rows.fieldIndex(field));
        key = rows.fieldIndex(QStringLiteral("KINDCODE"));
        parent = rows.fieldIndex(QStringLiteral("PARENTCODE"));
        title = rows.fieldIndex(QStringLiteral("TITLE"));
        layer = rows.fieldIndex(QStringLiteral("LAYER"));
        sortId = rows.fieldIndex(QStringLiteral("SORTID"));
    };

    // The first rows, in order.
    ItemPart first;
    std::unordered_set<qint64> handed;
    std::unordered_set<qint64> awaited; // parents the first rows name
    openRows(query.firstRows);
    while (!stop && rows.next()) {
        first.rows.add(rows, columns);
        first.facts.push_back(factsOf(rows, key, parent, title));
        handed.insert(first.facts.back().key);
        // A parent of 0 or null means the top level, so only real parent keys are awaited.
        if (first.facts.back().parent.value_or(0) != 0)
            awaited.insert(*first.facts.back().parent);
    }
    rows.close();
    // Fewer rows than firstPart means the first query returned everything. For example, with
    // firstPart 500, 320 rows make the first part the last one. Exactly 500 rows still leads to
    // the second read.
    const bool all = first.facts.size() < size_t(firstPart);
    first.last = all;
    hand(std::move(first));
    if (all || stop)
        return;

    // The others as they lie, then in order: nulls first, as the engine sorts them, and
    // rows alike in layer and position as they lie.
    struct Place
    {
        qint64 layer;
        qint64 sortId;
        int row;
    };
    store::PackedRows read;
    std::vector<ItemFacts> facts;
    std::vector<Place> places;
    auto orderOf = [](const store::Value &v) {
        // Nulls map to the smallest qint64, so they sort first.
        return store::isNull(v) ? std::numeric_limits<qint64>::min() : store::toInt(v);
    };
    openRows(query.allRows);
    while (!stop && rows.next()) {
        ItemFacts f = factsOf(rows, key, parent, title);
        if (handed.count(f.key))
            continue;
        places.push_back({orderOf(rows.value(layer)), orderOf(rows.value(sortId)), read.size()});
        read.add(rows, columns);
        facts.push_back(std::move(f));
    }
    rows.close();
    db.close();
    // Every row is known now: a parent no row holds will never come, and its children
    // go to the top level where they come instead of waiting for the end.
    std::unordered_set<qint64> keys = handed;
    for (const ItemFacts &f : facts)
        keys.insert(f.key);
    std::vector<qint64> neverComing;
    for (const qint64 k : awaited) {
        if (!keys.count(k))
            neverComing.push_back(k);
    }
    for (ItemFacts &f : facts) {
        if (f.parent.value_or(0) != 0 && !keys.count(*f.parent))
            f.parent.reset();
    }
    // A stable sort keeps rows with equal layer and sortId in the order they were read.
    std::stable_sort(places.begin(), places.end(), [](const Place &a, const Place &b) {
        return a.layer != b.layer ? a.layer < b.layer : a.sortId < b.sortId;
    });
    const int fieldCount = int(query.fields.size());
    for (size_t at = 0; at < places.size() && !stop;) {
        ItemPart piece;
        // For example, 1200 places with part 500 give parts of 500, 500 and 200, and only the
        // third is marked last.
        const size_t end = std::min(places.size(), at + size_t(this->part));
        piece.facts.reserve(end - at);
        for (; at < end; ++at) {
            piece.rows.addPacked(read.row(places[at].row), fieldCount);
            piece.facts.push_back(std::move(facts[size_t(places[at].row)]));
        }
        piece.last = at == places.size();
        piece.neverComing = std::move(neverComing);
        // neverComing goes with the first piece only. Clearing it leaves a defined empty vector
        // after the move.
        neverComing.clear();
        hand(std::move(piece));
    }
    // When no other rows exist, one empty last part still ends the load and carries neverComing.
    if (places.empty()) {
        ItemPart none;
        none.last = true;
        none.neverComing = std::move(neverComing);
        hand(std::move(none));
    }
}

}
