#pragma once

#include "maintenance/backup.h"

#include <QString>

#include <atomic>
#include <exception>
#include <memory>

class QThread;

namespace store {
class Database;
}

namespace maintenance {

// A backup made on a thread of its own, so that its caller goes on meanwhile (a window
// stays alive and shows the bytes copied). The thread uses connections of its own; what
// it needs of the caller's is taken at the start, on the caller's thread.
class BackupRun
{
public:
    // Starts the backup of the database in use to target (see backUp); a target where the
    // database lives is refused at once.
    BackupRun(store::Database &db, const QString &target);
    // Waits for the backup to end, whatever the caller did.
    ~BackupRun();
    BackupRun(const BackupRun &) = delete;
    BackupRun &operator=(const BackupRun &) = delete;

    // Waits up to so long; true once the backup has ended, made or failed.
    bool wait(int milliseconds);
    qint64 written() const { return m_written; }
    // What the backup comes to, as far as known: a local database's size, or what is
    // written when that is more.
    qint64 expected() const;
    // Stops the backup within a block (取消, or the program asked to end).
    void stop() { m_stop = true; }
    // Once ended: its failure, if it failed (BackupStopped once stopped).
    void finish();

private:
    BackupSource m_source;
    qint64 m_size = 0;
    std::atomic<qint64> m_written{0};
    std::atomic<bool> m_stop{false};
    std::exception_ptr m_failure;
    std::unique_ptr<QThread> m_thread;
};

}
