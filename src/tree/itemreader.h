#pragma once

#include "store/packedrows.h"
#include "tree/treeloader.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tree {

// A part of the item rows, in the load order: packed for the item data set, with what
// the tree needs of each.
struct ItemPart
{
    store::PackedRows rows;
    std::vector<ItemFacts> facts;
    bool last = false;
    std::exception_ptr failure; // the read failed: nothing more comes
};

// Reads the item query on a connection of its own, on a thread of its own, from one
// snapshot of the database, and hands the rows over in parts: the first as soon as it
// holds `firstPart` rows (the top levels come first), the others of `part` rows each.
// `arrived` runs on the thread that made the reader whenever a part is ready. Ending
// the reader stops the read.
class ItemReader
{
public:
    struct Query
    {
        QString database;
        QString sql;
        std::optional<QString> userId; // bound as UserID
        std::vector<QString> fields;    // the data set's fields, in order
    };

    ItemReader(Query query, int firstPart, int part, std::function<void()> arrived);
    ~ItemReader();
    ItemReader(const ItemReader &) = delete;
    ItemReader &operator=(const ItemReader &) = delete;

    // The next part when there is one; with wait, blocks until there is.
    std::optional<ItemPart> take(bool wait);

private:
    void run();
    void hand(ItemPart part);

    const Query m_query;
    const int m_firstPart;
    const int m_part;
    QObject m_relay; // lives on the thread that takes the parts
    std::function<void()> m_arrived;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<ItemPart> m_parts;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}
