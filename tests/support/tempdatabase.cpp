/*
 * Creates a database for one test in a temporary folder and keeps it open in m_db. Members are
 * destroyed in reverse order, so the connection closes before QTemporaryDir deletes the folder.
 * exec() runs setup SQL and commits.
 */
#include "tempdatabase.h"

#include "store/apperror.h"
#include "store/query.h"
#include "store/schema.h"

#include <QProcess>

#include <stdexcept>

TempDatabase::TempDatabase(int pageSize)
{
    // Without a folder there is nowhere for the database, so it throws.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_path = m_dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    // A pageSize of 0 uses the schema's own creation. Any other size is passed to isql-fb as
    // SYSDBA, which creates an empty database; the schema is then added over the open connection.
    if (pageSize == 0) {
        store::createDatabase(m_path);
        m_db.open(m_path);
        return;
    }
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    isql.write(QStringLiteral("create database '%1' page_size %2;\n").arg(m_path).arg(pageSize).toUtf8());
    // isql reads statements until end of input, so closing its input lets it finish.
    isql.closeWriteChannel();
    // After 60 s, or on a non-zero exit, it throws with isql's merged output.
    if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb cannot create a database: " + isql.readAll().toStdString());
    m_db.open(m_path);
    store::createSchema(m_db);
}

TempDatabase::~TempDatabase()
{
    try {
        m_db.close();
    } catch (const AppError &error) {
        qWarning("closing the test database failed: %s", error.what());
    }
}

void TempDatabase::exec(const QString &sql)
{
    store::Query query(m_db);
    query.setSql(sql);
    query.execute();
    m_db.commitRetaining();
}
