#include "ui/scanprogress.h"

#include "scanning/backgroundjob.h"
#include "ui/tloadingform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>

void waitFor(const std::function<void()> &work, const QString &caption, QWidget *parent)
{
    scanning::BackgroundJob job(work);
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TLoadingForm> popup;
    while (!job.wait(50)) {
        if (!popup && timer.elapsed() > 500) {
            popup = std::make_unique<TLoadingForm>(parent);
            popup->setCancellable(false);
            popup->start(caption);
        }
        if (popup)
            popup->progress(0, 0, QString());
        else // Painting goes on; nothing the user does starts meanwhile.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    popup.reset();
    job.finish();
}

std::vector<scanning::ScannerInfo> findScanners(const scanning::Session &session, QWidget *parent)
{
    std::vector<scanning::ScannerInfo> found;
    waitFor([&] { found = session.scanners(); }, QStringLiteral("正在查找扫描仪..."), parent);
    return found;
}

scanning::ScanRun::Outcome waitForScan(scanning::ScanRun &run, QWidget *parent)
{
    TLoadingForm popup(parent);
    popup.start(QStringLiteral("正在扫描..."));
    while (!run.wait(50)) {
        if (!popup.progress(run.percent(), 100, QStringLiteral("第 %1 页").arg(run.page())))
            run.cancel();
    }
    return run.finish();
}
