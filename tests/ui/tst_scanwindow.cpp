// Scanning into an item through the main window, with SANE's own test scanners.

#include "heldrows.h"
#include "modalanswer.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "store/statements.h"
#include "storedvalues.h"
#include "testmain.h"
#include "testscanners.h"
#include "ui/mainactions.h"
#include "ui/markedpdfview.h"
#include "ui/tfrmmain.h"
#include "ui/viewerpanel.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPdfDocument>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

namespace {

// Item 1 is named, item 2 has a title of blanks.
// Each test starts from the dialog's own defaults: what an earlier one chose is forgotten.
void forgetScanSettings()
{
    // Clears every key of the user-scope INI store under these organization and application names.
    // The first opening in choicesAreRememberedForTheNextScan therefore reads the dialog's
    // defaults, indexes 0, 1 and 2, and not what another test chose.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("scan")).clear();
}

// A WindowFixture holding two top-level items. It is shown only after the settings are cleared and
// the rows inserted, so the window and the scan dialog start from this state alone.
struct ScanFixture : WindowFixture
{
    ScanFixture()
    {
        forgetScanSettings();
        insertItems(temp, {"1|0|1|1|会议通知", "2|0|1|2| "});
        show();
    }

    // Reads the item's stored file through the same SelectFile statement the application uses.
    // With no row it gives an empty QByteArray, which the tests compare against to mean that no
    // file was ever stored.
    QByteArray storedFile(qint64 key)
    {
        store::Query query(temp.db());
        query.setSql(QString::fromLatin1(store::sql::SelectFile));
        query.bind(QStringLiteral("KindCode"), key);
        query.open();
        return query.next() ? query.asBlob(QStringLiteral("FILECONTENT")) : QByteArray();
    }
    // Counts directories named "scan-*" anywhere below the system temp folder, at any depth. A
    // result of zero after a save, a cancel or a stopped scan shows that the scan's scratch
    // folders were removed.
    int scanFolders() const
    {
        int found = 0;
        for (QDirIterator it(QDir::tempPath(), {QStringLiteral("scan-*")}, QDir::Dirs, QDirIterator::Subdirectories);
             it.hasNext(); it.next())
            ++found;
        return found;
    }
};

// Clicks one standard button of the dialog's "buttonBox", the way a user would.
void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(childOf<QDialogButtonBox>(dialog, "buttonBox")->button(which), Qt::LeftButton);
}

// The buffer is declared before the document, so it is destroyed after it and stays readable for
// as long as the document uses it.
int pdfPages(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    return pdf.pageCount();
}

}

