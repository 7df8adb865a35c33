#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace store {

class Database;

// The engine's own backup services, run while the program stays connected.

// Copies a database file of this machine into target, consistently while it is in use:
// the embedded engine's level-0 nbackup (the database is locked for backup and its pages
// copied). The copy's header still says it is locked for backup: `nbackup -F` makes it a
// database of its own. `waiting` is called every so often
// meanwhile, so that the window can show progress and stay alive.
void copyLocalDatabase(const QString &databasePath, const QString &target, const std::function<void()> &waiting);

// Streams a backup (gbak's format) of a server's database into sink, through that
// server's backup service; `progress` hears the bytes received so far.
void backupServerDatabase(const QString &databaseName, QIODevice &sink, const std::function<void(qint64)> &progress);

// Checks every page of a database file of this machine that nobody has open, as the
// engine's validation does in full (gfix -v -full): nothing when it is sound, else the
// engine's summary of what is wrong.
QStringList damageIn(const QString &databasePath);

// Whether the database is locked for a backup (its changes going to a delta file), as
// this transaction first saw it.
bool lockedForBackup(Database &db);
// Ends a backup left open (the delta file merged back into the database), and commits.
void endBackup(Database &db);

}
