#include "tree/itemreader.h"

#include "store/database.h"
#include "store/query.h"

namespace tree {

ItemReader::ItemReader(Query query, int firstPart, int part, std::function<void()> arrived)
    : m_query(std::move(query))
    , m_firstPart(std::max(1, firstPart))
    , m_part(std::max(1, part))
    , m_arrived(std::move(arrived))
{
    m_thread = std::thread([this] { run(); });
}

ItemReader::~ItemReader()
{
    m_stop = true;
    m_thread.join();
}

std::optional<ItemPart> ItemReader::take(bool wait)
{
    std::unique_lock lock(m_mutex);
    if (wait)
        m_ready.wait(lock, [this] { return !m_parts.empty(); });
    if (m_parts.empty())
        return std::nullopt;
    ItemPart part = std::move(m_parts.front());
    m_parts.pop_front();
    return part;
}

void ItemReader::hand(ItemPart part)
{
    {
        const std::lock_guard lock(m_mutex);
        m_parts.push_back(std::move(part));
    }
    m_ready.notify_one();
    QMetaObject::invokeMethod(&m_relay, m_arrived, Qt::QueuedConnection);
}

void ItemReader::run()
{
    try {
        store::Database db;
        db.readSnapshots();
        db.open(m_query.database);
        store::Query rows(db);
        rows.setSql(m_query.sql);
        if (m_query.userId)
            rows.bind(QStringLiteral("UserID"), *m_query.userId);
        rows.open();
        std::vector<int> columns;
        for (const QString &field : m_query.fields)
            columns.push_back(rows.fieldIndex(field));
        const int key = rows.fieldIndex(QStringLiteral("KINDCODE"));
        const int parent = rows.fieldIndex(QStringLiteral("PARENTCODE"));
        const int title = rows.fieldIndex(QStringLiteral("TITLE"));
        ItemPart part;
        size_t limit = size_t(m_firstPart);
        while (!m_stop && rows.next()) {
            part.rows.add(rows, columns);
            part.facts.push_back(factsOf(rows, key, parent, title));
            if (part.facts.size() >= limit) {
                hand(std::move(part));
                part = ItemPart();
                limit = size_t(m_part);
            }
        }
        rows.close();
        db.close();
        part.last = true;
        hand(std::move(part));
    } catch (...) {
        ItemPart failed;
        failed.last = true;
        failed.failure = std::current_exception();
        hand(std::move(failed));
    }
}

}
