/*
 * Polls a backup in 50 ms steps while the window keeps painting, and after a second shows a popup
 * with progress and "取消"; the result says whether the backup ran to its end or was stopped.
 */
#include "ui/backupprogress.h"

#include "maintenance/backuprun.h"
#include "maintenance/backup.h"
#include "ui/application.h"
#include "ui/busystate.h"
#include "ui/tloadingform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>

namespace {

QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

}

bool waitForBackup(maintenance::BackupRun &backup, QWidget *parent, BusyState &busy)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TLoadingForm> popup;
    // stop() may be called again on later turns while the backup winds down.
    while (!backup.wait(50)) {
        // An ending does not wait for the copy: the backup stops, unlocks and goes.
        if (Application::endRequested() || busy.closeWhenDone || (popup && popup->cancelled()))
            backup.stop();
        if (!popup && timer.elapsed() > 1000) {
            popup = std::make_unique<TLoadingForm>(parent);
            popup->start(QStringLiteral("数据备份中..."));
            // The popup is put in busy so that closing the window can cancel it through
            // BusyState::allowsClosing.
            busy.popup = popup.get();
        }
        if (popup)
            popup->progress(int(backup.written() / (1024 * 1024)), int(backup.expected() / (1024 * 1024)),
                            QStringLiteral("已复制 %1").arg(megabytes(backup.written())));
        else // Painting goes on; nothing the user does starts meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Cleared before the popup is destroyed, so busy never points at a freed form.
    busy.popup = nullptr;
    popup.reset();
    try {
        // A stopped backup shows up here as BackupStopped and becomes false; any other failure
        // goes on to the caller.
        backup.finish();
    } catch (const maintenance::BackupStopped &) {
        return false;
    }
    return true;
}
