#pragma once

namespace store {

class Database;

// The full-text index's own tables, made when a database lacks them; tables that other
// programs do not know and need not: the text of each item's stored file (FT_TEXT, by
// item, with the id of the blob it was read from) and its terms (FT_TERM). Commits.
void ensureIndexTables(Database &db);

// What FT_TEXT.STATE says of an item's file.
enum class TextState { Text = 1, NoText = 2 };

}
