// Export and import through the main window: the dialogs, the busy popup with its
// progress and "取消", the question about names the database cannot hold, and files
// dropped from the desktop.

#include "fixturefiles.h"
#include "store/clientdataset.h"
#include "store/statements.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "ui/documenttreemodel.h"
#include "ui/documenttreeview.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "ui/tloadingform.h"
#include "windowfixture.h"
#include "ui/viewerpanel.h"
#include "ui/containerview.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Adds two items to the window fixture: folder P as node 1 holding Contract as node 2, as the drop
// test shows. Also adds an empty disk folder for import sources and export targets.
struct ExchangeFixture : WindowFixture
{
    QString folder;

    ExchangeFixture()
    {
        insertItems(temp, {"1|0|1|0|P", "2|1|2|0|Contract"});
        // Moves the id generator to 100, so the first item an import makes gets id 101, which the
        // tests look up with nodeOf(101).
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
        folder = temp.folder() + QStringLiteral("/disk");
        QDir().mkpath(folder);
    }
    // A folder of n small text files.
    QString makeFolder(const QString &name, int files)
    {
        // Files are named f0.txt up to f(n-1).txt, and each holds the bytes "text"; the cancel
        // test builds its expected stop point from these names.
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(path);
        for (int i = 0; i < files; ++i)
            fixtures::writeBytes(path + QStringLiteral("/f%1.txt").arg(i), "text");
        return path;
    }
    // Returns the first visible loading form among the top-level widgets, or null when none is
    // showing; tests use this to check that the popup has closed.
    TLoadingForm *popup() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = dynamic_cast<TLoadingForm *>(widget); form && form->isVisible())
                return form;
        }
        return nullptr;
    }
    QString shape() const { return shownTree(); }
};

}

class TestExchangeWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importShowsProgress();
    void cancelStopsTheImport();
    void closingDuringAnImport_data();
    void closingDuringAnImport();
    void unstorableNamesAreAskedAbout_data();
    void unstorableNamesAreAskedAbout();
    void filesDroppedFromTheDesktop();
    void exportProposesTheName();
    void nothingStoredIsSaidBeforeAsking();
    void dialogsStartInDocumentsThenTheLastFolder();
    void escCancelsTheImport();
    void importEndsShowingTheSelectedItem();
};

void TestExchangeWindow::importShowsProgress()
{
    ExchangeFixture f;
    const QString source = f.makeFolder(QStringLiteral("资料"), 3);
    f.show();
    f.select(2);
    QStringList seen;
    // A zero-interval timer fires whenever the event loop runs during the import, and it records
    // the popup's label and bar text on each tick while the popup is up.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TLoadingForm *popup = f.popup()) {
            seen << popup->findChild<QLabel *>(QStringLiteral("Panel2"))->text() + QLatin1Char(' ')
                        + popup->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->text();
        }
    });
    watch.start(0);
    f.prompts.answerFile(source);
    f.run(f.actions().ActImportDirectory);
    watch.stop();
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(!seen.isEmpty());
    QVERIFY2(seen.first().startsWith(QStringLiteral("导入中... ")), qPrintable(seen.first()));
    // Three files plus the folder itself make four entries, so the last sample must end with "/
    // 4".
    QVERIFY(seen.last().endsWith(QStringLiteral("/ 4")));
    QVERIFY(!f.popup());
    QVERIFY(f.window->workspace().viewerRefresh());
    // Root's first child is P, and P's first child is Contract, the selected item, which now holds
    // the single imported folder; that folder, id 101, holds the three files.
    QCOMPARE(f.window->workspace().tree().root()->child(0)->child(0)->childCount(), 1);
    QCOMPARE(f.window->workspace().nodeOf(101)->childCount(), 3);
}

