#include "maintenance/backup.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/progress.h"
#include "store/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <cstdio>

#include <unistd.h>

namespace maintenance {

namespace {

bool isLocal(const store::Database &db)
{
    return QFileInfo(db.name()).isAbsolute();
}

AppError failed(const QString &target, const QString &why)
{
    return AppError(QStringLiteral("数据备份失败：%1\n%2").arg(QDir::toNativeSeparators(target), why));
}

}

QString proposedBackupName(const store::Database &db)
{
    return isLocal(db) ? QStringLiteral("NOTEPAD.FDB") : QStringLiteral("NOTEPAD.FBK");
}

namespace {

// Where a backup being written is recorded, so that the start after a program killed
// in the middle finds its part file.
QSettings unfinished()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("backup"));
}
const QString PartKey = QStringLiteral("unfinished");

// The part file reaches the disk before it takes the backup's name.
bool synced(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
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
    store::backupServerDatabase(db.name(), file, [&](qint64 bytes) {
        store::reportProgress();
        if (progress)
            progress(bytes);
    });
    if (!file.flush())
        throw AppError(file.errorString());
}

}

void backUp(store::Database &db, const QString &target, const std::function<void(qint64)> &progress)
{
    const QString partial = target + QStringLiteral(".part");
    unfinished().setValue(PartKey, partial);
    try {
        if (isLocal(db))
            writeLocal(db, partial, progress);
        else
            writeFromServer(db, partial, progress);
        if (!synced(partial))
            throw AppError(QStringLiteral("无法写入文件。"));
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
            throw AppError(QStringLiteral("无法写入文件。"));
    } catch (const std::exception &error) {
        QFile::remove(partial);
        unfinished().remove(PartKey);
        throw failed(target, QString::fromUtf8(error.what()));
    }
    unfinished().remove(PartKey);
}

void tidyAfterInterruptedBackup(store::Database &db)
{
    const QString partial = unfinished().value(PartKey).toString();
    if (!partial.isEmpty()) {
        QFile::remove(partial);
        unfinished().remove(PartKey);
    }
    // Only a local database, which no other program has open: on a server, another
    // workstation's backup may be running. Locked, it writes its changes to a delta file
    // beside it.
    if (isLocal(db) && QFile::exists(db.name() + QStringLiteral(".delta")))
        store::endBackup(db);
}

}
