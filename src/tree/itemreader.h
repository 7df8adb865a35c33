#pragma once

#include "store/packedrows.h"
#include "tree/treeloader.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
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
    // Parent keys named by rows handed before that no row holds (a parent hidden from
    // the user, or gone): their children go to the top level now.
    std::vector<qint64> neverComing;
};

// Reads the item rows on a connection of its own, on a thread of its own, from one
// snapshot of the database, and hands them over in the load order (by layer, then
// position; rows alike in both as they lie), in parts: first the `firstPart` rows that
// come first, read in that order at once (the top levels), then the others in parts of
// `part` rows. The others are read as they lie and put in order here: the engine reads
// rows as they lie at less than half the cost of reading them in an index's order, and
// its cost per row in order grows with the table. `arrived` runs on the reader's own
// thread whenever a part is ready. Ending the reader stops the read; a read blocked in
// the network (a server gone without a word) is not waited for longer than a moment: it
// ends on its own when the connection gives up, and calls nobody back.
class ItemReader
{
public:
    struct Query
    {
        QString database;
        QString firstRows;              // the item query's first rows (bound as Rows), in order
        QString allRows;                // every item row, in no order
        std::optional<QString> userId;  // bound as UserID
        std::vector<QString> fields;    // the data set's fields, in order
    };

    ItemReader(Query query, int firstPart, int part, std::function<void()> arrived);
    ~ItemReader();
    ItemReader(const ItemReader &) = delete;
    ItemReader &operator=(const ItemReader &) = delete;

    // The next part when there is one; with wait, blocks until there is.
    std::optional<ItemPart> take(bool wait);
    // Whether a part waits to be taken.
    bool ready();

    // How long ending the reader waits for its thread before letting it go.
    static constexpr int EndingWaitMs = 2000;

private:
    // What the reader's thread works with: shared with it, so that a thread let go keeps
    // what it needs until it ends.
    struct Work
    {
        Work(Query query, int firstPart, int part, std::function<void()> arrived);
        void run();
        void read();
        void hand(ItemPart part);

        const Query query;
        const int firstPart;
        const int part;
        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> arrived; // null once the reader has ended
        std::deque<ItemPart> parts;
        std::atomic<bool> stop{false};
        bool done = false;
    };

    std::shared_ptr<Work> m_work;
    std::thread m_thread;
};

}
