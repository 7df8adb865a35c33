#include "scanning/scanrun.h"

#include "store/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QScopeGuard>

namespace scanning {

namespace {

constexpr int ThumbnailHeight = 200;

}

ScanRun::ScanRun(const QByteArray &scanner, const ScanSettings &settings, const QString &folder, int firstNumber,
                 BetweenPages betweenPages)
{
    m_job = std::make_unique<BackgroundJob>([=, this] { run(scanner, settings, folder, firstNumber, betweenPages); });
}

ScanRun::~ScanRun()
{
    cancel();
    m_job.reset();
}

void ScanRun::cancel()
{
    m_cancelled = true;
    QMutexLocker lock(&m_scannerMutex);
    if (m_scanner)
        m_scanner->cancel();
}

void ScanRun::run(const QByteArray &name, const ScanSettings &settings, const QString &folder, int firstNumber,
                  const BetweenPages &betweenPages)
{
    Scanner scanner(name, settings);
    {
        QMutexLocker lock(&m_scannerMutex);
        m_scanner = &scanner;
    }
    const auto closed = qScopeGuard([this] {
        QMutexLocker lock(&m_scannerMutex);
        m_scanner = nullptr;
    });
    if (m_cancelled)
        scanner.cancel();
    const auto going = [this](int percent) {
        m_percent = percent;
        return !m_cancelled.load();
    };
    std::vector<ScannedPage> &pages = m_outcome.pages;
    while (int(pages.size()) < MaxFeederPages) {
        m_page = int(pages.size()) + 1;
        m_percent = 0;
        QImage picture;
        Scanner::Outcome outcome;
        try {
            outcome = scanner.next(picture, going);
        } catch (const AppError &error) {
            if (pages.empty() || m_cancelled)
                throw;
            m_outcome.failure = error.text();
            return;
        }
        if (outcome == Scanner::Outcome::End)
            return;
        if (outcome == Scanner::Outcome::Cancelled)
            return;
        ScannedPage page;
        page.path = QDir(folder).filePath(QStringLiteral("page-%1.png").arg(firstNumber + int(pages.size())));
        page.size = picture.size();
        page.dpi = scanner.dpi();
        // Shrunk roughly first: a smooth shrink of the whole page would first make it a
        // 32-bit picture, 32 times a black and white page.
        page.thumbnail = picture.scaledToHeight(2 * ThumbnailHeight, Qt::FastTransformation)
                             .scaledToHeight(ThumbnailHeight, Qt::SmoothTransformation);
        QImageWriter writer(page.path, "png");
        if (!writer.write(picture)) {
            // A page that cannot be written (a full disk) ends the feed as a jam does: the
            // pages written before it are kept, for the user to keep or drop.
            const QString why = QStringLiteral("无法保存扫描的第 %1 页：%2").arg(pages.size() + 1).arg(writer.errorString());
            if (!QFileInfo(page.path).isDir())
                QFile::remove(page.path);
            if (pages.empty())
                throw AppError(why);
            m_outcome.failure = why;
            return;
        }
        pages.push_back(std::move(page));
        if (betweenPages)
            betweenPages(scanner, int(pages.size()));
    }
    m_outcome.failure = QStringLiteral("一次最多扫描 %1 页，进纸器中余下的纸张请再按“扫描”").arg(MaxFeederPages);
}

ScanRun::Outcome ScanRun::finish()
{
    const auto dropPages = [this] {
        for (const ScannedPage &page : m_outcome.pages)
            QFile::remove(page.path);
    };
    m_job->wait(-1);
    // A scanner stopped by "取消" may tell the stop as a failure of its own: a cancelled
    // run is only cancelled.
    if (m_cancelled) {
        dropPages();
        return {{}, true, {}};
    }
    try {
        m_job->finish();
    } catch (...) {
        dropPages();
        throw;
    }
    return std::move(m_outcome);
}

}
