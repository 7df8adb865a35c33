#include "maintenance/backup.h"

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

#include <unistd.h>

namespace maintenance {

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

void writeLocal(store::Database &db, const QString &partial, const std::function<void(qint64)> &progress)
{
    qint64 written = -1;
    store::copyLocalDatabase(db.name(), partial, [&] {
        const qint64 size = QFileInfo(partial).size();
        // A copy that grows is work going on: an ending waits for it.
        if (size > written)
            store::reportProgress();
        written = size;
        if (progress)
            progress(size);
    });
    // The copy's header still says "locked for backup"; the engine's own tool marks it
    // a normal database (it only rewrites the header of the file it is given).
    QProcess fixup;
    fixup.start(QStringLiteral("nbackup"), {QStringLiteral("-F"), partial});
    if (!fixup.waitForFinished(60000) || fixup.exitStatus() != QProcess::NormalExit || fixup.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(fixup.readAllStandardError()).trimmed();
        throw AppError(why.isEmpty() ? QStringLiteral("nbackup -F 没有完成。") : why);
    }
}

void writeFromServer(store::Database &db, const QString &partial, const std::function<void(qint64)> &progress)
{
    QFile file(partial);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw AppError(file.errorString());
    qint64 received = 0;
    store::backupServerDatabase(db.name(), file, [&](qint64 bytes) {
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

void backUp(store::Database &db, const QString &target, const std::function<void(qint64)> &progress)
{
    // Nothing is written where the database lives.
    if (store::isDatabasePlace(db, target))
        throw AppError(QStringLiteral("不能备份到数据库所在的文件夹：%1").arg(QDir::toNativeSeparators(target)));
    const QString partial = target + QStringLiteral(".part");
    UnfinishedBackups().add(partial);
    try {
        if (db.isLocal())
            writeLocal(db, partial, progress);
        else
            writeFromServer(db, partial, progress);
        if (!synced(partial))
            throw AppError(QStringLiteral("无法写入文件。"));
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            throw AppError(QStringLiteral("无法写入文件。"));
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
    // Only a local database, which no other program has open: on a server, another
    // workstation's backup may be running. Locked, it writes its changes to a delta file
    // beside it; a delta file alone (one of another database) is no lock.
    if (db.isLocal() && QFile::exists(db.name() + QStringLiteral(".delta")) && store::lockedForBackup(db))
        store::endBackup(db);
}

}
