#pragma once

#include <QString>

namespace store {

class Database;

// Creates the tables, keys and the item generator in an empty database, and the first
// user "admin" (password 402715, all three function rights), then commits.
void createSchema(Database &db);

// A new database file at path, ready to log in to; refuses to touch an existing file.
void createDatabase(const QString &path);

}
