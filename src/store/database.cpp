#include "store/database.h"

#include "store/afterwards.h"
#include "store/databaseerror.h"
#include "store/fbapi.h"
#include "store/gb2312.h"
#include "store/query.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QStringLiteral>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;
using store::fb::Status;

namespace store {

namespace {

using fb::Password;
using fb::UserName;
const char *const ClientCharset = "GB_2312";
const int Dialect = 3;
// A server that does not answer is given up on after this long, instead of the
// client's default of minutes.
const int ConnectTimeoutSeconds = 5;

// The embedded engine keeps its lock files in one shared folder; a folder made by
// another user or by a server package makes every attach fail. Unless the user set
// one, each user gets a folder of their own. The database file itself is still
// opened exclusively, so two programs never share it.
void prepareEngineEnvironment()
{
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    const QString folder = QDir::tempPath() + QStringLiteral("/huijian-firebird-%1").arg(getuid());
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
}

using fb::isLocalName;

IXpbBuilder *connectionParameters(ThrowStatusWrapper *status, const QString &name)
{
    IXpbBuilder *dpb = fb::util()->getXpbBuilder(status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(status, isc_dpb_user_name, UserName);
    dpb->insertString(status, isc_dpb_password, Password);
    dpb->insertString(status, isc_dpb_lc_ctype, ClientCharset);
    dpb->insertInt(status, isc_dpb_sql_dialect, Dialect);
    if (isLocalName(name))
        dpb->insertString(status, isc_dpb_config, "Providers=Engine12");
    else
        dpb->insertInt(status, isc_dpb_connect_timeout, ConnectTimeoutSeconds);
    return dpb;
}

// Ends a stretch of the one transaction and goes on in it; nothing to end before it started.
void endRetaining(Database::Handles &handles, bool commit)
{
    if (!handles.transaction)
        return;
    Status status;
    try {
        if (commit)
            handles.transaction->commitRetaining(&status);
        else
            handles.transaction->rollbackRetaining(&status);
    } catch (const FbException &error) {
        fb::rethrow(error);
    }
}

}

namespace fb {

IMaster *master()
{
    static IMaster *const instance = [] {
        prepareEngineEnvironment();
        return fb_get_master_interface();
    }();
    return instance;
}

IUtil *util()
{
    return master()->getUtilInterface();
}

bool isLocalName(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) || !name.contains(QLatin1Char(':'));
}

QString statusText(IStatus *status)
{
    char buffer[4096];
    const unsigned length = util()->formatStatus(buffer, sizeof buffer, status);
    return gb2312::decode(buffer, int(qMin<unsigned>(length, sizeof buffer))).trimmed();
}

// The cause, read from the error codes of the status vector (pairs of an argument type
// and its value; isc_arg_gds marks an error code).
DatabaseError::Cause causeOf(IStatus *status)
{
    const intptr_t *vector = status->getErrors();
    for (int i = 0; vector[i] != isc_arg_end && i < 40; i += 2) {
        if (vector[i] != isc_arg_gds)
            continue;
        switch (vector[i + 1]) {
        case isc_lock_conflict:
        case isc_update_conflict:
        case isc_deadlock:
            return DatabaseError::Cause::Conflict;
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_shutdown:
        case isc_att_shutdown:
            return DatabaseError::Cause::ConnectionLost;
        default:
            break;
        }
    }
    return DatabaseError::Cause::Other;
}

void rethrow(const FbException &error)
{
    throw DatabaseError(statusText(error.getStatus()), causeOf(error.getStatus()));
}

}

ITransaction *Database::Handles::ensureTransaction(ThrowStatusWrapper &status)
{
    if (!attachment)
        throw DatabaseError(QStringLiteral("数据库未连接"));
    if (!transaction) {
        IXpbBuilder *tpb = fb::util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
        if (snapshot) {
            tpb->insertTag(&status, isc_tpb_concurrency);
            tpb->insertTag(&status, isc_tpb_read);
        } else {
            tpb->insertTag(&status, isc_tpb_read_committed);
            tpb->insertTag(&status, isc_tpb_rec_version);
        }
        tpb->insertTag(&status, isc_tpb_nowait);
        try {
            transaction = attachment->startTransaction(&status, tpb->getBufferLength(&status),
                                                       tpb->getBuffer(&status));
        } catch (...) {
            tpb->dispose();
            throw;
        }
        tpb->dispose();
    }
    return transaction;
}

Database::Database()
    : m_handles(std::make_unique<Handles>())
{
}

void Database::readSnapshots()
{
    m_handles->snapshot = true;
}

Database::~Database()
{
    m_kept.clear();
    try {
        close();
    } catch (const DatabaseError &) {
        // Nobody is left to tell at this point; close() is called explicitly where it matters.
    }
    for (Query *query : m_handles->queries)
        query->forgetDatabase();
}

namespace {

// The client library leaves its sockets, and the embedded engine the database file and
// its lock files, open across exec: a program started from here (a converter, the
// companion after a restore, and the program it starts again) would hold the connection
// open after this program ended, so that the server would never see it go, or hold the
// database file and its lock, so that a restore could never swap it.
void keepEngineFilesFromChildren()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &entry : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int fd = entry.toInt(&number);
        struct stat info {};
        if (!number || fd <= 2 || ::fstat(fd, &info) != 0 || !(S_ISSOCK(info.st_mode) || S_ISREG(info.st_mode)))
            continue;
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

}

void Database::open(const QString &name)
{
    close();
    Status status;
    IXpbBuilder *dpb = nullptr;
    IProvider *provider = nullptr;
    try {
        dpb = connectionParameters(&status, name);
        provider = fb::master()->getDispatcher();
        m_handles->attachment = provider->attachDatabase(&status, QFile::encodeName(name).constData(),
                                                         dpb->getBufferLength(&status),
                                                         dpb->getBuffer(&status));
        m_handles->name = name;
    } catch (const FbException &error) {
        if (provider)
            provider->release();
        if (dpb)
            dpb->dispose();
        fb::rethrow(error);
    }
    provider->release();
    dpb->dispose();
    keepEngineFilesFromChildren();
}

bool Database::endStatements()
{
    for (Query *query : m_handles->queries)
        query->release();
    return m_handles->attachment != nullptr;
}

void Database::close()
{
    if (!endStatements())
        return;
    Handles &h = *m_handles;
    Status status;
    QString failure;
    if (h.transaction) {
        try {
            h.transaction->commit(&status);
        } catch (const FbException &error) {
            failure = fb::statusText(error.getStatus());
            h.transaction->release();
        }
        h.transaction = nullptr;
    }
    try {
        h.attachment->detach(&status);
    } catch (const FbException &error) {
        if (failure.isEmpty())
            failure = fb::statusText(error.getStatus());
        h.attachment->release();
    }
    h.attachment = nullptr;
    h.name.clear();
    if (!failure.isEmpty())
        throw DatabaseError(failure);
}

void Database::abandon()
{
    if (!endStatements())
        return;
    Handles &h = *m_handles;
    Status status;
    if (h.transaction) {
        try {
            h.transaction->rollback(&status);
        } catch (const FbException &) {
            h.transaction->release();
        }
        h.transaction = nullptr;
    }
    try {
        h.attachment->detach(&status);
    } catch (const FbException &) {
        h.attachment->release();
    }
    h.attachment = nullptr;
}

void Database::reconnect()
{
    const QString name = m_handles->name;
    abandon();
    open(name);
}

bool Database::isOpen() const
{
    return m_handles->attachment != nullptr;
}

QString Database::name() const
{
    return m_handles->name;
}

bool Database::isLocal() const
{
    return isLocalName(name());
}

void Database::commitRetaining()
{
    endRetaining(*m_handles, true);
    afterStep();
}

void Database::rollbackRetaining()
{
    endRetaining(*m_handles, false);
    afterStep();
}

void Database::afterStep()
{
    if (!m_afterStep || m_inAfterStep)
        return;
    m_inAfterStep = true;
    Afterwards done([this] { m_inAfterStep = false; });
    m_afterStep();
}

qint64 Database::nextValue(const QString &generator)
{
    Query query(*this);
    query.setSql(QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(generator));
    query.open();
    query.next();
    return toInt(query.value(0));
}

void Database::create(const QString &path)
{
    Status status;
    IXpbBuilder *dpb = nullptr;
    IProvider *provider = nullptr;
    IAttachment *attachment = nullptr;
    try {
        dpb = connectionParameters(&status, path);
        dpb->insertInt(&status, isc_dpb_page_size, 16384);
        provider = fb::master()->getDispatcher();
        attachment = provider->createDatabase(&status, QFile::encodeName(path).constData(),
                                              dpb->getBufferLength(&status), dpb->getBuffer(&status));
        attachment->detach(&status);
    } catch (const FbException &error) {
        if (attachment)
            attachment->release();
        if (provider)
            provider->release();
        if (dpb)
            dpb->dispose();
        fb::rethrow(error);
    }
    provider->release();
    dpb->dispose();
}

void Database::drop()
{
    if (!endStatements())
        return;
    Handles &h = *m_handles;
    Status status;
    try {
        if (h.transaction) {
            h.transaction->rollback(&status);
            h.transaction = nullptr;
        }
        h.attachment->dropDatabase(&status);
        h.attachment = nullptr;
        h.name.clear();
    } catch (const FbException &error) {
        fb::rethrow(error);
    }
}

Database::Handles &Database::handles()
{
    return *m_handles;
}

Query &Database::keptQuery(const QString &sql)
{
    std::unique_ptr<Query> &kept = m_kept[sql];
    if (!kept) {
        kept = std::make_unique<Query>(*this);
        kept->setSql(sql);
    }
    return *kept;
}

void Database::attach(Query *query)
{
    m_handles->queries.insert(query);
}

void Database::detach(Query *query)
{
    m_handles->queries.erase(query);
}

}
