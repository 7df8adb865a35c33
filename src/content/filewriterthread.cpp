/*
 * Runs open, write and close jobs from the caller on a worker thread, in order, through
 * FileBeside. put() blocks while too many queued bytes wait. run() takes one job at a time and
 * does it outside the lock, with m_busy set meanwhile. finish() waits for an empty queue and an
 * idle worker. A failure is kept, drops the queue, and is thrown by the next put() or finish().
 */
#include "content/filewriterthread.h"

#include "content/filebeside.h"
#include "store/apperror.h"

#include <memory>

namespace content {

namespace {

// Only Write jobs count toward this bound, since Open and Close carry no bytes. A job is admitted
// whenever fewer bytes wait, so 31 MB waiting plus a 10 MB write makes 41 MB.
constexpr qint64 MaxWaiting = 32LL * 1024 * 1024;

}

FileWriterThread::FileWriterThread()
    : m_thread([this] { run(); })
{
}

FileWriterThread::~FileWriterThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void FileWriterThread::open(const QString &path)
{
    put({Step::Open, path, {}});
}

void FileWriterThread::write(const char *data, qint64 size)
{
    put({Step::Write, {}, QByteArray(data, size)});
}

void FileWriterThread::close()
{
    put({Step::Close, {}, {}});
}

void FileWriterThread::put(Job job)
{
    std::unique_lock lock(m_mutex);
    // Waking on a failure too keeps the caller from waiting forever once the worker has dropped
    // the queue.
    m_changed.wait(lock, [this] { return m_waiting < MaxWaiting || !m_failure.isEmpty(); });
    throwIfFailed();
    m_waiting += job.bytes.size();
    m_jobs.push_back(std::move(job));
    lock.unlock();
    m_changed.notify_all();
}

void FileWriterThread::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return (m_jobs.empty() && !m_busy) || !m_failure.isEmpty(); });
    throwIfFailed();
}

void FileWriterThread::throwIfFailed() const
{
    if (!m_failure.isEmpty())
        throw AppError(m_failure);
}

void FileWriterThread::run()
{
    std::unique_ptr<FileBeside> file;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A stop ends the loop even with jobs still queued.
        m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_stop)
            break;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_waiting -= job.bytes.size();
        // Set before unlocking, so finish() cannot see an empty queue while the last job is still
        // being done.
        m_busy = true;
        lock.unlock();
        // Wakes a put() waiting for room, now that these bytes have left the count.
        m_changed.notify_all();
        QString failure;
        try {
            switch (job.step) {
            case Step::Open:
                file = std::make_unique<FileBeside>(job.path);
                break;
            case Step::Write:
                if (file->device().write(job.bytes) != job.bytes.size())
                    throw file->failed();
                break;
            case Step::Close:
                file->commit();
                file.reset();
                break;
            }
        } catch (const AppError &error) {
            failure = error.text();
            file.reset();
        }
        lock.lock();
        m_busy = false;
        if (!failure.isEmpty()) {
            m_failure = failure;
            // Later jobs are never done after a failure, and the byte count restarts at zero.
            m_jobs.clear();
            m_waiting = 0;
        }
        m_changed.notify_all();
    }
    // Abandoned: the file being written goes with its temporary name.
    lock.unlock();
    file.reset();
}

}
