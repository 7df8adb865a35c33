#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace store {
class Database;
}

namespace fulltext {

// Keeps the text read from an item's stored file, of the version store::fileVersion
// tells, with its terms, in place of what was kept before; nothing (std::nullopt)
// records that the file has no text. Does not commit.
void keepText(store::Database &db, qint64 key, qint64 fileVersion, const std::optional<QString> &text);

// Forgets an item's kept text, so that the index reads its file again. Does not commit.
// Storing a file need not call it: a text read from another version than the one stored
// counts for nothing, so a save never writes the rows the indexer may hold.
void forgetText(store::Database &db, qint64 key);

// The items whose kept text holds the text, letters in either case alike, sorted by key:
// candidates are looked up through the text's terms and each is then confirmed on its
// text, unless the text is one term exactly. A text kept from a file since replaced is
// not looked at.
std::vector<qint64> findText(store::Database &db, const QString &text);

}