void TestExchangeWindow::cancelStopsTheImport()
{
    ExchangeFixture f;
    const QString source = f.makeFolder(QStringLiteral("many"), 30);
    f.show();
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        TLoadingForm *popup = f.popup();
        // Clicks CancelButton once the bar reaches 5, and clicks again on any later tick while the
        // popup is still up.
        if (popup && popup->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value() >= 5)
            popup->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
    });
    press.start(0);
    f.prompts.answerFile(source);
    f.run(f.actions().ActImportDirectory);
    press.stop();
    // Subtracting the fixture's two items leaves what the import made. Thirty files plus their
    // folder is 31, so a stop before the end gives fewer than 31; at least 5 are expected because
    // the cancel waited for the bar to read 5.
    const int made = f.window->workspace().index().size() - 2;
    QVERIFY2(made >= 5 && made < 31, qPrintable(QString::number(made)));
    // It says how many were imported and where it stopped.
    QCOMPARE(f.prompts.messages().size(), 1);
    // The expected stop point is derived from made alone: f(made - 1).txt in the source folder,
    // written with native separators.
    QCOMPARE(f.prompts.messages().first(),
             QStringLiteral("已导入 %1 项，已取消。\n停在：%2")
                 .arg(made)
                 .arg(QDir::toNativeSeparators(source + QStringLiteral("/f%1.txt").arg(made - 1))));
    // What was made is stored: the next start shows it.
    const QString shown = f.shape();
    // Reopening and comparing the shape shows that the items made before the cancel were stored,
    // not only shown.
    f.restart();
    QCOMPARE(f.shape(), shown);
}

// Closing the window during an import offers to stop it: OK stops it after the entry at
// hand and closes, Cancel lets it go on. Meanwhile the window takes no input.
void TestExchangeWindow::closingDuringAnImport_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stop and close") << true;
    QTest::newRow("go on") << false;
}

void TestExchangeWindow::closingDuringAnImport()
{
    QFETCH(bool, stop);
    ExchangeFixture f;
    const QString source = f.makeFolder(QStringLiteral("many"), 30);
    f.show();
    bool asked = false;
    bool refusedClick = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        TLoadingForm *popup = f.popup();
        // Acts once, after the bar reads at least 3; asked keeps later ticks from repeating the
        // close.
        if (asked || !popup || popup->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value() < 3)
            return;
        asked = true;
        // Keys and typing in the window start nothing.
        auto *title = f.window->findChild<QLineEdit *>(QStringLiteral("DBEdit1"));
        const QString before = title->text();
        // Insert and typing into the title field must leave the items dataset in Browse and the
        // title unchanged, which shows that the window ignores input while importing.
        QTest::keyClick(f.window.get(), Qt::Key_Insert);
        QTest::keyClicks(title, QStringLiteral("x"));
        refusedClick = f.window->workspace().items().state() == store::CachedDataSet::State::Browse
                       && title->text() == before;
        // The answer is queued before close so that the close question receives it: true stops the
        // import, false lets it go on.
        f.prompts.answerConfirm(stop);
        f.window->close();
    });
    press.start(0);
    f.prompts.answerFile(source);
    f.run(f.actions().ActImportDirectory);
    press.stop();
    QVERIFY(asked);
    QVERIFY(refusedClick);
    // Entry 1 follows entry 0 from the folder dialog, so the close question must be the next thing
    // shown.
    QCOMPARE(f.prompts.shown.at(1).kind, QStringLiteral("confirm"));
    QCOMPARE(f.prompts.shown.at(1).text, QStringLiteral("正在导入，要取消导入并退出吗？"));
    const int made = f.window->workspace().index().size() - 2;
    QCOMPARE(f.window->isVisible(), !stop);
    // Stopping closes the window and, unlike CancelButton in the popup, shows no count message;
    // going on imports all 31 entries and leaves the window open.
    if (stop) {
        QVERIFY2(made < 31, qPrintable(QString::number(made)));
        QVERIFY(f.prompts.messages().isEmpty());
    } else {
        QCOMPARE(made, 31);
    }
}

void TestExchangeWindow::unstorableNamesAreAskedAbout_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("cancel imports nothing") << false;
    QTest::newRow("OK imports with _") << true;
}

void TestExchangeWindow::unstorableNamesAreAskedAbout()
{
    QFETCH(bool, answer);
    ExchangeFixture f;
    const QString source = f.makeFolder(QStringLiteral("box"), 1);
    // Ä.txt is placed next to f0.txt as the name the database cannot hold, and the confirm
    // question must name it.
    fixtures::writeBytes(source + QStringLiteral("/Ä.txt"), "umlaut");
    f.show();
    f.prompts.answerFile(source);
    f.prompts.answerConfirm(answer);
    f.run(f.actions().ActImportDirectory);
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("confirm"));
    QVERIFY(f.prompts.shown.last().text.contains(QStringLiteral("Ä.txt")));
    // Cancel imports nothing at all, not even f0.txt. OK makes three items: the folder, f0.txt,
    // and Ä.txt stored as _.txt.
    QCOMPARE(f.window->workspace().index().size(), answer ? 2 + 3 : 2);
    if (answer)
        QVERIFY(f.shape().contains(QStringLiteral("_.txt")));
}

