/*
 * Moves an item's file between disk and the database. storeContent opens the attached file first,
 * then checks whether the item's row exists. It picks the update or insert statement, with or
 * without the saved object, and binds each blob to a QIODevice that the query reads as it sends.
 * storedFileSize reads the stored blob's size, and storedFileSummary turns that size and the
 * extension into a short text.
 */
#include "content/filestore.h"

#include "content/fileerrors.h"
#include "content/filekind.h"
#include "content/preview.h"
#include "store/query.h"
#include "store/statements.h"

#include <QFile>

#include <limits>

namespace content {

namespace {

bool rowExists(store::Database &db, qint64 kindCode)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::FileExists));
    query.bind(QStringLiteral("KindCode"), kindCode);
    query.open();
    // The row counts as present when the first column of the count query is at least 1.
    return query.next() && store::toInt(query.value(0)) >= 1;
}

}

namespace {

// The first so many bytes of a file, however much it has grown since.
class FileStart : public QIODevice
{
public:
    // Opened read-only at once so the query can read from it straight away; it shares the QFile's
    // position.
    FileStart(QFile &file, qint64 length)
        : m_file(file)
        , m_left(length)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        if (m_left <= 0)
            return 0;
        // Never asks for more than is left: with a length of 100 and 64-byte reads, the first call
        // gives 64, the second 36, and the third 0, which ends the blob.
        const qint64 got = m_file.read(data, qMin(size, m_left));
        if (got > 0)
            m_left -= got;
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &m_file;
    qint64 m_left;
};

}

void storeContent(store::Database &db, qint64 kindCode, const QString &attachedPath, QIODevice *savedObject,
                  qint64 maxBytes)
{
    QFile file(attachedPath);
    const bool pending = !attachedPath.isEmpty();
    if (pending && !file.open(QIODevice::ReadOnly))
        throw readError(file);

    const bool exists = rowExists(db, kindCode);
    // With no attached file there is nothing to send, so an existing row keeps its bytes; only a
    // missing row is inserted.
    if (exists && !pending)
        return;

    store::Query query(db);
    const QString fileContent = QStringLiteral("Filecontent");
    if (!savedObject)
        query.setSql(QString::fromLatin1(exists ? store::sql::UpdateFileContent : store::sql::InsertFileContent));
    else
        query.setSql(QString::fromLatin1(exists ? store::sql::UpdateFileWithObject : store::sql::InsertFileWithObject));
    query.bind(QStringLiteral("KindCode"), kindCode);
    if (savedObject)
        query.bindBlob(QStringLiteral("Content"), savedObject);
    // A negative maxBytes means no limit, and the QFile is then bound directly.
    FileStart start(file, maxBytes < 0 ? std::numeric_limits<qint64>::max() : maxBytes);
    if (pending)
        query.bindBlob(fileContent, maxBytes < 0 ? static_cast<QIODevice *>(&file) : &start);
    else
        query.bindNull(fileContent);
    // The text read from the file before stays until the index reads the new file after
    // the commit; its blob is no longer the stored one, so it is found no more.
    query.executeOnOneRow(QStringLiteral("该项目的文件已被其他用户删除"));
}

qint64 storedFileSize(store::Database &db, qint64 kindCode)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::SelectFile));
    query.bind(QStringLiteral("KindCode"), kindCode);
    query.open();
    // No row gives 0, and a negative blob size is raised to 0.
    return query.next() ? qMax<qint64>(0, query.blobSize(QStringLiteral("FILECONTENT"))) : 0;
}

QString storedFileSummary(store::Database &db, qint64 kindCode, const QString &ext)
{
    const qint64 size = storedFileSize(db, kindCode);
    if (size <= 0)
        return {};
    const QString trimmedExt = store::trimmed(ext);
    const QString kind = fileKind(trimmedExt) == FileKind::Image ? QStringLiteral("图片")
                         : fileKind(trimmedExt) == FileKind::Pdf ? QStringLiteral("PDF 文档")
                                                                 : QStringLiteral("文档");
    return QStringLiteral("%1（%2），%3")
        .arg(kind, trimmedExt.isEmpty() ? QStringLiteral("无扩展名") : trimmedExt, sizeText(size));
}

}
