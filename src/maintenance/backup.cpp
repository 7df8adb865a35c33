#include "maintenance/backup.h"

#include "store/afterwards.h"
#include "store/apperror.h"
#include "store/database.h"
#include "store/databasefile.h"
#include "store/progress.h"
#include "store/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <cstdio>
#include <vector>

#include <unistd.h>

namespace maintenance {

const char *BackupStopped::what() const noexcept
{
    return "数据备份已停止。";
}

namespace {

using Progress = std::function<void(qint64)>;

AppError failed(const QString &target, const QString &why)
{
    return AppError(QStringLiteral("数据备份失败：%1\n%2").arg(QDir::toNativeSeparators(target), why));
}

}

QString proposedBackupName(const store::Database &db)
{
    return db.isLocal() ? QStringLiteral("NOTEPAD.FDB") : QStringLiteral("NOTEPAD.FBK");
}

namespace {

// Each backup being written is recorded with the process writing it, so that a later
// start removes the part file of a program that was killed in the middle, and never
// that of one still writing (the same user may run the program twice).
class UnfinishedBackups
{
public:
    UnfinishedBackups()
        : m_store(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("backup"))
    {
        m_store.beginGroup(QStringLiteral("unfinished"));
    }
    void add(const QString &partial)
    {
        m_store.setValue(keyOf(partial), QStringList{partial, QString::number(QCoreApplication::applicationPid())});
    }
    void remove(const QString &partial) { m_store.remove(keyOf(partial)); }
    // The part files whose writer is gone, forgotten as they are returned.
    QStringList abandoned()
    {
        QStringList parts;
        for (const QString &key : m_store.childKeys()) {
            const QStringList entry = m_store.value(key).toStringList();
            if (entry.size() == 2 && QFileInfo::exists(QStringLiteral("/proc/") + entry[1]))
                continue;
            if (!entry.isEmpty())
                parts << entry[0];
            m_store.remove(key);
        }
        return parts;
    }

private:
    static QString keyOf(const QString &partial) { return QString::fromLatin1(partial.toUtf8().toHex()); }

    QSettings m_store;
};

// What was written reaches the disk before it takes the backup's name. The file is never
// made here: one that is missing or empty is no backup.
bool synced(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly) && file.size() > 0 && ::fsync(file.handle()) == 0;
}

void checkStop(const std::atomic<bool> *stop)
{
    if (stop && *stop)
        throw BackupStopped();
}

// Copies the database file block by block: each block is progress, and a stop asked for
// is heard between two.
void copyFile(const QString &from, const QString &to, const Progress &progress, const std::atomic<bool> *stop)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(source.errorString());
    QFile copy(to);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(copy.errorString());
    std::vector<char> block(1 << 20);
    qint64 written = 0;
    for (;;) {
        checkStop(stop);
        const qint64 got = source.read(block.data(), qint64(block.size()));
        if (got < 0)
            throw AppError(source.errorString());
        if (got == 0)
            break;
        if (copy.write(block.data(), got) != got)
            throw AppError(copy.errorString());
        written += got;
        // A copy that grows is work going on: an ending waits for it.
        store::reportProgress();
        if (progress)
            progress(written);
    }
    if (!copy.flush())
        throw AppError(copy.errorString());
}

// A database of this machine is copied the way its engine allows while it is in use:
// locked for a backup (its changes go to a delta file meanwhile), copied as a plain file,
// and unlocked (the delta merged back) whatever happened. The lock is taken and ended
// on a connection of the backup's own: a commit on the window's would end the lock of an
// item being edited.
void writeLocal(store::Database &db, const QString &partial, const Progress &progress, const std::atomic<bool> *stop)
{
    {
        store::Database locker;
        locker.open(db.name());
        store::beginBackup(locker);
        store::Afterwards unlock([&locker] { store::endBackup(locker); });
        copyFile(db.name(), partial, progress, stop);
    }
    // The copy's header still says "locked for backup"; the engine's own tool marks it
    // a normal database (it only rewrites the header of the file it is given).
    QProcess fixup;
    fixup.start(QStringLiteral("nbackup"), {QStringLiteral("-F"), partial});
    if (!fixup.waitForFinished(60000) || fixup.exitStatus() != QProcess::NormalExit || fixup.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(fixup.readAllStandardError()).trimmed();
        throw AppError(why.isEmpty() ? QStringLiteral("nbackup -F 没有完成。") : why);
    }
}

void writeFromServer(store::Database &db, const QString &partial, const Progress &progress, const std::atomic<bool> *stop)
{
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(file.errorString());
    qint64 received = 0;
    store::backupServerDatabase(db.name(), file, [&](qint64 bytes) {
        checkStop(stop);
        // Bytes arriving are work going on; a server gone quiet is not.
        if (bytes > received)
            store::reportProgress();
        received = bytes;
        if (progress)
            progress(bytes);
    });
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw AppError(file.errorString());
}

}

void backUp(store::Database &db, const QString &target, const Progress &progress, const std::atomic<bool> *stop)
{
    // Nothing is written where the database lives.
    if (store::isDatabasePlace(db, target))
        throw AppError(QStringLiteral("不能备份到数据库所在的文件夹：%1").arg(QDir::toNativeSeparators(target)));
    const QString partial = target + QStringLiteral(".part");
    UnfinishedBackups().add(partial);
    try {
        if (db.isLocal()) {
            endLeftBackup(db.name());
            writeLocal(db, partial, progress, stop);
        } else {
            writeFromServer(db, partial, progress, stop);
        }
        if (!synced(partial))
            throw AppError(QStringLiteral("无法写入文件。"));
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            throw AppError(QStringLiteral("无法写入文件。"));
    } catch (const BackupStopped &) {
        QFile::remove(partial);
        UnfinishedBackups().remove(partial);
        throw;
    } catch (const std::exception &error) {
        QFile::remove(partial);
        UnfinishedBackups().remove(partial);
        throw failed(target, QString::fromUtf8(error.what()));
    }
    UnfinishedBackups().remove(partial);
}

void tidyAfterInterruptedBackup(store::Database &db)
{
    for (const QString &partial : UnfinishedBackups().abandoned())
        QFile::remove(partial);
    if (db.isLocal())
        endLeftBackup(db.name());
}

void endLeftBackup(const QString &localDatabase)
{
    // Locked, a database writes its changes to a delta file beside it; a delta file
    // alone (one of another database) is no lock. Looked at and ended on a connection of
    // its own: a commit on the window's would end the lock of an item being edited.
    if (!QFile::exists(localDatabase + QStringLiteral(".delta")))
        return;
    store::Database own;
    own.open(localDatabase);
    if (store::lockedForBackup(own))
        store::endBackup(own);
    own.close();
}

}