// Dropped on a node, files and folders from the file manager are imported below it;
// while an item is being edited they are refused.
void TestExchangeWindow::filesDroppedFromTheDesktop()
{
    ExchangeFixture f;
    const QString box = f.makeFolder(QStringLiteral("box"), 2);
    const QString single = f.folder + QStringLiteral("/single.pdf");
    fixtures::writePdf(single, QStringLiteral("single"));
    f.show();
    auto *view = f.window->findChild<DocumentTreeView *>(QStringLiteral("TreeView"));
    // Every drop aims at the middle of P's row, so P is the target.
    const QPoint at = view->visualRect(f.window->treeModel().indexOf(f.node(1))).center();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(box), QUrl::fromLocalFile(single)});
    // Sends enter, move and drop directly to the viewport, as a drag from the file manager would
    // arrive, and reports whether the drop was accepted.
    auto drop = [&] {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        return event.isAccepted();
    };

    // While Contract is being edited the drop must be refused; after the edit is cancelled, the
    // index still holds only the two fixture items.
    f.select(2);
    f.run(f.actions().ActEdit);
    QVERIFY(!drop());
    f.run(f.actions().ActCancel);
    QCOMPARE(f.window->workspace().index().size(), 2);

    QVERIFY(drop());
    // The import runs once the drop is over.
    QTRY_COMPARE(f.node(1)->childCount(), 3);
    QVERIFY(f.prompts.messages().isEmpty());
    tree::Node *target = f.node(1);
    QCOMPARE(target->childCount(), 3);
    // New items follow the existing Contract, in the order of the dropped URLs.
    QCOMPARE(target->child(0)->text, QStringLiteral("Contract"));
    QCOMPARE(target->child(1)->text, QStringLiteral("box"));
    QCOMPARE(target->child(2)->text, QStringLiteral("single.pdf"));
    // Id 101, the first item made, is the box folder with its two files; the dropped PDF is still
    // on disk afterwards.
    QCOMPARE(f.window->workspace().nodeOf(101)->childCount(), 2);
    QVERIFY(QFile::exists(single));
}

void TestExchangeWindow::exportProposesTheName()
{
    ExchangeFixture f;
    // Gives Contract a pdf extension and stored content, so the export has a file to write and a
    // name to propose.
    f.temp.exec(QStringLiteral("update Document set Ext='pdf' where KindCode=2"));
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (2, 'the contract')"));
    f.show();
    f.select(2);
    const QString target = f.folder + QStringLiteral("/saved.pdf");
    f.prompts.answerFile(target);
    f.run(f.actions().ActExportFile);
    // The save dialog is second to last because the success message follows it.
    QCOMPARE(f.prompts.shown.at(f.prompts.shown.size() - 2).kind, QStringLiteral("save"));
    // The dialog opens in the user's documents (or home), never in the program's folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents location is not an existing folder. The
    // dialog's text is that start folder joined with the proposed name Contract.pdf, ahead of the
    // '|'.
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QCOMPARE(f.prompts.shown.at(f.prompts.shown.size() - 2).text, start + QStringLiteral("/Contract.pdf|"));
    QVERIFY(fixtures::readBytes(target) == "the contract");
    QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("已导出到 ") + QDir::toNativeSeparators(target)});

    // A file that is there is replaced only when the user says so.
    fixtures::writeBytes(target, "kept");
    f.prompts.clear();
    f.prompts.answerFile(target);
    f.run(f.actions().ActExportFile);
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("confirm"));
    QCOMPARE(f.prompts.shown.last().text, QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(target)));
    QVERIFY(fixtures::readBytes(target) == "kept");
    f.prompts.answerFile(target);
    f.prompts.answerConfirm(true);
    f.run(f.actions().ActExportFile);
    QVERIFY(fixtures::readBytes(target) == "the contract");

    // The branch goes into the chosen folder; its dialog opens where the user chose last.
    f.select(1);
    f.prompts.clear();
    f.prompts.answerFile(f.folder);
    f.run(f.actions().ActExportDirectory);
    QCOMPARE(f.prompts.shown.first().text, f.folder);
    QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("已导出 1 个文件到 ") + QDir::toNativeSeparators(f.folder)});
    QVERIFY(fixtures::readBytes(f.folder + QStringLiteral("/P/Contract.pdf")) == "the contract");
    QCOMPARE(f.window->workspace().selected(), f.node(2));
}

