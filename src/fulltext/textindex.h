#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace store {
class Database;
}

namespace fulltext {

// Keeps the text read from an item's stored file, whose blob has blobId, with its terms,
// in place of what was kept before; nothing (std::nullopt) records that the file has
// no text. Does not commit.
void keepText(store::Database &db, qint64 key, qint64 blobId, const std::optional<QString> &text);

// Forgets an item's kept text: its file is being replaced or removed in the same
// transaction. Does not commit.
void forgetText(store::Database &db, qint64 key);

// The items whose kept text holds the text, letters in either case alike, sorted by key:
// candidates are looked up through the text's terms and each is then confirmed on its
// text, unless the text is one term exactly.
std::vector<qint64> findText(store::Database &db, const QString &text);

}
