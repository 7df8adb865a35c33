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
#include <QRegularExpression>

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
        QTest::addColumn<int>("depth"); // of the page file read back
        // The test scanner's page is 80 × 100 mm.
        QTest::newRow("flatbed, grey, 300 dpi") << int(Source::Flatbed) << int(Colour::Grey) << 300 << 1
                                                << 8;
        QTest::newRow("flatbed, colour, 150 dpi") << int(Source::Flatbed) << int(Colour::Colour) << 150 << 1
                                                  << 32;
        QTest::newRow("flatbed, black and white, 200 dpi") << int(Source::Flatbed) << int(Colour::BlackWhite) << 200
                                                           << 1 << 1;
        QTest::newRow("feeder, grey, 100 dpi") << int(Source::Feeder) << int(Colour::Grey) << 100 << 10
                                               << 8;
    }
    void pagesFollowTheSettings()
    {
        QFETCH(int, source);
        QFETCH(int, colour);
        QFETCH(int, dpi);
        QFETCH(int, pages);
        QFETCH(int, depth);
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
            QCOMPARE(stored.depth(), depth);
            // The grid is there: dark and light pixels both.
            const QImage grey = stored.convertToFormat(QImage::Format_Grayscale8);
            int dark = 0;
            for (int x = 0; x < grey.width(); ++x)
                dark += qGray(grey.pixel(x, grey.height() / 3)) < 128;
            QVERIFY2(dark > 0 && dark < grey.width(), qPrintable(QStringLiteral("%1 of %2").arg(dark).arg(grey.width())));
        }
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
        QCOMPARE(outcome.failure, QStringLiteral("扫描第 3 页时出错：进纸器卡纸"));
        QCOMPARE(filesIn(folder.path()).size(), 2);
    }

    // A page that cannot be written (a full disk; here a folder where its file goes) ends
    // the feed with the pages before it kept and a word, as a jam does.
    void anUnwritablePageKeepsThePagesBeforeIt()
    {
        const TestScanners scanners;
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("page-3.png")));
        const ScanRun::Outcome outcome = scanAll({Source::Feeder, Colour::Grey, 100}, folder.path());
        QVERIFY(!outcome.cancelled);
        QCOMPARE(int(outcome.pages.size()), 2);
        QVERIFY2(outcome.failure.startsWith(QStringLiteral("无法保存扫描的第 3 页")), qPrintable(outcome.failure));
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
            QCOMPARE(error.text(), QStringLiteral("扫描第 1 页时出错：扫描仪的盖子没有盖好"));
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

    // The pages become one PDF, each page the paper's size whatever its resolution, a
    // black and white page kept at one bit a pixel.
    void pagesBecomeOnePdf()
    {
        const TestScanners scanners;
        QTemporaryDir folder;
        ScanRun::Outcome grey = scanAll({Source::Flatbed, Colour::Grey, 200}, folder.path());
        // A black and white page of another size, a stripe across its upper half.
        QImage mono(413, 583, QImage::Format_Mono); // A6 at 100 dpi
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        mono.fill(0);
        for (int y = 100; y < 200; ++y)
            for (int x = 0; x < mono.width(); ++x)
                mono.setPixel(x, y, 1);
        scanning::ScannedPage second{folder.filePath(QStringLiteral("mono.png")), {}, mono.size(), 100};
        QVERIFY(mono.save(second.path));
        std::vector<scanning::ScannedPage> pages{grey.pages.at(0), second};
        const QString path = folder.filePath(QStringLiteral("scan.pdf"));
        scanning::writePdf(pages, path);

        QPdfDocument pdf;
        QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
        QCOMPARE(pdf.pageCount(), 2);
        const QList<QSizeF> millimetres{{80, 100}, {105, 148}};
        for (int page = 0; page < 2; ++page) {
            const QSizeF size = pdf.pagePointSize(page) / 72 * 25.4;
            QVERIFY2(qAbs(size.width() - millimetres[page].width()) < 0.6
                         && qAbs(size.height() - millimetres[page].height()) < 0.6,
                     qPrintable(QStringLiteral("%1 × %2 mm").arg(size.width()).arg(size.height())));
        }
        // Each page's picture shows on the page drawn from the file: the grid, and the
        // stripe black where it was black.
        const QImage first = pdf.render(0, QSize(400, 500)).convertToFormat(QImage::Format_Grayscale8);
        int dark = 0;
        for (int x = 0; x < first.width(); ++x)
            dark += qGray(first.pixel(x, first.height() / 3)) < 128;
        QVERIFY(dark > 0 && dark < first.width());
        const QImage drawn = pdf.render(1, mono.size()).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(qGray(drawn.pixel(200, 150)) < 64);
        QVERIFY(qGray(drawn.pixel(200, 400)) > 192);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().contains("/BitsPerComponent 1"), "the black and white page is not one bit a pixel");

        QVERIFY_THROWS_EXCEPTION(AppError, scanning::writePdf(pages, folder.filePath(QStringLiteral("no/such/folder.pdf"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("no/such/folder.pdf"))));
        QFile::remove(second.path);
        QVERIFY_THROWS_EXCEPTION(AppError, scanning::writePdf(pages, path));
        QVERIFY(!QFile::exists(path));
    }
};

HUIJIAN_TEST_MAIN(TestScanning)
#include "tst_scanning.moc"
