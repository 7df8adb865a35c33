/*
 * Keeps an uncommitted change alive on its own connection in a worker thread. The thread opens the
 * database, runs the statement and reports through a promise. The constructor blocks on the
 * matching future, so it returns only once the rows are held, or joins the thread and rethrows the
 * statement's error. The thread then waits on the condition variable until end is set or atMostMs
 * passes. It finishes with commitRetaining or rollbackRetaining, then closes.
 */
#include "heldrows.h"

#include "store/database.h"
#include "store/query.h"

#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

struct HeldRows::Holder
{
    enum class End { None, Commit, Rollback };

    std::mutex mutex;
    std::condition_variable told;
    End end = End::None;
    bool ranOut = false;
    std::thread thread;

    void letGo(End how)
    {
        {
            const std::lock_guard lock(mutex);
            // Only the first request counts: a commit followed by the destructor's rollback still
            // commits, and later calls only find the thread already joined.
            if (end == End::None)
                end = how;
        }
        told.notify_all();
        if (thread.joinable())
            thread.join();
    }
};

HeldRows::HeldRows(const QString &database, const QString &sql, int atMostMs)
    : m_holder(std::make_unique<Holder>())
{
    std::promise<void> started;
    std::future<void> holding = started.get_future();
    Holder &holder = *m_holder;
    // database, sql and atMostMs are copied into the thread. holder and started are taken by
    // reference.
    holder.thread = std::thread([&holder, &started, database, sql, atMostMs] {
        store::Database db;
        try {
            db.open(database);
            store::Query query(db);
            query.setSql(sql);
            query.execute();
        } catch (...) {
            started.set_exception(std::current_exception());
            return;
        }
        started.set_value();
        std::unique_lock lock(holder.mutex);
        const auto letGo = [&holder] { return holder.end != Holder::End::None; };
        // Running out of time counts as a rollback and is recorded in ranOut for the test to
        // check.
        if (!holder.told.wait_for(lock, std::chrono::milliseconds(atMostMs), letGo)) {
            holder.ranOut = true;
            holder.end = Holder::End::Rollback;
        }
        if (holder.end == Holder::End::Commit)
            db.commitRetaining();
        else
            db.rollbackRetaining();
        db.close();
    });
    try {
        holding.get();
    } catch (...) {
        holder.thread.join();
        throw;
    }
}

HeldRows::~HeldRows()
{
    m_holder->letGo(Holder::End::Rollback);
}

void HeldRows::commit()
{
    m_holder->letGo(Holder::End::Commit);
}

void HeldRows::release()
{
    m_holder->letGo(Holder::End::Rollback);
}

bool HeldRows::ranOut() const
{
    const std::lock_guard lock(m_holder->mutex);
    return m_holder->ranOut;
}

void changeElsewhere(const QString &database, const QString &sql)
{
    HeldRows(database, sql).commit();
}
