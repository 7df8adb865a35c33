#pragma once

#include "store/query.h"

#include <QIODevice>

#include <memory>

namespace content {

// The stored file of one item (its BLOBFILE row, if any), read in segments.
class BlobFile
{
public:
    explicit BlobFile(store::Database &db);

    void open(qint64 kindCode);
    void close();
    qint64 kindCode() const { return m_kindCode; }
    bool hasRow() const { return m_hasRow; }

    // Empty means null, zero bytes, or no row at all.
    bool fileContentEmpty() const;
    bool contentEmpty() const;
    // The stored file's blob id and size (0 without one): the id changes when the file is
    // replaced.
    qint64 fileContentId() const;
    qint64 fileContentSize() const;

    // A column as a device read straight from the database; null when it is empty.
    std::unique_ptr<QIODevice> openFileContent() const;
    std::unique_ptr<QIODevice> openContent() const;

    // Writes a column to a file, replacing it; an empty column writes an empty file.
    qint64 saveFileContent(const QString &path) const;
    qint64 saveContent(const QString &path) const;

private:
    qint64 save(const QString &column, const QString &path) const;
    bool empty(const QString &column) const;

    store::Query m_query;
    qint64 m_kindCode = 0;
    bool m_hasRow = false;
};

}
