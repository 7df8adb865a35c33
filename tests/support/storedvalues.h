#pragma once

#include <QString>

namespace store {
class Database;
}

// What is stored, read back for a check; "<none>" when there is no such row.
// The first column of the first row a select gives, as text.
QString storedValue(store::Database &db, const QString &sql);
// One column of an item's row, as text.
QString storedColumn(store::Database &db, qint64 key, const QString &column);

// Opens a database file and puts in one item (key 1, at the top) of this title.
void putOneItem(const QString &database, const QString &title);

// Stores count files of a megabyte each (keys first, first + 1, ...) and commits: a
// database of that many megabytes more, for work that goes block by block.
void putMegabyteFiles(store::Database &db, qint64 first, int count);
