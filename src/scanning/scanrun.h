#pragma once

#include "scanning/backgroundjob.h"
#include "scanning/scanner.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace scanning {

// A scanned page, kept as a file until the pages become one document.
struct ScannedPage
{
    QString path;     // a lossless picture in the run's folder
    QImage thumbnail; // for the list of pages
    QSize size;       // in pixels
    int dpi = 0;
};

// Pages scanned beside the window: one from the flatbed, or every sheet in the feeder
// (up to MaxFeederPages). Each page is written to the folder as it comes, so that a long
// feed holds one page in memory at a time.
class ScanRun
{
public:
    static constexpr int MaxFeederPages = 500;

    // Runs between the pages on the run's thread, with the open scanner and the pages done
    // (the tests make the test scanner fail half-way through it).
    using BetweenPages = std::function<void(Scanner &scanner, int pagesDone)>;

    // Starts scanning; the pages are numbered on from `firstNumber` in their file names.
    ScanRun(const QByteArray &scanner, const ScanSettings &settings, const QString &folder, int firstNumber,
            BetweenPages betweenPages = {});
    // Stops the scan and waits for it.
    ~ScanRun();
    ScanRun(const ScanRun &) = delete;
    ScanRun &operator=(const ScanRun &) = delete;

    // Waits up to so long; true once the run has ended.
    bool wait(int milliseconds) { return m_job->wait(milliseconds); }
    // The page at hand, from 1, and how much of it is in, in percent.
    int page() const { return m_page; }
    int percent() const { return m_percent; }
    // Stops the scan; what it scanned is dropped.
    void cancel();

    struct Outcome
    {
        std::vector<ScannedPage> pages;
        bool cancelled = false;
        QString failure; // why a feed stopped after some pages: they are kept until asked
    };
    // Once ended: what it scanned. A failure before the first page is thrown; one after
    // it is told in the outcome with the pages scanned before it. A cancelled run has
    // removed its pages.
    Outcome finish();

private:
    void run(const QByteArray &scanner, const ScanSettings &settings, const QString &folder, int firstNumber,
             const BetweenPages &betweenPages);

    Outcome m_outcome;
    std::atomic<int> m_page{1};
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_cancelled{false};
    QMutex m_scannerMutex;
    Scanner *m_scanner = nullptr; // while open, for cancel()
    std::unique_ptr<BackgroundJob> m_job;
};

}
