#pragma once

#include <initializer_list>

namespace store {

class Database;

// Tables, columns and other objects of the program's own that a database may lack (one
// made by an older program): each is looked for by name and made when missing.

using Exists = bool (*)(Database &, const char *);

// Whether the first column of the first row of `sql` (with :Name and :Second bound to
// the names given) is above zero.
bool exists(Database &db, const char *sql, const char *name = nullptr, const char *second = nullptr);
bool tableExists(Database &db, const char *name);
bool indexExists(Database &db, const char *name);
bool generatorExists(Database &db, const char *name);
bool triggerExists(Database &db, const char *name);
// Table and column as "TABLE.COLUMN".
bool columnExists(Database &db, const char *name);

// Runs statements and commits; on failure rolls back and throws.
void run(Database &db, std::initializer_list<const char *> statements);

// Makes one object unless it is there; two workstations starting at once may both try,
// and the one that comes second finds it made.
void ensure(Database &db, const char *name, Exists isThere, std::initializer_list<const char *> statements);

}
