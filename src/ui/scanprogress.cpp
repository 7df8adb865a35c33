/*
 * Runs scanner work beside the GUI thread. waitFor polls a BackgroundJob every 50 ms and, past
 * half a second, swaps bare event processing for a popup that cannot be cancelled. findScanners
 * and the PDF writing of attachScannedPages go through it. waitForScan instead shows its own
 * cancellable percent popup, fed by the ScanRun's page and percent. attachScannedPages deletes its
 * PDF when writing or attaching throws.
 */
#include "ui/scanprogress.h"

#include "content/viewfolder.h"
#include "scanning/backgroundjob.h"
#include "scanning/pagesfile.h"
#include "ui/tloadingform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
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
        // The popup appears only for work lasting over 500 ms, so a quick look leaves no window
        // flashing up and away.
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
    // The popup is closed before finish(), so a failure thrown from there does not leave it on
    // screen.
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
    // The bar is the page at hand, in percent; the page's number is written beside it.
    popup.showPercent();
    while (!run.wait(50)) {
        // A false return from progress means the user chose to cancel; the run is asked to stop,
        // and the loop keeps waiting until it really ends.
        if (!popup.progress(run.percent(), 100, QStringLiteral("第 %1 页").arg(run.page())))
            run.cancel();
    }
    return run.finish();
}

content::Attaching::Preview attachScannedPages(const std::vector<scanning::ScannedPage> &pages,
                                               content::Attaching &attaching, content::ViewFolder &folder,
                                               QWidget *parent)
{
    const QString path = folder.uniqueFile(QStringLiteral("scan-"), QStringLiteral(".pdf"));
    const QString name =
        QStringLiteral("扫描件 %1.pdf").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm")));
    try {
        waitFor([&] { scanning::writePdf(pages, path); }, QStringLiteral("正在生成文件..."), parent);
        return attaching.attachScan(path, name);
    } catch (...) {
        // Whatever part of the PDF was written is removed before the failure goes on to the
        // caller.
        QFile::remove(path);
        throw;
    }
}
