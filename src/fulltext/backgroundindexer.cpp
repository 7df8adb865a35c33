#include "fulltext/backgroundindexer.h"

#include "fulltext/indexing.h"
#include "fulltext/liveness.h"
#include "store/database.h"
#include "store/indextables.h"

#include <chrono>

namespace fulltext {

namespace {

constexpr auto PassEvery = std::chrono::seconds(5);

}

BackgroundIndexer::BackgroundIndexer(const QString &databaseName, QObject *parent)
    : QObject(parent)
    , m_thread([this, databaseName] { run(databaseName); })
{
}

BackgroundIndexer::~BackgroundIndexer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void BackgroundIndexer::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void BackgroundIndexer::run(const QString &databaseName)
{
    store::Database db;
    while (!m_stop) {
        try {
            // Its tables are made at connect time; a database an older program left
            // without them while this one ran gets them here.
            if (!db.isOpen()) {
                db.open(databaseName);
                store::ensureIndexTables(db);
            }
            Indexing indexing(db, Indexing::defaultExtractProgram(), &m_stop, &m_skipped);
            indexing.cannotRead = [this](const QString &why) {
                if (m_said.insert(why).second)
                    Q_EMIT cannotRead(why);
            };
            indexing.recognising = [this](int page, int pages) { Q_EMIT recognising(page, pages); };
            int last = -1;
            indexing.run([this, &last](int done, int total) {
                // Told to the window only when there is work, and then for each file.
                if (total > 0 && done != last)
                    Q_EMIT progress(done, total);
                last = done;
                return !m_stop;
            });
            // A search on the user's thread then reads only what changed since.
            Liveness &live = Liveness::of(db);
            std::lock_guard hold(live.mutex());
            live.refresh(db);
        } catch (const std::exception &) {
            // The database is away (a lost server): the next pass connects again.
            try {
                db.abandon();
            } catch (const std::exception &) {
            }
        }
        Q_EMIT passEnded();
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, PassEvery, [this] { return m_stop || m_woken; });
        m_woken = false;
    }
    try {
        db.close();
    } catch (const std::exception &) {
        // Ending: the index is whole as committed; nothing else is owed.
    }
}

}
