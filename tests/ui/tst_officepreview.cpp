// Office documents shown as pages: converted in the background by LibreOffice, cached by
// stored file, never late over what the user went on to, and an icon whenever no pages
// can be had (no converter, a converter that hangs); their text found by the search.

#include "content/documentviewer.h"
#include "content/container.h"
#include "content/filestore.h"
#include "content/viewfolder.h"
#include "content/search.h"
#include "fixturefiles.h"
#include "fulltext/indexing.h"
#include "formats/officeconversion.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "storedvalues.h"
#include "testmain.h"
#include "officefiles.h"
#include "ui/containerview.h"
#include "ui/viewerpanel.h"
#include "windowfixture.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

using Kind = content::ObjectPreview::Kind;

namespace {

// A window whose items 1 to 3 hold stored files.
struct Fixture : WindowFixture
{
    Fixture()
    {
        insertItems(temp, {QStringLiteral("1|0|1|0|合同"), QStringLiteral("2|0|1|1|预算"), QStringLiteral("3|0|1|2|说明")});
    }
    // Shows an item as a user's click does, from another one.
    void open(qint64 key)
    {
        select(key == 2 ? 3 : 2);
        select(key);
    }
    void store(qint64 key, const QString &ext, const QByteArray &bytes)
    {
        const QString path = files.filePath(QStringLiteral("file%1.%2").arg(key).arg(ext));
        fixtures::writeBytes(path, bytes);
        temp.exec(QStringLiteral("update Document set Ext='%1' where KindCode=%2").arg(ext).arg(key));
        // As a save stores a document of the other kind: the file and its object.
        content::Container object(view);
        object.createFromFile(path, key, -1);
        const std::unique_ptr<QIODevice> saved = object.saveToStream();
        content::storeContent(temp.db(), key, path, saved.get(), -1);
        temp.db().commitRetaining();
    }
    const content::ObjectPreview &preview() const { return window->viewer().documents().object().preview(); }
    QPdfDocument *pages() const { return window->viewer().documents().object().pdf(); }
    QString firstPageText() const { return pages()->getAllText(0).text(); }
    QTemporaryDir files;
    content::ViewFolder view;
};

// PATH for the test's own converter, or for none; put back afterwards.
struct Path
{
    QByteArray saved = qgetenv("PATH");
    explicit Path(const QString &folder) { qputenv("PATH", QFile::encodeName(folder)); }
    ~Path() { qputenv("PATH", saved); }
};

bool officeInstalled()
{
    return !formats::officeProgram().isEmpty();
}

}

class TestOfficePreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void documentsShowAsPages_data();
    void documentsShowAsPages();
    void switchingDuringAConversion();
    void hangingConverterIsKilled();
    void withoutConverterTheIconStays();
    void cacheKeepsItsBound();
    void oldWordFormatIsFoundByItsText();

private:
    QTemporaryDir m_cache;
};

void TestOfficePreview::initTestCase()
{
    // The cache of this run only.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
}

void TestOfficePreview::cleanup()
{
    formats::setOfficeTimeLimitMs(60000);
}

void TestOfficePreview::documentsShowAsPages_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("docx") << "docx" << officefiles::docx({QStringLiteral("合同条款第一页")});
    QTest::newRow("xlsx") << "xlsx" << officefiles::xlsx({QStringLiteral("预算表格")});
}

// Shown at once as being made, then as pages with the document's words; the second
// time from the cache, at once.
void TestOfficePreview::documentsShowAsPages()
{
    if (!officeInstalled())
        QSKIP("LibreOffice is not installed: scripts/test installs it");
    QFETCH(QString, ext);
    QFETCH(QByteArray, bytes);
    Fixture f;
    f.store(1, ext, bytes);
    f.store(3, QStringLiteral("txt"), QByteArray("plain"));
    f.show();
    f.open(1);
    QCOMPARE(f.preview().kind, Kind::Converting);
    QCOMPARE(f.window->viewer().containerView()->summaryText(), QStringLiteral("正在生成预览…"));
    QTRY_COMPARE_WITH_TIMEOUT(f.preview().kind, Kind::Pdf, 90000);
    QVERIFY(f.pages()->pageCount() >= 1);
    const QString words = ext == QLatin1String("docx") ? QStringLiteral("合同条款") : QStringLiteral("预算表格");
    QVERIFY2(f.firstPageText().contains(words), qPrintable(f.firstPageText()));
    // The pages fit the viewer's width, also once it is narrowed: nothing to scroll sideways.
    auto *pages = f.window->viewer().containerView()->findChild<QPdfView *>();
    QCOMPARE(pages->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    f.window->showNormal();
    f.window->resize(640, 480);
    QApplication::processEvents();
    QTRY_COMPARE(pages->horizontalScrollBar()->maximum(), 0);

    f.select(3);
    QCOMPARE(f.preview().kind, Kind::Text);
    f.select(1);
    QCOMPARE(f.preview().kind, Kind::Pdf);
    QVERIFY(f.firstPageText().contains(words));
}

// The user goes on while a conversion runs: the next item shows at once, and the late
// result does not replace it (it waits in the cache for the next visit).
void TestOfficePreview::switchingDuringAConversion()
{
    if (!officeInstalled())
        QSKIP("LibreOffice is not installed: scripts/test installs it");
    Fixture f;
    f.store(1, QStringLiteral("docx"), officefiles::docx({QStringLiteral("稍后才到的一页")}));
    f.store(3, QStringLiteral("txt"), QByteArray("plain"));
    f.show();
    f.open(1);
    QCOMPARE(f.preview().kind, Kind::Converting);
    f.select(3);
    QCOMPARE(f.preview().kind, Kind::Text);
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->viewer().documents().officePreviews().busy(), 90000);
    QCOMPARE(f.preview().kind, Kind::Text);
    QCOMPARE(f.window->viewer().containerView()->shownText(), QStringLiteral("plain"));
    f.select(1);
    QCOMPARE(f.preview().kind, Kind::Pdf);
}

