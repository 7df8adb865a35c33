/*
 * Runs prepareBackup on the caller's thread, then backUp on a new thread that stores the bytes
 * written and any exception in members. finish() waits and rethrows that exception, and the
 * destructor waits so the thread never outlives the members it writes.
 */
#include "maintenance/backuprun.h"

#include "maintenance/backup.h"
#include "store/database.h"

#include <QFileInfo>
#include <QThread>

namespace maintenance {

BackupRun::BackupRun(store::Database &db, const QString &target)
    : m_source(prepareBackup(db, target))
    , m_size(m_source.local ? QFileInfo(m_source.name).size() : 0)
{
    m_thread.reset(QThread::create([this, target] {
        try {
            backUp(m_source, target, [this](qint64 bytes) { m_written = bytes; }, &m_stop);
        } catch (...) {
            m_failure = std::current_exception();
        }
    }));
    m_thread->start();
}

BackupRun::~BackupRun()
{
    m_thread->wait();
}

bool BackupRun::wait(int milliseconds)
{
    return m_thread->wait(QDeadlineTimer(milliseconds));
}

qint64 BackupRun::expected() const
{
    // A server's backup has no known size (0), so only the bytes received count.
    return qMax(m_size, qint64(m_written));
}

void BackupRun::finish()
{
    m_thread->wait();
    if (m_failure)
        std::rethrow_exception(m_failure);
}

}
