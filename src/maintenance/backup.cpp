#include "maintenance/backup.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>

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

void backUp(store::Database &db, const QString &target, const std::function<void(qint64)> &progress)
{
    if (isLocal(db)) {
        const QString partial = target + QStringLiteral(".part");
        try {
            store::copyLocalDatabase(db.name(), partial, [&] {
                if (progress)
                    progress(QFileInfo(partial).size());
            });
        } catch (const std::exception &error) {
            QFile::remove(partial);
            throw failed(target, QString::fromUtf8(error.what()));
        }
        // The copy's header still says "locked for backup"; the engine's own tool marks it
        // a normal database (it only rewrites the header of the file it is given).
        QProcess fixup;
        fixup.start(QStringLiteral("nbackup"), {QStringLiteral("-F"), partial});
        if (!fixup.waitForFinished(60000) || fixup.exitStatus() != QProcess::NormalExit || fixup.exitCode() != 0) {
            const QString why = QString::fromLocal8Bit(fixup.readAllStandardError()).trimmed();
            QFile::remove(partial);
            throw failed(target, why.isEmpty() ? QStringLiteral("nbackup -F 没有完成。") : why);
        }
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(partial);
            throw failed(target, QStringLiteral("无法写入文件。"));
        }
        return;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(target, file.errorString());
    try {
        store::backupServerDatabase(db.name(), file, progress);
    } catch (const std::exception &error) {
        throw failed(target, QString::fromUtf8(error.what()));
    }
    if (!file.commit())
        throw failed(target, file.errorString());
}

}
