/*
 * Reads the stored-file row of one item, chosen by kind code, through a single query, and answers
 * for its two blob columns, FILECONTENT and CONTENT: whether each is empty, the file's id and
 * size, a device over a column, or a copy written to disk. open must run before the other methods
 * mean anything. Until then, and after close, every method gives its no-row answer.
 */
#include "content/blobfile.h"

#include "content/fileerrors.h"
#include "store/statements.h"

#include <QFile>

namespace content {

namespace {
const QString FileContent = QStringLiteral("FILECONTENT");
const QString Content = QStringLiteral("CONTENT");
}

BlobFile::BlobFile(store::Database &db)
    : m_query(db)
{
}

void BlobFile::open(qint64 kindCode)
{
    // Closing first resets the kind code to 0, so an open that throws never leaves the previous
    // item's code standing.
    close();
    m_query.setSql(QString::fromLatin1(store::sql::SelectFile));
    m_query.bind(QStringLiteral("KindCode"), kindCode);
    m_query.open();
    m_kindCode = kindCode;
    // Only the first row is read, and m_hasRow gates every later blob access.
    m_hasRow = m_query.next();
}

void BlobFile::close()
{
    m_query.close();
    m_hasRow = false;
    m_kindCode = 0;
}

bool BlobFile::empty(const QString &column) const
{
    return !m_hasRow || m_query.blobSize(column) <= 0;
}

qint64 BlobFile::fileContentId() const
{
    return m_hasRow ? m_query.blobId(FileContent) : 0;
}

qint64 BlobFile::fileContentSize() const
{
    // A negative size reported for the blob is clamped to 0.
    return m_hasRow ? qMax<qint64>(0, m_query.blobSize(FileContent)) : 0;
}

bool BlobFile::fileContentEmpty() const
{
    return empty(FileContent);
}

bool BlobFile::contentEmpty() const
{
    return empty(Content);
}

qint64 BlobFile::save(const QString &column, const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw writeError(file);
    // Without a row the file is still created and truncated, so a missing row and an empty column
    // both leave an empty file and return 0.
    const qint64 written = m_hasRow ? m_query.readBlob(column, file) : 0;
    if (!file.flush())
        throw writeError(file);
    return written;
}

std::unique_ptr<QIODevice> BlobFile::openFileContent() const
{
    return empty(FileContent) ? nullptr : m_query.openBlob(FileContent);
}

std::unique_ptr<QIODevice> BlobFile::openContent() const
{
    return empty(Content) ? nullptr : m_query.openBlob(Content);
}

qint64 BlobFile::saveFileContent(const QString &path) const
{
    return save(FileContent, path);
}

qint64 BlobFile::saveContent(const QString &path) const
{
    return save(Content, path);
}

}
