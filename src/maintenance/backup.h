#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

namespace store {
class Database;
}

namespace maintenance {

// A backup of the database in use, made while the program goes on using it. A local
// database is copied, locked for a backup meanwhile, into a file that is itself a
// database (what a restore takes); a server's is streamed from the server's backup
// service in gbak's format. The copy is written beside the chosen path and takes its
// name when complete, so a file of that name is replaced only by a whole backup. The
// database's own file and its folder are refused. `progress` hears the bytes written so
// far, every so often; the copy growing counts as progress for an ending (a signal)
// waiting for it. The part file is recorded while it is written. Setting `stop` stops
// the backup within a block: it throws BackupStopped, and leaves no part file and no lock.
using Progress = std::function<void(qint64 bytes)>;
void backUp(store::Database &db, const QString &target, const Progress &progress,
            const std::atomic<bool> *stop = nullptr);

// The same in two steps, so that the copy may run on a thread of its own: what the backup
// needs of the connection, taken on the connection's thread (the target checked, a lock a
// killed program left ended), then the copy itself.
struct BackupSource
{
    QString name; // a local database's file, links resolved
    bool local = false;
};
BackupSource prepareBackup(store::Database &db, const QString &target);
void backUp(const BackupSource &source, const QString &target, const Progress &progress,
            const std::atomic<bool> *stop = nullptr);

// A backup stopped on request (取消, or the program asked to end): nothing was written.
class BackupStopped : public std::exception
{
public:
    const char *what() const noexcept override;
};

// At start, once connected: a backup that the end of a killed program cut short leaves
// neither its part file nor, for a local database, the database locked for a backup
// (its changes going to a delta file): the part file goes and the backup is ended.
void tidyAfterInterruptedBackup(store::Database &db);

// Ends the lock a backup cut short left on a database of this machine (its delta file is
// merged back), when there is one. A backup and a restore ask first; so does a start.
// Nothing for a server's database, where another workstation's backup may be running.
void endLeftBackup(store::Database &db);
void endLeftBackup(const QString &localDatabaseFile);

// The name the save dialog proposes: a local database's file name, a server's backup name.
QString proposedBackupName(const store::Database &db);

}
