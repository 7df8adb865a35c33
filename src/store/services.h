#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

namespace store {

class Database;

// The engine's own backup services, run while the program stays connected.

// Streams a backup (gbak's format) of a server's database into sink, through that
// server's backup service; `progress` hears the bytes received so far, and may throw to
// stop it (the service is let go).
void backupServerDatabase(const QString &databaseName, QIODevice &sink, const std::function<void(qint64)> &progress);

// Checks every page of a database file of this machine that nobody has open, as the
// engine's validation does in full (gfix -v -full): nothing when it is sound, else the
// engine's summary of what is wrong.
QStringList damageIn(const QString &databasePath);

// Whether the database is locked for a backup (its changes going to a delta file), as
// this transaction first saw it.
bool lockedForBackup(Database &db);
// Locks the database for a backup, and commits: until the lock ends, its file is not
// written (changes go to a delta file beside it), so a plain copy of it is consistent.
void beginBackup(Database &db);
// Ends a backup left open (the delta file merged back into the database), and commits.
void endBackup(Database &db);

}
