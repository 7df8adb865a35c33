#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace content {

// Files written on a thread of their own, in the order given, each beside its name and
// renamed once complete (FileBeside): the caller reads the next stored file while the
// last is written, so that a copy of many files costs about the larger of reading and
// writing, not their sum. At most 32 MB wait; beyond that the caller waits. The first
// failure is thrown by the next call; whatever waits after it is not written. An end
// without finish() (an error on the way) abandons what waits, and no half file stays.
class FileWriterThread
{
public:
    FileWriterThread();
    ~FileWriterThread();
    FileWriterThread(const FileWriterThread &) = delete;
    FileWriterThread &operator=(const FileWriterThread &) = delete;

    void open(const QString &path);
    void write(const char *data, qint64 size);
    void close();
    // Waits until every file given is written and named; throws the first failure.
    void finish();

private:
    enum class Step { Open, Write, Close };
    struct Job
    {
        Step step;
        QString path;
        QByteArray bytes;
    };

    void put(Job job);
    void throwIfFailed() const; // with the mutex held
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    qint64 m_waiting = 0; // bytes queued
    bool m_busy = false;
    bool m_stop = false;
    QString m_failure;
    std::thread m_thread;
};

}
