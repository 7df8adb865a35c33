/*
 * Runs Firebird service-manager jobs: validating a local database and streaming a backup of a
 * server database. It also sets and reads the database's backup lock through SQL. ServiceManager
 * attaches on construction and detaches in its destructor. Each caller builds a start parameter
 * block, starts the action, then calls poll until it returns false, each call handing over at most
 * one buffer of output. Parameter builders and providers are disposed of on success and failure
 * alike, and Firebird exceptions pass through fb::rethrow.
 */
#include "store/services.h"

#include "store/database.h"
#include "store/databaseerror.h"
#include "store/fbapi.h"
#include "store/query.h"
#include "store/statements.h"

#include <ibase.h>

#include <QFile>
#include <QIODevice>

#include <vector>

using namespace Firebird;
using store::fb::Status;

namespace store {

namespace {

// An attached service manager, let go of whatever happens.
class ServiceManager
{
public:
    // "service_mgr" of the embedded engine for a local database, "host:service_mgr" else.
    explicit ServiceManager(const QString &host)
    {
        Status status;
        IXpbBuilder *spb = fb::util()->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        IProvider *provider = fb::master()->getDispatcher();
        try {
            spb->insertString(&status, isc_spb_user_name, fb::UserName);
            spb->insertString(&status, isc_spb_password, fb::Password);
            if (host.isEmpty())
                spb->insertString(&status, isc_spb_config, "Providers=Engine12");
            // Host "srv" gives the service name "srv:service_mgr".
            const QByteArray name = host.isEmpty() ? QByteArray("service_mgr") : (host + QStringLiteral(":service_mgr")).toUtf8();
            m_service = provider->attachServiceManager(&status, name.constData(), spb->getBufferLength(&status),
                                                       spb->getBuffer(&status));
        } catch (const FbException &error) {
            spb->dispose();
            provider->release();
            fb::rethrow(error);
        }
        spb->dispose();
        provider->release();
    }
    ~ServiceManager()
    {
        if (!m_service)
            return;
        Status status;
        try {
            m_service->detach(&status);
        } catch (const FbException &) {
            m_service->release();
        }
    }
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    void start(IXpbBuilder *spb, ThrowStatusWrapper *status)
    {
        m_service->start(status, spb->getBufferLength(status), spb->getBuffer(status));
    }

    // Asks for the service's output, waiting at most a second. Calls `data` with each
    // piece; false once the service is done.
    bool poll(unsigned char item, const std::function<void(const char *, unsigned)> &data)
    {
        Status status;
        const unsigned char send[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        const unsigned char receive[] = {item};
        // One poll returns at most this many bytes of output.
        std::vector<unsigned char> buffer(16384);
        try {
            m_service->query(&status, sizeof send, send, sizeof receive, receive, unsigned(buffer.size()),
                             buffer.data());
        } catch (const FbException &error) {
            fb::rethrow(error);
        }
        const unsigned char *p = buffer.data();
        const unsigned char *end = p + buffer.size();
        bool more = false;
        // The reply is a list of tagged items ending at isc_info_end. The timeout, not-ready and
        // truncated tags carry no payload; they only mean the service has more to say.
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                more = true;
                continue;
            }
            if (tag == isc_info_truncated) {
                more = true;
                continue;
            }
            // Any other tag, or a length cut off by the end of the buffer, stops the parse.
            if (tag != item || p + 2 > end)
                break;
            // The length is two bytes, low byte first: bytes 0x10 0x02 give 0x0210, which is 528.
            const unsigned length = unsigned(p[0]) | (unsigned(p[1]) << 8);
            p += 2;
            // An empty chunk does not count as more, so a reply holding only a zero length makes
            // poll return false and the caller stops.
            if (length > 0) {
                data(reinterpret_cast<const char *>(p), length);
                more = true;
            }
            p += length;
        }
        return more;
    }

private:
    IService *m_service = nullptr;
};

}

QStringList damageIn(const QString &databasePath)
{
    // An empty host means the local service manager, so databasePath is a file path on this
    // machine.
    ServiceManager manager({});
    Status status;
    IXpbBuilder *spb = fb::util()->getXpbBuilder(&status, IXpbBuilder::SPB_START, nullptr, 0);
    try {
        spb->insertTag(&status, isc_action_svc_repair);
        spb->insertString(&status, isc_spb_dbname, QFile::encodeName(databasePath).constData());
        // The validate and full options, combined by bitwise or, ask the repair action for a check
        // of the whole database.
        spb->insertInt(&status, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
        manager.start(spb, &status);
    } catch (const FbException &error) {
        spb->dispose();
        fb::rethrow(error);
    }
    spb->dispose();
    // A sound database says nothing; a damaged one its summary, line by line.
    QStringList lines;
    // The loop body is empty: the lambda collects the lines and poll decides when to stop.
    while (manager.poll(isc_info_svc_line, [&lines](const char *data, unsigned size) {
        // Output is decoded in the local 8-bit encoding and trimmed, and blank lines are dropped.
        const QString line = QString::fromLocal8Bit(data, qsizetype(size)).trimmed();
        if (!line.isEmpty())
            lines << line;
    })) {
    }
    return lines;
}

void backupServerDatabase(const QString &databaseName, QIODevice &sink, const std::function<void(qint64)> &progress)
{
    // databaseName is "host:path", and a name with no colon or starting with one is refused.
    // "srv:/data/docs.fdb" gives host "srv" and path "/data/docs.fdb", which is sent as UTF-8.
    const qsizetype colon = databaseName.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw DatabaseError(QStringLiteral("不是服务器上的数据库：%1").arg(databaseName));
    ServiceManager manager(databaseName.left(colon));
    Status status;
    IXpbBuilder *spb = fb::util()->getXpbBuilder(&status, IXpbBuilder::SPB_START, nullptr, 0);
    try {
        spb->insertTag(&status, isc_action_svc_backup);
        spb->insertString(&status, isc_spb_dbname, databaseName.mid(colon + 1).toUtf8().constData());
        // With "stdout" as the backup file, the backup comes back through poll with
        // isc_info_svc_to_eof instead of going to a file on the server.
        spb->insertString(&status, isc_spb_bkp_file, "stdout");
        manager.start(spb, &status);
    } catch (const FbException &error) {
        spb->dispose();
        fb::rethrow(error);
    }
    spb->dispose();
    qint64 received = 0;
    while (manager.poll(isc_info_svc_to_eof, [&](const char *data, unsigned length) {
        // A short write throws out of poll and out of this function, and ServiceManager's
        // destructor still detaches.
        if (sink.write(data, length) != qint64(length))
            throw DatabaseError(QStringLiteral("无法写入备份文件。"));
        received += length;
    })) {
        // progress receives the running total of bytes after each poll that reported more.
        if (progress)
            progress(received);
    }
}

bool lockedForBackup(Database &db)
{
    Query query(db);
    query.setSql(QString::fromLatin1(sql::BackupState));
    query.open();
    // A missing row reads as not locked, and any nonzero state counts as locked.
    const bool locked = query.next() && query.asInt(QStringLiteral("MON$BACKUP_STATE")) != 0;
    query.close();
    return locked;
}

void beginBackup(Database &db)
{
    Query query(db);
    query.setSql(QString::fromLatin1(sql::BeginBackup));
    query.execute();
    // The change is committed here at once rather than left to the caller's commit.
    db.commitRetaining();
}

void endBackup(Database &db)
{
    Query query(db);
    query.setSql(QString::fromLatin1(sql::EndBackup));
    query.execute();
    // The change is committed here at once, as in beginBackup.
    db.commitRetaining();
}

}