// Each slot hands whenModal a callback before f.run triggers the action that opens the dialog.
// What the callback sees inside the dialog is copied into locals and compared only after run
// returns.
class TestScanWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two pages from the flatbed, one press each, become the item's PDF; the item keeps
    // its title, and the file is stored by "保存" as any attached file is.
    void scannedPagesLandOnTheItem_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("named item keeps its title") << qint64(1) << QStringLiteral("会议通知");
        // Item 2's title is a single blank, so it takes the scan's title. Only this prefix is
        // fixed; the test checks it with startsWith.
        QTest::newRow("unnamed item takes the scan's") << qint64(2) << QStringLiteral("扫描件 ");
    }
    void scannedPagesLandOnTheItem()
    {
        QFETCH(qint64, key);
        QFETCH(QString, title);
        // Declared before the fixture, so the test scanners outlive the window and every dialog it
        // opens.
        const TestScanners scanners;
        ScanFixture f;
        f.select(key);
        QString pagesSaid;
        int listed = 0;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            // OK stays disabled until at least one page has been scanned.
            QVERIFY(!childOf<QDialogButtonBox>(dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled());
            QCOMPARE(childOf<QComboBox>(dialog, "cmbColour")->currentText(), QStringLiteral("灰度"));
            QCOMPARE(childOf<QComboBox>(dialog, "cmbResolution")->currentText(), QStringLiteral("300 dpi"));
            // Resolution index 0 is chosen here; the defaults were checked just above.
            childOf<QComboBox>(dialog, "cmbResolution")->setCurrentIndex(0);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnScan"), Qt::LeftButton);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnScan"), Qt::LeftButton);
            // Read before OK is pressed, while the dialog is still open.
            pagesSaid = childOf<QLabel>(dialog, "lblPages")->text();
            listed = childOf<QListWidget>(dialog, "lstPages")->count();
            press(dialog, QDialogButtonBox::Ok);
        });
        f.run(f.actions().ActScan);
        QCOMPARE(f.prompts.messages(), QStringList());
        QCOMPARE(pagesSaid, QStringLiteral("共 2 页"));
        QCOMPARE(listed, 2);
        // OK only puts the scan on the item in the data set, which stays in Edit. Nothing reaches
        // the database until ActPost.
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
        if (key == 1)
            QCOMPARE(f.items().asText(store::item::Title), title);
        else
            QVERIFY2(f.items().asText(store::item::Title).startsWith(title), qPrintable(f.items().asText(store::item::Title)));
        QVERIFY(f.items().asText(store::item::FileName).startsWith(QStringLiteral("扫描件 ")));
        QCOMPARE(f.items().asText(store::item::Ext), QStringLiteral("pdf"));
        QVERIFY(f.window->viewer().pdfView()->isVisibleTo(f.window.get()));

        f.run(f.actions().ActPost);
        QCOMPARE(f.prompts.messages(), QStringList());
        QCOMPARE(pdfPages(f.storedFile(key)), 2);
        QVERIFY(storedColumn(f.temp.db(), key, QStringLiteral("FileName")).endsWith(QStringLiteral(".pdf")));
        // After the save no scratch folder of the scan is left behind.
        QCOMPARE(f.scanFolders(), 0);
        // The record names the file as the item keeps it, not a scratch file of the scan.
        const QString recorded = storedValue(f.temp.db(), QStringLiteral("select DETAIL from ACTION_RECORD where ACT in ('attach', 'replace')"));
        QVERIFY2(recorded.startsWith(QStringLiteral("扫描件 ")) && recorded.endsWith(QStringLiteral(".pdf")),
                 qPrintable(recorded));
    }

    // The scanner, source, colour and resolution chosen are there again at the next opening.
    void choicesAreRememberedForTheNextScan()
    {
        const TestScanners scanners;
        ScanFixture f;
        f.select(1);
        QStringList opened;
        for (int opening = 0; opening < 2; ++opening) {
            whenModal([&](QWidget *modal) {
                auto *dialog = qobject_cast<QDialog *>(modal);
                for (const char *name : {"cmbSource", "cmbColour", "cmbResolution"})
                    opened << QString::number(childOf<QComboBox>(dialog, name)->currentIndex());
                childOf<QComboBox>(dialog, "cmbColour")->setCurrentIndex(0);
                childOf<QComboBox>(dialog, "cmbResolution")->setCurrentIndex(0);
                QTest::mouseClick(childOf<QPushButton>(dialog, "btnScan"), Qt::LeftButton);
                // Queued before Cancel because cancelling with a scanned page asks for
                // confirmation first. Answering yes lets the dialog close.
                f.prompts.answerConfirm(true);
                press(dialog, QDialogButtonBox::Cancel);
            });
            f.run(f.actions().ActScan);
        }
        // The first opening shows 0, 1, 2, the defaults. Both openings then set colour and
        // resolution to index 0 and leave the source alone, so the second opening shows 0, 0, 0.
        // This holds even though each opening ended with Cancel.
        QCOMPARE(opened, (QStringList{"0", "1", "2", "0", "0", "0"}));
    }

    // "取消" with pages scanned asks first; the item is left as it was and the pages go.
    void cancellingLeavesTheItemAsItWas()
    {
        const TestScanners scanners;
        ScanFixture f;
        f.select(1);
        // Answers are used in the order queued. The first Cancel is refused, so the dialog stays
        // open; the second is accepted.
        f.prompts.answerConfirm(false);
        f.prompts.answerConfirm(true);
        bool stayedOpen = false;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnScan"), Qt::LeftButton);
            press(dialog, QDialogButtonBox::Cancel);
            stayedOpen = dialog->isVisible();
            press(dialog, QDialogButtonBox::Cancel);
        });
        f.run(f.actions().ActScan);
        QVERIFY(stayedOpen);
        QCOMPARE(f.prompts.shown.size(), 2);
        // The question counts the pages that would be discarded, here the one page from the single
        // press of btnScan.
        QCOMPARE(f.prompts.shown.at(0).text, QStringLiteral("放弃已扫描的 1 页吗？"));
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
        QCOMPARE(f.items().asText(store::item::Title), QStringLiteral("会议通知"));
        QCOMPARE(storedColumn(f.temp.db(), 1, QStringLiteral("Ext")), QString());
        QCOMPARE(f.storedFile(1), QByteArray());
        // Nothing was stored: no extension, no file and no scratch folder.
        QCOMPARE(f.scanFolders(), 0);
    }

    // A scan stopped by "取消" in its popup keeps nothing of that scan.
    void cancellingAScanKeepsNothing()
    {
        const TestScanners scanners(TestScanners::Pages::Slow);
        ScanFixture f;
        f.select(1);
        int listed = -1;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            // Source index 1 is chosen; TestScanners::Pages::Slow makes each page take long enough
            // to be stopped.
            childOf<QComboBox>(dialog, "cmbSource")->setCurrentIndex(1);
            // The popup's "取消" is pressed as soon as the popup is up.
            QTimer::singleShot(1500, [] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->objectName() == QLatin1String("TLoadingForm"))
                        if (auto *cancel = top->findChild<QPushButton *>())
                            cancel->click();
            });
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnScan"), Qt::LeftButton);
            // Zero pages listed shows that the stopped scan left nothing in the dialog.
            listed = childOf<QListWidget>(dialog, "lstPages")->count();
            press(dialog, QDialogButtonBox::Cancel);
        });
        f.run(f.actions().ActScan);
        QCOMPARE(listed, 0);
        QCOMPARE(f.prompts.messages(), QStringList());
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
        QCOMPARE(f.scanFolders(), 0);
    }

    // Another workstation holds the item when "确定" is pressed: that is said, and the
    // dialog stays with its pages until they can be kept.
    void pagesStayWhenTheyCannotBeKept()
    {
        const TestScanners scanners;
        ScanFixture f;
        f.select(1);
        // Another connection to the same database file keeps item 1's row updated until release()
        // is called. This stands in for a second workstation.
        auto held = std::make_unique<HeldRows>(f.temp.path(), QStringLiteral("update Document set Memo='busy' where KindCode=1"));
        bool stayed = false;
        int listed = 0;
        QStringList said;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnScan"), Qt::LeftButton);
            // The first OK cannot store the pages while the row is held. One message is shown and
            // the dialog stays open with its page.
            press(dialog, QDialogButtonBox::Ok);
            stayed = dialog->isVisible();
            listed = childOf<QListWidget>(dialog, "lstPages")->count();
            said = f.prompts.messages();
            // Once the row is freed, the second OK succeeds and the dialog closes.
            held->release();
            press(dialog, QDialogButtonBox::Ok);
        });
        f.run(f.actions().ActScan);
        QVERIFY(stayed);
        QCOMPARE(listed, 1);
        QCOMPARE(said.size(), 1);
        // The pages now sit on the item as a PDF, still unsaved until ActPost stores the single
        // page.
        QCOMPARE(f.items().asText(store::item::Ext), QStringLiteral("pdf"));
        f.run(f.actions().ActPost);
        QCOMPARE(pdfPages(f.storedFile(1)), 1);
    }

    // No scanner: a word, and nothing else.
    void noScannerIsSaid()
    {
        // With no scanner present, ActScan shows only a message.
        const TestScanners none(TestScanners::Pages::None);
        ScanFixture f;
        f.select(1);
        f.run(f.actions().ActScan);
        QCOMPARE(f.prompts.messages(),
                 QStringList{QStringLiteral("没有找到扫描仪。请确认扫描仪已连接并打开，并已安装它的驱动。")});
        // No scan dialog is left open, and the item never enters Edit.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    }
};

HUIJIAN_TEST_MAIN(TestScanWindow)
#include "tst_scanwindow.moc"
