#pragma once

#include <QIODevice>
#include <QString>

namespace store {
class Database;
}

namespace content {

// Writes an item's stored file: its bytes, and for documents shown through the
// container the saved object too. With no attached file an existing row is left as it
// is and a missing one is created with empty columns (the object alone, if given).
// The attached file is read from disk in segments as it is sent, at most maxBytes of it
// (all when negative); when it cannot be opened that is said before anything is written.
void storeContent(store::Database &db, qint64 kindCode, const QString &attachedPath, QIODevice *savedObject,
                  qint64 maxBytes = -1);

// The size of an item's stored file; 0 when it has none.
qint64 storedFileSize(store::Database &db, qint64 kindCode);
// What an item holds, in a few words: its stored file's kind, extension and size
// ("图片（jpg），1.2 MB"); empty when it holds no file.
QString storedFileSummary(store::Database &db, qint64 kindCode, const QString &ext);

}