// The attach and import dialogs open in the user's documents, never in the program's
// folder with the database, and then each where the user last chose.
void TestExchangeWindow::dialogsStartInDocumentsThenTheLastFolder()
{
    ExchangeFixture f;
    const QString source = f.makeFolder(QStringLiteral("来源"), 1);
    f.show();
    f.select(2);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString start = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // Open dialogs carry their start folder in startIn; other kinds carry it in text.
    auto lastStart = [&f] { return f.prompts.shown.last().kind == QLatin1String("open") ? f.prompts.shown.last().startIn
                                                                                          : f.prompts.shown.last().text; };

    // The first attach through SpeedButton1 starts in documents; once f0.txt is chosen and the
    // edit cancelled, the next attach starts in the source folder.
    f.prompts.answerFile(source + QStringLiteral("/f0.txt"));
    f.window->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("open"));
    QCOMPARE(lastStart(), start);
    f.run(f.actions().ActCancel);
    f.window->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    QCOMPARE(lastStart(), source);

    // The import dialog keeps its own last place: it still starts in documents after the attach,
    // and after …/disk/来源 is chosen, the next one starts in …/disk, the chosen folder's parent.
    f.prompts.clear();
    f.run(f.actions().ActImportDirectory);
    QCOMPARE(lastStart(), start);
    f.prompts.answerFile(source);
    f.run(f.actions().ActImportDirectory);
    f.run(f.actions().ActImportDirectory);
    QCOMPARE(lastStart(), f.folder);
}

// An item without a stored file: the user is told, and no dialog asks for a name.
void TestExchangeWindow::nothingStoredIsSaidBeforeAsking()
{
    ExchangeFixture f;
    f.show();
    f.select(2);
    f.run(f.actions().ActExportFile);
    // Only the message appears; no save dialog opens for an item with nothing stored.
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].kind, QStringLiteral("message"));
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("该项目没有保存文件，无可导出。"));
}

// Esc in the popup means "取消": the import stops, and the popup stays until it has.
void TestExchangeWindow::escCancelsTheImport()
{
    ExchangeFixture f;
    const QString source = f.makeFolder(QStringLiteral("many"), 30);
    f.show();
    bool stayedAfterEsc = false;
    bool pressed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        TLoadingForm *popup = f.popup();
        // Esc is pressed once, when the bar reads 5 or more, and the popup must still be visible
        // right after it.
        if (!pressed && popup && popup->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"))->value() >= 5) {
            pressed = true;
            QTest::keyClick(popup, Qt::Key_Escape);
            stayedAfterEsc = popup->isVisible();
        }
    });
    press.start(0);
    f.prompts.answerFile(source);
    f.run(f.actions().ActImportDirectory);
    press.stop();
    QVERIFY(pressed);
    QVERIFY(stayedAfterEsc);
    const int made = f.window->workspace().index().size() - 2;
    QVERIFY2(made >= 5 && made < 31, qPrintable(QString::number(made)));
}

// Once the import is over, the viewer shows the item it ended on.
void TestExchangeWindow::importEndsShowingTheSelectedItem()
{
    ExchangeFixture f;
    const QString source = f.folder + QStringLiteral("/note.txt");
    fixtures::writeBytes(source, "你好");
    f.show();
    f.select(1);
    // Imports the disk folder, which holds only note.txt, under P; the selection must end on
    // note.txt and the viewer must show its text page.
    f.prompts.answerFile(f.folder);
    f.run(f.actions().ActImportDirectory);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.window->workspace().selected()->text, QStringLiteral("note.txt"));
    QVERIFY(f.window->viewer().containerView()->isVisibleTo(f.window.get()));
    QCOMPARE(f.window->viewer().containerView()->page(), ContainerView::Text);
}

HUIJIAN_TEST_MAIN(TestExchangeWindow)
#include "tst_exchangewindow.moc"
