#pragma once

namespace store {

class Database;

// The full-text index's own tables, made when a database lacks them; tables that other
// programs do not know and need not:
// - FT_TEXT: the text of each item's stored file (by item), the version of the file it
//   was read from, the change number of its last writing (SEQ) and the batch of the
//   term index that holds its terms (BATCH, null until then), and for a text recognised
//   on pictures of pages the engine's confidence (RECOGNISED, 0 to 100);
// - FT_CHANGE: stored files changed since their text was read, written by a trigger on
//   BLOBFILE in the saving transaction itself (so that saves of every program are seen
//   and no save ever writes a row the index writes); a workstation claims a row before
//   it reads the file (OWNER, CLAIMED), and removes it when the text is kept;
// - FT_BATCH and FT_POSTING: the term index, in batches of documents, each cut into
//   buckets of terms (fulltext/postings);
// - FT_STATE: row 1 says whether the files stored before the trigger was made have been
//   looked at (SCANNED), which set of readers last read the files found without text
//   (READERS, formats::ReadersVersion), and is the lock a workstation takes while it
//   writes a batch;
//   row 2 is the lock held while change numbers are taken (fulltext/numbering).
// A database of an older version, with one row per term per item (FT_TERM), loses
// that table; its kept texts are indexed again in the background. Commits.
void ensureIndexTables(Database &db);

// What FT_TEXT.STATE says of an item's file.
enum class TextState { Text = 1, NoText = 2 };

}
