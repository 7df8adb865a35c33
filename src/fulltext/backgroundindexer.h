#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>
#include <thread>

namespace fulltext {

// Keeps the full-text index up to date off the user's thread, with a connection of its
// own: a pass at start, after wake() (a file stored or imported here) and every few
// seconds (files stored by other workstations). Reports its progress as a signal, which
// reaches the user's thread queued. Ends with its object; a child at work is killed.
class BackgroundIndexer : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundIndexer(const QString &databaseName, QObject *parent = nullptr);
    ~BackgroundIndexer() override;

    void wake();

Q_SIGNALS:
    // done < total while it works; done == total when a pass is over.
    void progress(int done, int total);
    // A pass has ended (after the last progress); for waiting in tests.
    void passEnded();
    // Why files cannot be read on this workstation: each reason once.
    void cannotRead(const QString &why);
    // A page of a scan or picture is being recognised.
    void recognising(int page, int pages);

private:
    void run(const QString &databaseName);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::atomic<bool> m_stop{false};
    std::set<std::pair<qint64, qint64>> m_skipped; // files this workstation cannot read; the thread's own
    std::set<QString> m_said;                      // reasons told already; the thread's own
    std::thread m_thread;
};

}
