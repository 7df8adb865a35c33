#pragma once

#include "store/value.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace store {
class Database;
}

namespace fulltext {

// Adds kept texts to the term index in batches, and keeps the batches few: one
// workstation at a time (it holds the lock row FT_STATE while it writes), each batch
// one commit with the texts it took. A text written again meanwhile (by another
// workstation) is left to the next batch: its row's change number no longer matches.
class Batches
{
public:
    // Told after each text added; returns whether to go on.
    using Progress = std::function<bool(int done)>;

    Batches(store::Database &db, QString workstation, const std::atomic<bool> *stop = nullptr);

    // How many kept texts wait for a batch.
    int waiting();
    // Adds the waiting texts; returns how many it added (0 when another workstation
    // is at it).
    int addWaiting(const Progress &progress = {});
    // Builds the small batches, the batches of an older format and the batches that
    // hold more gone texts than live ones again, together. Returns whether it did.
    bool tidy();

    // The most text one batch takes.
    static constexpr qint64 BatchTextBytes = 64LL * 1024 * 1024;

private:
    struct Text
    {
        qint64 key;
        store::Value seq;
    };
    bool lock();
    int build(const std::vector<Text> &texts, const Progress &progress, const std::vector<int> &replaced = {});

    store::Database &m_db;
    QString m_workstation;
    const std::atomic<bool> *m_stop;
};

}
