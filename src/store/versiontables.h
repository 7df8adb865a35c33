#pragma once

namespace store {

class Database;

// The earlier versions of stored files, made when a database lacks them; older programs
// never read them and replace a file for good, as before:
// - FILE_VERSION: a file an item held before another was stored in its place: its name
//   and extension as the item had them, its size, who stored it and when (when known),
//   when it was replaced, and its bytes as BLOBFILE held them;
// - FILE_STORED: who stored an item's current file and when, written by each save of
//   this program. Commits.
void ensureVersionTables(Database &db);

}
