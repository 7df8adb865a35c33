/*
 * Creates a uniquely named database on the server HUIJIAN_SERVER names and keeps a connection to
 * it open. The destructor closes that connection and drops the database through a second one.
 */
#include "serverdatabase.h"

#include "store/apperror.h"
#include "store/query.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QUuid>

bool ServerDatabase::available()
{
    return qEnvironmentVariableIsSet("HUIJIAN_SERVER");
}

ServerDatabase::ServerDatabase()
    : m_name(QStringLiteral("%1:/var/lib/firebird/3.0/data/huijian-test-%2.fdb")
                 .arg(qEnvironmentVariable("HUIJIAN_SERVER"), QUuid::createUuid().toString(QUuid::Id128)))
{
    store::createDatabase(m_name);
    m_db.open(m_name);
}

ServerDatabase::~ServerDatabase()
{
    try {
        // Its own connection is closed first, and a new one drops the database. A failure is only
        // warned about, so the destructor does not throw.
        m_db.close();
        store::Database owner;
        owner.open(m_name);
        owner.drop();
    } catch (const AppError &error) {
        qWarning("dropping the server's test database failed: %s", error.what());
    }
}

void ServerDatabase::exec(const QString &sql)
{
    store::Query query(m_db);
    query.setSql(sql);
    query.execute();
    m_db.commitRetaining();
}
