#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace store {
class Database;
}

namespace fulltext {

// Keeps the text read from an item's stored file, of the version store::fileVersion
// tells, in place of what was kept before, and takes the item's changes up to
// changesUpTo (FT_CHANGE.SEQ; 0 for none) as done; nothing (std::nullopt), or a text of
// blanks alone, records that the file has no text. A text recognised on pictures of pages keeps the engine's
// confidence (0 to 100; -1 for a text that was read), so that a better engine may be
// asked again. False, keeping nothing, when those changes are gone: another
// workstation took them over and kept a newer text. Its terms are added to the index by
// the next batch (fulltext/batches). Holds the numbering row (fulltext/numbering): the
// caller commits at once.
bool keepText(store::Database &db, qint64 key, qint64 fileVersion, const std::optional<QString> &text,
              qint64 changesUpTo, int recognised = -1);

// Forgets the text of an item that has no stored file any more, as keepText does: its
// row stays, without text and with a new change number, so that every workstation
// learns its terms are gone.
bool dropText(store::Database &db, qint64 key, qint64 changesUpTo);

// Asks for the item's file to be read again, as a save does: a row of its own, which
// never meets a row the indexer writes. Does not commit.
void readAgain(store::Database &db, qint64 key);

// The items whose kept text holds the text, letters in either case alike, sorted by
// key; looked up in the term index alone (texts of three or more characters by the
// places of their pairs). An item whose file changed since its text was read is not
// among them: its stored bytes are searched instead (content::Search).
std::vector<qint64> findText(store::Database &db, const QString &text);
// Where the index stands: changes noted, texts kept, batches built, as numbers that only
// grow. A different stamp means a look-up may find something else now.
QString indexStamp(store::Database &db);

}