// A converter that never ends is killed with what it started at the limit; the icon
// stays and the item is not tried again in this run.
void TestOfficePreview::hangingConverterIsKilled()
{
    QTemporaryDir bin;
    const QString marker = bin.filePath(QStringLiteral("hanging-converter"));
    const QString script = bin.filePath(QStringLiteral("soffice"));
    fixtures::writeBytes(script, "#!/bin/sh\nexec -a " + QFile::encodeName(marker) + " sleep 600\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const Path path(bin.path() + QStringLiteral(":/usr/bin:/bin"));
    formats::setOfficeTimeLimitMs(1000);
    Fixture f;
    f.store(1, QStringLiteral("docx"), officefiles::docx({QStringLiteral("挂起")}));
    f.show();
    f.open(1);
    QCOMPARE(f.preview().kind, Kind::Converting);
    QTRY_COMPARE_WITH_TIMEOUT(f.preview().kind, Kind::Summary, 20000);
    QCOMPARE(QProcess::execute(QStringLiteral("pgrep"), {QStringLiteral("-f"), marker}), 1);
    f.select(2);
    f.select(1);
    QCOMPARE(f.preview().kind, Kind::Summary);
}

void TestOfficePreview::withoutConverterTheIconStays()
{
    QTemporaryDir empty;
    const Path path(empty.path());
    Fixture f;
    f.store(1, QStringLiteral("docx"), officefiles::docx({QStringLiteral("没有转换程序")}));
    f.show();
    f.open(1);
    QCOMPARE(f.preview().kind, Kind::Summary);
    QVERIFY(!f.window->viewer().documents().officePreviews().busy());
    QVERIFY(!f.window->viewer().containerView()->summaryText().contains(QStringLiteral("正在生成预览")));
}

// Past its bound the cache lets go of the least recently shown files first; a file shown
// again is kept.
void TestOfficePreview::cacheKeepsItsBound()
{
    store::Database db;
    content::OfficePreviews previews(db);
    const QString folder = previews.cacheFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        const QString name = folder + QStringLiteral("/entry%1.pdf").arg(i);
        fixtures::writeBytes(name, QByteArray(1000, 'x'));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now.addSecs(-100 + i), QFileDevice::FileModificationTime));
        names << QFileInfo(name).fileName();
    }
    previews.setCacheBytes(2500);
    previews.trim();
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name),
             (QStringList{names[2], names[3]}));
}

// A Word 97 document, read through the converter, is found by a word inside it; where
// there is no converter it is not recorded as having no text.
void TestOfficePreview::oldWordFormatIsFoundByItsText()
{
    if (!officeInstalled())
        QSKIP("LibreOffice is not installed: scripts/test installs it");
    QTemporaryDir work;
    fixtures::writeBytes(work.filePath(QStringLiteral("made.docx")), officefiles::docx({QStringLiteral("年度采购计划")}));
    const std::optional<QString> doc =
        formats::convertOffice(work.filePath(QStringLiteral("made.docx")), work.path(), QStringLiteral("doc"),
                                work.filePath(QStringLiteral("profile")));
    QVERIFY(doc);
    Fixture f;
    f.store(2, QStringLiteral("doc"), fixtures::readBytes(*doc));
    {
        // A workstation without the converter leaves the file to one that has it.
        QTemporaryDir empty;
        const Path path(empty.path());
        fulltext::Indexing indexing(f.temp.db(), fulltext::Indexing::defaultExtractProgram());
        indexing.run({});
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select State from FT_TEXT where KindCode=2")),
                 QStringLiteral("<none>"));
    }
    fulltext::Indexing indexing(f.temp.db(), fulltext::Indexing::defaultExtractProgram());
    QCOMPARE(indexing.run({}), 1);
    f.show();
    content::Search search(f.window->workspace());
    QVERIFY(search.next(content::Search::Mode::Content, QStringLiteral("采购")));
    QCOMPARE(f.window->workspace().currentKey(), 2);
}

HUIJIAN_TEST_MAIN(TestOfficePreview)
#include "tst_officepreview.moc"
