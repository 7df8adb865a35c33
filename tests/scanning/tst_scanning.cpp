// Scanning through SANE's own test backend, which gives real pages without hardware.

#include "testmain.h"
#include "testscanners.h"

#include "scanning/pagesfile.h"
#include "scanning/sanesession.h"
#include "scanning/scanner.h"
#include "scanning/scanrun.h"
#include "store/apperror.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPdfDocument>

using scanning::Colour;
using scanning::ScanRun;
using scanning::ScanSettings;
using scanning::Source;

namespace {

ScanRun::Outcome scanAll(const ScanSettings &settings, const QString &folder, ScanRun::BetweenPages between = {})
{
    ScanRun run("test:0", settings, folder, 1, std::move(between));
    return run.finish();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files);
}

}

class TestScanning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theTestScannersAreFound()
    {
        const TestScanners scanners;
        const scanning::Session session;
        const std::vector<scanning::ScannerInfo> found = session.scanners();
        QStringList names;
        for (const scanning::ScannerInfo &info : found)
            names << QString::fromUtf8(info.name);
        names.sort();
        QCOMPARE(names, QStringList({"test:0", "test:1"}));
        QVERIFY(!found.front().label().isEmpty());
    }

    void noScannerIsAnEmptyList()
    {
        const TestScanners none(TestScanners::Pages::None);
        const scanning::Session session;
        QVERIFY(session.scanners().empty());
    }

    // The pages as the settings ask: how many, their picture's format and size, and the
    // resolution written into the page file (which the index's recognition reads).
    void pagesFollowTheSettings_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("colour");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("format");
        // The test scanner's page is 80 × 100 mm.
        QTest::newRow("flatbed, grey, 300 dpi") << int(Source::Flatbed) << int(Colour::Grey) << 300 << 1
                                                << int(QImage::Format_Grayscale8);
        QTest::newRow("flatbed, colour, 150 dpi") << int(Source::Flatbed) << int(Colour::Colour) << 150 << 1
                                                  << int(QImage::Format_RGB888);
        QTest::newRow("flatbed, black and white, 200 dpi") << int(Source::Flatbed) << int(Colour::BlackWhite) << 200
                                                           << 1 << int(QImage::Format_Mono);
        QTest::newRow("feeder, grey, 100 dpi") << int(Source::Feeder) << int(Colour::Grey) << 100 << 10
                                               << int(QImage::Format_Grayscale8);
    }
    void pagesFollowTheSettings()
    {
        QFETCH(int, source);
        QFETCH(int, colour);
        QFETCH(int, dpi);
        QFETCH(int, pages);
        QFETCH(int, format);
        const TestScanners scanners;
        QTemporaryDir folder;
        const ScanRun::Outcome outcome = scanAll({Source(source), Colour(colour), dpi}, folder.path());
        QVERIFY(!outcome.cancelled);
        QCOMPARE(outcome.failure, QString());
        QCOMPARE(int(outcome.pages.size()), pages);
        QCOMPARE(filesIn(folder.path()).size(), pages);
        const QSize expected(qRound(80 / 25.4 * dpi), qRound(100 / 25.4 * dpi));
        for (const scanning::ScannedPage &page : outcome.pages) {
            QCOMPARE(page.dpi, dpi);
            QVERIFY2(qAbs(page.size.width() - expected.width()) <= 2 && qAbs(page.size.height() - expected.height()) <= 2,
                     qPrintable(QStringLiteral("%1 × %2").arg(page.size.width()).arg(page.size.height())));
            QVERIFY(!page.thumbnail.isNull());
            const QImage stored(page.path);
            QCOMPARE(stored.size(), page.size);
            QCOMPARE(qRound(stored.dotsPerMeterX() * 0.0254), dpi);
            const QImage scanned = stored.convertToFormat(QImage::Format(format));
            QCOMPARE(scanned.size(), page.size);
            // The grid is there: dark and light pixels both.
            const QImage grey = stored.convertToFormat(QImage::Format_Grayscale8);
            int dark = 0;
            for (int x = 0; x < grey.width(); ++x)
                dark += qGray(grey.pixel(x, grey.height() / 3)) < 128;
            QVERIFY2(dark > 0 && dark < grey.width(), qPrintable(QStringLiteral("%1 of %2").arg(dark).arg(grey.width())));
        }
        if (format == QImage::Format_Mono)
            QVERIFY(QImage(outcome.pages.front().path).allGray());
    }

    // A feeder jams at the third sheet: the two pages before it are kept with a word of
    // what went wrong, for the user to keep or drop.
    void aJamHalfWayKeepsThePagesBeforeIt()
    {
        const TestScanners scanners;
        QTemporaryDir folder;
        const ScanRun::Outcome outcome
            = scanAll({Source::Feeder, Colour::Grey, 100}, folder.path(), [](scanning::Scanner &scanner, int done) {
                  if (done == 2)
                      scanner.setOption("read-return-value", "SANE_STATUS_JAMMED");
              });
        QVERIFY(!outcome.cancelled);
        QCOMPARE(int(outcome.pages.size()), 2);
        QVERIFY2(outcome.failure.contains(QStringLiteral("第 3 页")), qPrintable(outcome.failure));
        QVERIFY2(outcome.failure.contains(QStringLiteral("卡纸")), qPrintable(outcome.failure));
        QCOMPARE(filesIn(folder.path()).size(), 2);
    }

    // Nothing scanned: the failure is the run's, in words, and no file is left.
    void aFailureBeforeThePageIsThrown()
    {
        const TestScanners scanners;
        QTemporaryDir folder;
        ScanRun missing("test:9", {}, folder.path(), 1);
        QVERIFY_THROWS_EXCEPTION(AppError, missing.finish());
        QCOMPARE(filesIn(folder.path()), QStringList());

        scanning::Scanner scanner("test:0", {Source::Flatbed, Colour::Grey, 100});
        scanner.setOption("read-return-value", "SANE_STATUS_COVER_OPEN");
        QImage page;
        try {
            scanner.next(page, [](int) { return true; });
            QFAIL("the scan did not fail");
        } catch (const AppError &error) {
            QVERIFY2(!error.text().isEmpty(), "no words");
        }
        QVERIFY(page.isNull());
    }

    void cancellingKeepsNothing()
    {
        const TestScanners scanners(TestScanners::Pages::Slow);
        QTemporaryDir folder;
        ScanRun run("test:0", {Source::Feeder, Colour::Grey, 300}, folder.path(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(run.page() >= 2 || run.percent() > 0, 20000);
        QElapsedTimer stopping;
        stopping.start();
        run.cancel();
        const ScanRun::Outcome outcome = run.finish();
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.pages.empty());
        QCOMPARE(filesIn(folder.path()), QStringList());
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    }

    // The pages become one PDF, each page the paper's size.
    void pagesBecomeOnePdf()
    {
        const TestScanners scanners;
        QTemporaryDir folder;
        ScanRun::Outcome first = scanAll({Source::Flatbed, Colour::Grey, 200}, folder.path());
        ScanRun second("test:1", {Source::Flatbed, Colour::BlackWhite, 200}, folder.path(), 2);
        ScanRun::Outcome more = second.finish();
        std::vector<scanning::ScannedPage> pages = std::move(first.pages);
        pages.push_back(more.pages.at(0));
        const QString path = folder.filePath(QStringLiteral("scan.pdf"));
        scanning::writePdf(pages, path);
        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 2);
        for (int page = 0; page < 2; ++page) {
            const QSizeF size = pdf.pagePointSize(page);
            QVERIFY2(qAbs(size.width() - 80 / 25.4 * 72) < 1.5 && qAbs(size.height() - 100 / 25.4 * 72) < 1.5,
                     qPrintable(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height())));
        }
        // The grid shows on the page drawn from the file.
        const QImage drawn = pdf.render(0, QSize(400, 500)).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!drawn.isNull());
        int dark = 0;
        for (int x = 0; x < drawn.width(); ++x)
            dark += qGray(drawn.pixel(x, drawn.height() / 3)) < 128;
        QVERIFY(dark > 0 && dark < drawn.width());

        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY_THROWS_EXCEPTION(AppError, scanning::writePdf(pages, folder.filePath(QStringLiteral("no/such/folder.pdf"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("no/such/folder.pdf"))));
    }
};

HUIJIAN_TEST_MAIN(TestScanning)
#include "tst_scanning.moc"
