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
        // A copy that grows is work going on: an ending that did not stop it waits for it.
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
void writeLocal(const QString &database, const QString &partial, const Progress &progress, const std::atomic<bool> *stop)
{
    {
        store::Database locker;
        locker.open(database);
        store::beginBackup(locker);
        store::Afterwards unlock([&locker] { store::endBackup(locker); });
        copyFile(database, partial, progress, stop);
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

void writeFromServer(const QString &database, const QString &partial, const Progress &progress, const std::atomic<bool> *stop)
{
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(file.errorString());
    qint64 received = 0;
    store::backupServerDatabase(database, file, [&](qint64 bytes) {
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

// A local database's file, links resolved: the engine names the delta file after the
// file it opened.
QString fileOf(const store::Database &db)
{
    const QString file = store::localDatabaseFile(db);
    return file.isEmpty() ? db.name() : file;
}

// A copy that failed or stopped leaves no lock behind: the unlock is tried again when its
// first try failed while the copy was failing, and when that fails too, the user is told.
void leaveUnlocked(const BackupSource &source)
{
    if (!source.local)
        return;
    try {
        endLeftBackup(source.name);
    } catch (const std::exception &error) {
        throw AppError(QStringLiteral("数据库仍处于备份锁定状态，下次启动时将自动解除：%1").arg(QString::fromUtf8(error.what())));
    }
}

}

BackupSource prepareBackup(store::Database &db, const QString &target)
{
    // Nothing is written where the database lives.
    if (store::isDatabasePlace(db, target))
        throw AppError(QStringLiteral("不能备份到数据库所在的文件夹：%1").arg(QDir::toNativeSeparators(target)));
    const BackupSource source{db.isLocal() ? fileOf(db) : db.name(), db.isLocal()};
    if (source.local)
        endLeftBackup(source.name);
    return source;
}

void backUp(const BackupSource &source, const QString &target, const Progress &progress, const std::atomic<bool> *stop)
{
    const QString partial = target + QStringLiteral(".part");
    UnfinishedBackups().add(partial);
    const auto forget = [&partial] {
        QFile::remove(partial);
        UnfinishedBackups().remove(partial);
    };
    try {
        if (source.local)
            writeLocal(source.name, partial, progress, stop);
        else
            writeFromServer(source.name, partial, progress, stop);
        if (!synced(partial))
            throw AppError(QStringLiteral("无法写入文件。"));
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            throw AppError(QStringLiteral("无法写入文件。"));
    } catch (const BackupStopped &) {
        forget();
        leaveUnlocked(source);
        throw;
    } catch (const std::exception &error) {
        forget();
        QString why = QString::fromUtf8(error.what());
        try {
            leaveUnlocked(source);
        } catch (const std::exception &locked) {
            why += QLatin1Char('\n') + QString::fromUtf8(locked.what());
        }
        throw failed(target, why);
    }
    UnfinishedBackups().remove(partial);
}

void backUp(store::Database &db, const QString &target, const Progress &progress, const std::atomic<bool> *stop)
{
    backUp(prepareBackup(db, target), target, progress, stop);
}

void tidyAfterInterruptedBackup(store::Database &db)
{
    for (const QString &partial : UnfinishedBackups().abandoned())
        QFile::remove(partial);
    endLeftBackup(db);
}

void endLeftBackup(store::Database &db)
{
    // Only a local database, which no other program has open: on a server, another
    // workstation's backup may be running.
    if (db.isLocal())
        endLeftBackup(fileOf(db));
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
