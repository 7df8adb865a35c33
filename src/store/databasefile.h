#pragma once

#include <QString>

namespace store {

class Database;

// The database's own file when it lies on this machine (the embedded engine's, or a
// server's named through localhost), with links resolved; empty otherwise.
QString localDatabaseFile(const store::Database &db);

// Whether a path is the database in use, a file of its (its delta during a backup), or
// lies directly in its folder, where nothing else may be written.
bool isDatabaseFile(const store::Database &db, const QString &path);
bool isInDatabaseFolder(const store::Database &db, const QString &path);
// Either: a path nothing may be written to (an export, a backup).
bool isDatabasePlace(const store::Database &db, const QString &path);

}
