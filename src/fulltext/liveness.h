#pragma once

#include <QString>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace store {
class Database;
}

namespace fulltext {

// Which batch of the term index holds each item's current terms, and which items'
// files changed since their text was read, as this process last read them. A search
// asks only for what changed since it last looked (FT_TEXT.SEQ, indexed), so that a
// database of 100,000 texts costs a look-up, not a scan. One per database per process.
class Liveness
{
public:
    static Liveness &of(const store::Database &db);

    // Reads what changed since the last refresh.
    void refresh(store::Database &db);

    // Whether the item's terms in this batch are its current ones.
    bool isLive(qint64 key, int batch) const;
    // Whether the item's file changed since its text was read (or was never read).
    bool isPending(qint64 key) const { return m_pending.count(key) > 0; }
    // How many kept texts wait for a batch of the term index.
    int waiting() const { return int(m_waiting.size()); }

private:
    void reset();
    void readPending(store::Database &db);

    std::unordered_map<qint64, int> m_batch; // 0: no terms
    std::unordered_set<qint64> m_pending;
    std::unordered_set<qint64> m_waiting;
    qint64 m_readTo = 0;
    std::mutex m_mutex;

public:
    // Held by a caller while it asks isLive and isPending.
    std::mutex &mutex() { return m_mutex; }
};

}
