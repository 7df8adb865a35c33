// Export of a document or a branch and import of folder trees, without a window: names,
// folders, contents, and what a failure, a cancel or a strange name leaves behind.

#include "content/exporting.h"
#include "content/folderimport.h"
#include "content/viewfolder.h"
#include "heldrows.h"
#include "fixturefiles.h"
#include "store/clientdataset.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/statements.h"
#include "storedvalues.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "windowfixture.h"

#include <QDir>
#include <QScopeGuard>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using fixtures::readBytes;
using fixtures::writeBytes;

namespace {

// A database whose commits fail ("commit refused") while a sequence stands above 0: a
// server that went away, a disk that filled, at the moment a test chooses. The sequence
// moves outside any transaction.
struct RefusedCommits
{
    // The test's database; the trigger and the sequence are created in it.
    TempDatabase &temp;

    // Adds a database trigger on commit that raises E_REFUSED whenever G_REFUSE is above 0. Every
    // commit on any connection then fails until the sequence is moved back.
    explicit RefusedCommits(TempDatabase &database)
        : temp(database)
    {
        temp.exec(QStringLiteral("create exception E_REFUSED 'commit refused'"));
        temp.exec(QStringLiteral("create sequence G_REFUSE"));
        temp.exec(QStringLiteral("create trigger T_REFUSE on transaction commit as begin "
                                 "if (gen_id(G_REFUSE, 0) > 0) then exception E_REFUSED; end"));
    }
    // 1 refuses every commit from now on; -1 lets them through again.
    void move(int step)
    {
        store::Query query(temp.db());
        // gen_id adds the step to the sequence and returns the new value. RDB$DATABASE has a
        // single row, so the step is applied once.
        query.setSql(QStringLiteral("select gen_id(G_REFUSE, %1) from RDB$DATABASE").arg(step));
        query.open();
        query.next();
    }
};

// Members are built in declaration order: temp first, then the workspace on its connection, then
// the view folder, and only then the exporter and importer that use them. Reordering them would
// hand the later ones unbuilt objects.
struct Fixture
{
    TempDatabase temp;
    tree::Workspace ws{temp.db()};
    content::ViewFolder view;
    content::Exporting exporting{ws};
    content::FolderImport import{ws, view};
    QTemporaryDir disk;

    // A page size of 0 lets TempDatabase choose its own.
    explicit Fixture(const QStringList &rows = {}, int pageSize = 0)
        : temp(pageSize)
    {
        insertItems(temp, rows);
        // Starts the item generator at 100, so the first item made by an import gets key 101, as
        // importIntoAnEmptyTree and roundTrip expect.
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
    }
    // Only the user named admin loads with the admin flag; any other loads as an ordinary user.
    void load(const QString &user = QStringLiteral("admin")) { ws.load(user, user == QLatin1String("admin")); }
    // Sets the item's Ext, then inserts its BlobFile row with InsertFileContent. Since it inserts,
    // it is meant for items with no row yet. commitRetaining makes the row visible to other
    // connections while keeping the transaction open.
    void storeFile(qint64 key, const QByteArray &bytes, const QString &ext)
    {
        temp.exec(QStringLiteral("update Document set Ext='%1' where KindCode=%2").arg(ext).arg(key));
        store::Query insert(temp.db());
        insert.setSql(QString::fromLatin1(store::sql::InsertFileContent));
        insert.bind(QStringLiteral("KindCode"), key);
        insert.bindBlob(QStringLiteral("Filecontent"), bytes);
        insert.execute();
        temp.db().commitRetaining();
    }
    QString path(const QString &name) const { return disk.filePath(name); }
    // Every file and folder below a folder, relative, sorted; folders end with "/".
    static QStringList listing(const QString &folder)
    {
        // Hidden entries count too. The path of each entry past the folder and its slash is kept,
        // and sorting makes the result independent of the order the directory lists.
        QStringList names;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            names << entry.mid(folder.size() + 1) + (QFileInfo(entry).isDir() ? QStringLiteral("/") : QString());
        }
        names.sort();
        return names;
    }
    QString stored(qint64 key, const char *column) { return storedColumn(temp.db(), key, QLatin1String(column)); }
    // "none", or which blob columns the item's row holds ("file", "object+file").
    QString content(qint64 key)
    {
        store::Query query(temp.db());
        query.setSql(QString::fromLatin1(store::sql::SelectFile));
        query.bind(QStringLiteral("KindCode"), key);
        query.open();
        if (!query.next())
            return QStringLiteral("none");
        // A row means a file is held. A non-empty CONTENT adds the saved object; FILECONTENT
        // itself is not inspected.
        const bool object = query.blobSize(QStringLiteral("CONTENT")) > 0;
        return object ? QStringLiteral("object+file") : QStringLiteral("file");
    }
    qint64 keyTitled(const QString &title)
    {
        store::Query query(temp.db());
        query.setSql(QStringLiteral("select KindCode from Document where Title=:T"));
        query.bind(QStringLiteral("T"), title);
        query.open();
        // Returns the first item with that title, or 0 when there is none.
        return query.next() ? store::toInt(query.value(0)) : 0;
    }
};

}

// Export and folder import without a window: file names, faults on the file system, import plans,
// cancel and failure, and a round trip.
class TestExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportFileNames_data();
    void exportFileNames();
    void safeNames_data();
    void safeNames();
    void exportCurrentDocument();
    void exportFaults_data();
    void exportFaults();
    void branchExport();
    void exportStaysInsideTheFolder();
    void importMakesItemsAndContent();
    void importFaults_data();
    void importFaults();
    void importIntoAnEmptyTree();
    void linksAndStrangeNames();
    void namesThatAreNotUtf8();
    void cancelAndFailureKeepWhatIsDone();
    void importWhoseCommitsFailReportsTheFailure();
    void interruptedImportSaysWhatIsStored();
    void importedItemsAreGrantedToTheirUser();
    void roundTrip_data();
    void roundTrip();
};

// A title already ending in its extension, in any case, is kept as it is. Otherwise a dot and the
// extension are appended, and both parts are trimmed first. An empty extension adds a bare dot
// unless the title already holds one. The "tar." row keeps its title unchanged.
void TestExchange::exportFileNames_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("name");
    QTest::newRow("title ending in the extension") << "Contract.pdf" << "pdf" << "Contract.pdf";
    QTest::newRow("in another letter case") << "photo.JPG" << "jpg" << "photo.JPG";
    QTest::newRow("title ending in another extension") << "Contract.pdf" << "doc" << "Contract.pdf.doc";
    QTest::newRow("title and extension") << "Contract" << "pdf" << "Contract.pdf";
    QTest::newRow("dots in a title without its extension") << "会议纪要2024.03.15" << "docx"
                                                           << "会议纪要2024.03.15.docx";
    QTest::newRow("dots and its extension") << "会议纪要2024.03.15.docx" << "docx" << "会议纪要2024.03.15.docx";
    QTest::newRow("as an older workstation stored it") << "archive.tar.gz" << "tar." << "archive.tar.gz";
    QTest::newRow("no extension keeps the dot") << "Report" << "" << "Report.";
    QTest::newRow("a dot and no extension") << "a.b" << "" << "a.b";
    QTest::newRow("both trimmed") << "  合同 " << " doc " << "合同.doc";
    QTest::newRow("a title ending in its extension stays as stored") << " a.b " << "b" << " a.b ";
}

void TestExchange::exportFileNames()
{
    QFETCH(QString, title);
    QFETCH(QString, ext);
    QFETCH(QString, name);
    QCOMPARE(content::exportFileName(title, ext), name);
}

// Slashes, backslashes and control characters become "_", and so does each dot of a leading "..".
// That is why "../../etc/passwd" gives "__" then "_" for the slash, and the second ".." stays. "."
// and an empty name both give "_".
void TestExchange::safeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "合同.pdf" << "合同.pdf";
    QTest::newRow("slash") << "a/b.pdf" << "a_b.pdf";
    QTest::newRow("backslash") << "a\\b" << "a_b";
    QTest::newRow("leading ..") << "../../etc/passwd" << "___.._etc_passwd";
    QTest::newRow("only ..") << ".." << "__";
    QTest::newRow("dot") << "." << "_";
    QTest::newRow("empty") << "" << "_";
    QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f") << "a_b_c_";
    const QString longBase(200, QChar(0x6587)); // 600 bytes in UTF-8
    // Each of these characters is 3 UTF-8 bytes: 83 × 3 + 4 bytes of ".pdf" = 253, while 84 would
    // make 256, over the 255-byte limit.
    QTest::newRow("too long, cut keeping the extension") << longBase + ".pdf" << QString(83, QChar(0x6587)) + ".pdf";
}

void TestExchange::safeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(content::safeFileName(name), safe);
    // Every row must fit a file name of at most 255 bytes once encoded for the file system.
    QVERIFY(QFile::encodeName(safe).size() <= 255);
}

void TestExchange::exportCurrentDocument()
{
    // Item 2 holds no file, which the end of this test uses.
    Fixture f({"1|0|1|0|Contract", "2|0|1|1|empty"});
    f.storeFile(1, QByteArray(200000, 'c'), QStringLiteral("pdf"));
    f.load();
    // The proposed name is built from the selected item's title and extension, as in
    // exportFileNames.
    QCOMPARE(f.exporting.proposedName(), QStringLiteral("Contract.pdf"));
    const QString target = f.path(QStringLiteral("out.pdf"));
    // The target already holds other bytes; export must replace them whole, leaving nothing of the
    // old file.
    writeBytes(target, "old and longer than nothing");
    QVERIFY(f.exporting.exportSelected(target));
    QVERIFY(readBytes(target) == QByteArray(200000, 'c'));
    // A new file's mode under the user's umask, not the temporary file's owner-only one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat written = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &written), 0);
    // The permission bits must be 0666 less the umask, as for any newly created file.
    QCOMPARE(written.st_mode & 0777, 0666 & ~mask);

    // An item with no stored file: export writes nothing and creates no empty file.
    f.ws.select(f.ws.nodeOf(2));
    f.exporting.exportSelected(f.path(QStringLiteral("nothing")));
    QVERIFY(!QFile::exists(f.path(QStringLiteral("nothing"))));
}

// The export's faults, each shown on the file system: nothing is written where it must
// not be, and nothing there before is lost.
void TestExchange::exportFaults_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *fault : {"onto the database", "beside the database", "branch into the database folder",
                              "a full disk keeps the old copy", "a folder in the way", "a link to a file outside",
                              "a link where a folder goes", "proposed names are cleaned", "long names are numbered",
                              "an item with children keeps its file"})
        QTest::newRow(fault) << QString::fromLatin1(fault);
}

void TestExchange::exportFaults()
{
    QFETCH(QString, fault);
    // Item 1 is a parent; item 3 carries the same title as its parent, so the two can collide on
    // export.
    Fixture f({"1|0|1|0|Folder", "2|1|2|0|Contract", "3|1|2|1|Folder"});
    f.storeFile(2, QByteArray(200000, 'c'), QStringLiteral("pdf"));
    f.storeFile(3, QByteArray("child"), QStringLiteral("pdf"));
    f.load();
    // Returns the AppError's text, or an empty string when the work throws nothing.
    auto refused = [](const std::function<void()> &work) {
        try {
            work();
        } catch (const AppError &error) {
            return error.text();
        }
        return QString();
    };
    // A folder outside the export target, used by the link cases to catch writes that escape.
    const QString outside = f.path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(outside));

    // Export onto the open database file, or into the folder holding it, must be refused with a
    // message naming the database. No copy may appear, no item may be lost, and the file's first 4
    // KB must not change.
    if (fault == QLatin1String("onto the database") || fault == QLatin1String("beside the database")) {
        f.ws.select(f.ws.nodeOf(2));
        const QString target = fault.startsWith(QLatin1String("onto")) ? f.temp.path() : f.temp.folder() + QStringLiteral("/copy.pdf");
        const QByteArray before = readBytes(f.temp.path()).left(4096);
        QVERIFY(refused([&] { f.exporting.exportSelected(target); }).contains(QStringLiteral("数据库")));
        QVERIFY(!QFile::exists(f.temp.folder() + QStringLiteral("/copy.pdf")));
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from Document")), QStringLiteral("3"));
        QVERIFY(readBytes(f.temp.path()).left(4096) == before);
    } else if (fault == QLatin1String("branch into the database folder")) {
        const QStringList before = Fixture::listing(f.temp.folder());
        f.ws.select(f.ws.nodeOf(1));
        QVERIFY(refused([&] { f.exporting.exportBranch(f.temp.folder()); }).contains(QStringLiteral("数据库")));
        QCOMPARE(Fixture::listing(f.temp.folder()), before);
    } else if (fault == QLatin1String("a full disk keeps the old copy")) {
        const QString small = f.path(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(small));
        if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                         QStringLiteral("size=512k"), QStringLiteral("tmpfs"), small})
            != 0)
            QSKIP("cannot mount a small tmpfs here");
        // Unmounts at the end of this block, also when a QVERIFY returns early.
        struct Unmount
        {
            QString at;
            ~Unmount() { QProcess::execute(QStringLiteral("umount"), {at}); }
        } unmount{small};
        store::Query larger(f.temp.db());
        larger.setSql(QString::fromLatin1(store::sql::UpdateFileContent));
        larger.bind(QStringLiteral("KindCode"), 2);
        larger.bindBlob(QStringLiteral("Filecontent"), QByteArray(2000000, 'n'));
        larger.execute();
        f.temp.db().commitRetaining();
        writeBytes(small + QStringLiteral("/out.pdf"), QByteArray(100000, 'o'));
        f.ws.select(f.ws.nodeOf(2));
        // The failure must name the target file.
        QVERIFY(refused([&] { f.exporting.exportSelected(small + QStringLiteral("/out.pdf")); }).contains(QStringLiteral("out.pdf")));
        // The 100,000 bytes already there survive, and the listing shows that no partial or
        // temporary file is left beside them.
        QVERIFY(readBytes(small + QStringLiteral("/out.pdf")) == QByteArray(100000, 'o'));
        QCOMPARE(Fixture::listing(small), QStringList{"out.pdf"});
    } else if (fault == QLatin1String("a folder in the way")) {
        const QString taken = f.path(QStringLiteral("taken"));
        QVERIFY(QDir().mkpath(taken));
        f.ws.select(f.ws.nodeOf(2));
        QVERIFY(refused([&] { f.exporting.exportSelected(taken); }).contains(QDir::toNativeSeparators(taken)));
        QVERIFY(QFileInfo(taken).isDir());
    } else if (fault == QLatin1String("a link to a file outside")) {
        const QString target = f.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/Folder")));
        writeBytes(outside + QStringLiteral("/precious.pdf"), "precious");
        QVERIFY(QFile::link(outside + QStringLiteral("/precious.pdf"), target + QStringLiteral("/Folder/Contract.pdf")));
        f.ws.select(f.ws.nodeOf(1));
        CHECK_NO_THROW(f.exporting.exportBranch(target));
        QVERIFY(readBytes(outside + QStringLiteral("/precious.pdf")) == "precious");
        QVERIFY(!QFileInfo(target + QStringLiteral("/Folder/Contract.pdf")).isSymLink());
        QVERIFY(readBytes(target + QStringLiteral("/Folder/Contract.pdf")) == QByteArray(200000, 'c'));
    } else if (fault == QLatin1String("a link where a folder goes")) {
        const QString target = f.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(outside, target + QStringLiteral("/Folder")));
        f.ws.select(f.ws.nodeOf(1));
        QVERIFY(refused([&] { f.exporting.exportBranch(target); }).contains(QStringLiteral("链接")));
        QCOMPARE(Fixture::listing(outside), QStringList{});
    } else if (fault == QLatin1String("proposed names are cleaned")) {
        f.temp.exec(QStringLiteral("update Document set Title='2024/05 会议纪要', Ext='txt' where KindCode=2"));
        f.temp.exec(QStringLiteral("update Document set Title='../../逃逸' where KindCode=3"));
        f.load();
        f.ws.select(f.ws.nodeOf(2));
        QCOMPARE(f.exporting.proposedName(), QStringLiteral("2024_05 会议纪要.txt"));
        f.ws.select(f.ws.nodeOf(3));
        QVERIFY(!f.exporting.proposedName().contains(QLatin1Char('/')));
        QVERIFY(!f.exporting.proposedName().startsWith(QLatin1String("..")));
    } else if (fault == QLatin1String("long names are numbered")) {
        // Another program's wider column: names longer than a file name may be.
        f.temp.exec(QStringLiteral("alter table Document alter Title type varchar(400)"));
        const QString longTitle = QString(190, QChar(0x540D));
        // Three items share one 190-character title. At 570 bytes in UTF-8 each is cut to the same
        // file name, and the later two are numbered.
        for (int key : {4, 5, 6}) {
            f.temp.exec(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                                       "values (%1, '1', 2, %1, '%2', 0)").arg(key).arg(longTitle));
            f.storeFile(key, QByteArray::number(key), QStringLiteral("txt"));
        }
        f.load();
        f.ws.select(f.ws.nodeOf(1));
        const QString target = f.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(target));
        CHECK_NO_THROW(f.exporting.exportBranch(target));
        const QStringList names = QDir(target + QStringLiteral("/Folder")).entryList(QDir::Files);
        // Five files: Contract.pdf, item 3's Folder.pdf, and the three long names.
        QCOMPARE(names.size(), 5);
        QCOMPARE(names.filter(QStringLiteral(" (2).txt")).size(), 1);
        QCOMPARE(names.filter(QStringLiteral(" (3).txt")).size(), 1);
    } else if (fault == QLatin1String("an item with children keeps its file")) {
        f.storeFile(1, QByteArray("the folder's own"), QStringLiteral("pdf"));
        f.load();
        f.ws.select(f.ws.nodeOf(1));
        const QString target = f.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(target));
        CHECK_NO_THROW(f.exporting.exportBranch(target));
        QCOMPARE(Fixture::listing(target), (QStringList{"Folder/", "Folder/Contract.pdf", "Folder/Folder (2).pdf",
                                                        "Folder/Folder.pdf"}));
        QVERIFY(readBytes(target + QStringLiteral("/Folder/Folder.pdf")) == "child");
        QVERIFY(readBytes(target + QStringLiteral("/Folder/Folder (2).pdf")) == "the folder's own");
    }
}

// Folders for items with children (their own files inside them), files for the others
// that hold one; existing folders reused, existing files replaced; names met twice
// in one export numbered, the later visited (earlier sibling) second.
void TestExchange::branchExport()
{
    // Items 3 (B) and 8 hold no file and have no children, so they leave nothing. Sub gets a
    // folder because item 5 is its child. The two Twin items share one title.
    Fixture f({"1|0|1|0|Root", "2|1|2|0|A.pdf", "3|1|2|1|B", "4|1|2|2|Sub", "5|4|3|0|C", "6|1|2|3|Twin",
               "7|1|2|4|Twin", "8|1|2|5|nothing stored"});
    f.storeFile(1, "root's own", QStringLiteral("pdf"));
    f.storeFile(2, "a", QStringLiteral("pdf"));
    f.storeFile(5, "c", QStringLiteral("txt"));
    f.storeFile(6, "first twin", QStringLiteral("doc"));
    f.storeFile(7, "second twin", QStringLiteral("doc"));
    f.load();
    // A folder already at Root/Sub is reused, and the two files written here beforehand must be
    // replaced.
    QDir().mkpath(f.path(QStringLiteral("out/Root/Sub")));
    writeBytes(f.path(QStringLiteral("out/Root/A.pdf")), "before the export");
    writeBytes(f.path(QStringLiteral("out/Root/Twin.doc")), "before the export");

    // Returns the number of files written: Root.pdf, A.pdf, C.txt, Twin.doc and Twin (2).doc.
    QCOMPARE(f.exporting.exportBranch(f.path(QStringLiteral("out"))), 5);
    QCOMPARE(Fixture::listing(f.path(QStringLiteral("out"))),
             (QStringList{"Root/", "Root/A.pdf", "Root/Root.pdf", "Root/Sub/", "Root/Sub/C.txt", "Root/Twin (2).doc",
                          "Root/Twin.doc"}));
    QVERIFY(readBytes(f.path(QStringLiteral("out/Root/Root.pdf"))) == "root's own");
    QVERIFY(readBytes(f.path(QStringLiteral("out/Root/A.pdf"))) == "a");
    // Item 7 is the later sibling but is visited first, so it takes the plain name and item 6 gets
    // " (2)".
    QVERIFY(readBytes(f.path(QStringLiteral("out/Root/Twin.doc"))) == "second twin");
    QVERIFY(readBytes(f.path(QStringLiteral("out/Root/Twin (2).doc"))) == "first twin");
    // Children go last to first: the last one visited is the first child.
    QCOMPARE(f.ws.selected(), f.ws.nodeOf(2));
    QCOMPARE(f.ws.currentKey(), 2);
}

// No title makes an export write outside the chosen folder.
void TestExchange::exportStaysInsideTheFolder()
{
    // Every title tries to leave the folder through "..", a leading "/" or a backslash. Item 1
    // holds no file but becomes a folder because it has children.
    Fixture f({"1|0|1|0|../escape", "2|1|2|0|../../outside.txt", "3|1|2|1|/etc/huijian-test", "4|1|2|2|..",
               "5|1|2|3|sub\\dir.pdf"});
    for (qint64 key : {2, 3, 4, 5})
        f.storeFile(key, "x", QStringLiteral("txt"));
    f.load();
    QDir().mkpath(f.path(QStringLiteral("out")));
    f.exporting.exportBranch(f.path(QStringLiteral("out")));
    // The whole temporary disk is listed, so any file written outside out/ would show up. ".."
    // alone becomes "__", and "sub\\dir.pdf" with extension txt becomes "sub_dir.pdf.txt".
    QCOMPARE(Fixture::listing(f.disk.path()),
             (QStringList{"out/", "out/___escape/", "out/___escape/__.txt", "out/___escape/___.._outside.txt",
                          "out/___escape/_etc_huijian-test.txt", "out/___escape/sub_dir.pdf.txt"}));
}

void TestExchange::importMakesItemsAndContent()
{
    Fixture f({"1|0|1|0|P"});
    f.load();
    const QString top = f.path(QStringLiteral("资料"));
    QDir().mkpath(top + QStringLiteral("/old.files"));
    QDir().mkpath(top + QStringLiteral("/empty"));
    // Hidden entries, .git here and .profile below, must be left out of the plan.
    QDir().mkpath(top + QStringLiteral("/.git"));
    fixtures::writeImage(top + QStringLiteral("/photo.JPG"), Qt::red);
    fixtures::writePdf(top + QStringLiteral("/manual.pdf"), QStringLiteral("manual"));
    writeBytes(top + QStringLiteral("/README"), "read me");
    writeBytes(top + QStringLiteral("/a.b.docx"), "docx bytes");
    writeBytes(top + QStringLiteral("/.profile"), "hidden");
    writeBytes(top + QStringLiteral("/old.files/inner.txt"), "inner");

    // Eight entries: the top folder, old.files, empty, inner.txt and the four visible files.
    const content::FolderImport::Plan plan = f.import.plan({top});
    QCOMPARE(plan.entries.size(), size_t(8));
    QVERIFY(plan.unstorable.isEmpty());
    f.import.run(plan, f.ws.nodeOf(1), false, {});
    QCOMPARE(f.ws.viewerRefresh(), true);

    const qint64 folder = f.keyTitled(QStringLiteral("资料"));
    // The top folder goes under the target item, one layer below it.
    QCOMPARE(f.stored(folder, "PARENTCODE") + "/" + f.stored(folder, "LAYER"), QStringLiteral("1/2"));
    // Pictures store only the file. Other files with an extension also get a saved object. A file
    // with no dot (README) and every folder get no BlobFile row at all.
    const struct { const char *title; const char *ext; const char *content; } expected[] = {
        {"photo.JPG", "JPG", "file"}, {"manual.pdf", "pdf", "object+file"}, {"README", "", "none"},
        {"a.b.docx", "docx", "object+file"}, {"old.files", "", "none"}, {"empty", "", "none"},
        {"inner.txt", "txt", "object+file"}};
    for (const auto &e : expected) {
        const qint64 key = f.keyTitled(QString::fromUtf8(e.title));
        QVERIFY2(key > 0, e.title);
        QCOMPARE(f.stored(key, "EXT"), QString::fromUtf8(e.ext));
        QCOMPARE(f.content(key), QString::fromUtf8(e.content));
    }
    // P is layer 1, so inner.txt sits at layer 4 below 资料 and old.files.
    QCOMPARE(f.stored(f.keyTitled(QStringLiteral("inner.txt")), "LAYER"), QStringLiteral("4"));
    QCOMPARE(f.keyTitled(QStringLiteral(".profile")), 0);
    QCOMPARE(f.keyTitled(QStringLiteral(".git")), 0);
    // The selection is on the last item made.
    QCOMPARE(f.ws.selected(), f.ws.nodeOf(f.ws.currentKey()));
    // P plus the eight imported entries.
    QCOMPARE(f.ws.index().size(), 9);
}

// The import's faults, each shown in the database and the tree.
void TestExchange::importFaults_data()
{
    QTest::addColumn<QString>("fault");
    for (const char *fault : {"the database in use is skipped", "a growing file is read to its planned size",
                              "an unreadable folder says so", "a blank name leaves no row",
                              "a name ending in a dot stores its content", "sorted as a file manager sorts",
                              "onto an item deleted elsewhere"})
        QTest::newRow(fault) << QString::fromLatin1(fault);
}

void TestExchange::importFaults()
{
    QFETCH(QString, fault);
    Fixture f({"1|0|1|0|P"});
    f.load();
    const QString top = f.path(QStringLiteral("top"));
    QVERIFY(QDir().mkpath(top));
    // Plans and runs one import under item 1, returning the AppError text or an empty string.
    auto importInto = [&](const QString &source) {
        try {
            f.import.run(f.import.plan({source}), f.ws.nodeOf(1), false, {});
        } catch (const AppError &error) {
            return error.text();
        }
        return QString();
    };
    // Reads the stored file's length in bytes, as text.
    auto fileSize = [&](qint64 key) {
        return storedValue(f.temp.db(), QStringLiteral("select octet_length(FileContent) from BlobFile where KindCode=%1").arg(key));
    };

    // Importing the folder that holds the open database must skip the database file and its .delta
    // companion, yet still take the other files there.
    if (fault == QLatin1String("the database in use is skipped")) {
        writeBytes(f.temp.folder() + QStringLiteral("/other.txt"), "other");
        writeBytes(f.temp.path() + QStringLiteral(".delta"), "delta");
        QCOMPARE(importInto(f.temp.folder()), QString());
        const QString database = QFileInfo(f.temp.path()).fileName();
        QCOMPARE(f.keyTitled(database), 0);
        QCOMPARE(f.keyTitled(database + QStringLiteral(".delta")), 0);
        QVERIFY(f.keyTitled(QStringLiteral("other.txt")) > 0);
    } else if (fault == QLatin1String("a growing file is read to its planned size")) {
        writeBytes(top + QStringLiteral("/growing.txt"), QByteArray(1000, 'g'));
        writeBytes(top + QStringLiteral("/growing.jpg"), QByteArray(1000, 'j'));
        const content::FolderImport::Plan plan = f.import.plan({top});
        for (const char *name : {"/growing.txt", "/growing.jpg"}) {
            QFile more(top + QLatin1String(name));
            QVERIFY(more.open(QIODevice::Append));
            more.write(QByteArray(5000, 'x'));
        }
        f.import.run(plan, f.ws.nodeOf(1), false, {});
        QCOMPARE(fileSize(f.keyTitled(QStringLiteral("growing.txt"))), QStringLiteral("1000"));
        QCOMPARE(fileSize(f.keyTitled(QStringLiteral("growing.jpg"))), QStringLiteral("1000"));
    } else if (fault == QLatin1String("an unreadable folder says so")) {
        QVERIFY(QDir().mkpath(top + QStringLiteral("/closed")));
        writeBytes(top + QStringLiteral("/closed/inside.txt"), "inside");
        writeBytes(top + QStringLiteral("/open.txt"), "open");
        const content::FolderImport::Plan plan = f.import.plan({top});
        // Closed to the user after the plan; root reads every folder, so for root it is
        // taken away instead: either way it cannot be read when its turn comes.
        QFile::setPermissions(top + QStringLiteral("/closed"), QFileDevice::Permissions());
        if (::geteuid() == 0)
            QVERIFY(QDir().rename(top + QStringLiteral("/closed"), f.path(QStringLiteral("away"))));
        QString refusal;
        try {
            f.import.run(plan, f.ws.nodeOf(1), false, {});
        } catch (const AppError &error) {
            refusal = error.text();
        }
        // Permissions come back so the temporary folder can be removed.
        QFile::setPermissions(top + QStringLiteral("/closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                    | QFileDevice::ExeOwner);
        // The error names the folder and says it cannot be read. No item is made for it, but the
        // items before it stay.
        QVERIFY2(refusal.contains(QStringLiteral("closed")) && refusal.contains(QStringLiteral("无法读取文件夹")),
                 qPrintable(refusal));
        QCOMPARE(f.keyTitled(QStringLiteral("closed")), 0);
        QVERIFY(f.keyTitled(QStringLiteral("top")) > 0);
    } else if (fault == QLatin1String("a blank name leaves no row")) {
        const QString blank = f.path(QStringLiteral("   "));
        QVERIFY(QDir().mkpath(blank));
        QVERIFY(importInto(blank).endsWith(QStringLiteral("标题不能为空！")));
        QVERIFY(!f.ws.items().hasPendingUpdates());
        QCOMPARE(f.ws.items().state(), store::CachedDataSet::State::Browse);
        QCOMPARE(f.ws.items().rowCount(), 1);
        QCOMPARE(treeShape(f.ws.tree().root()), QStringLiteral("P"));
    } else if (fault == QLatin1String("a name ending in a dot stores its content")) {
        writeBytes(top + QStringLiteral("/notes."), "notes");
        QCOMPARE(importInto(top), QString());
        const qint64 key = f.keyTitled(QStringLiteral("notes."));
        QCOMPARE(f.stored(key, "EXT"), QString());
        QCOMPARE(f.content(key), QStringLiteral("object+file"));
    } else if (fault == QLatin1String("sorted as a file manager sorts")) {
        for (const char *name : {"img30.jpg", "img5.jpg", "img100.jpg", "a.txt", "img24.jpg"})
            writeBytes(top + QLatin1Char('/') + QLatin1String(name), "x");
        QVERIFY(QDir().mkpath(top + QStringLiteral("/B")));
        QCOMPARE(importInto(top), QString());
        QCOMPARE(treeShape(f.ws.tree().root()), QStringLiteral("P(top(a.txt,B,img5.jpg,img24.jpg,img30.jpg,img100.jpg))"));
    } else if (fault == QLatin1String("onto an item deleted elsewhere")) {
        writeBytes(top + QStringLiteral("/a.txt"), "a");
        changeElsewhere(f.temp.path(), QStringLiteral("delete from Document where KindCode=1"));
        QCOMPARE(importInto(top), QStringLiteral("该项目已被其他用户删除"));
        QVERIFY(!f.ws.nodeOf(1));
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from Document")), QStringLiteral("0"));
    }
}

void TestExchange::importIntoAnEmptyTree()
{
    Fixture f;
    f.load();
    const QString top = f.path(QStringLiteral("box"));
    QDir().mkpath(top);
    // The selection of an empty tree is the target here.
    f.import.run(f.import.plan({top}), f.ws.selected(), false, {});
    QCOMPARE(treeShape(f.ws.tree().root()), QStringLiteral("box"));
    // The first new item gets key 101, the generator having been set to 100, and sits at the top
    // with parent 0, layer 1 and sort 0.
    QCOMPARE(f.stored(101, "PARENTCODE") + "/" + f.stored(101, "LAYER") + "/" + f.stored(101, "SORTID"),
             QStringLiteral("0/1/0"));
}

// A link back to a parent folder is not followed; a link to a file is that file. Names
// the database cannot hold are listed before anything is imported, and imported with
// those characters replaced.
void TestExchange::linksAndStrangeNames()
{
    Fixture f;
    f.load();
    const QString top = f.path(QStringLiteral("top"));
    QDir().mkpath(top + QStringLiteral("/sub"));
    writeBytes(top + QStringLiteral("/sub/real.txt"), "real");
    QVERIFY(QFile::link(top, top + QStringLiteral("/sub/loop")));
    QVERIFY(QFile::link(top + QStringLiteral("/sub/real.txt"), top + QStringLiteral("/linked.txt")));
    // Neither "Ä" nor the emoji exists in GB 2312.
    writeBytes(top + QStringLiteral("/Äpfel 😀.txt"), "apples");

    const content::FolderImport::Plan plan = f.import.plan({top});
    // The plan lists names the database cannot hold before anything runs.
    QCOMPARE(plan.unstorable, QStringList{top + QStringLiteral("/Äpfel 😀.txt")});
    // Five entries: top, sub, real.txt, linked.txt and the Äpfel file; the loop link is not one.
    QCOMPARE(plan.entries.size(), size_t(5));
    f.import.run(plan, nullptr, true, {});
    // Each character the database cannot hold becomes a single "_", the emoji included.
    QVERIFY(f.keyTitled(QStringLiteral("_pfel _.txt")) > 0);
    const qint64 linked = f.keyTitled(QStringLiteral("linked.txt"));
    // A link to a file is imported with that file's contents.
    QCOMPARE(f.content(linked), QStringLiteral("object+file"));
    QCOMPARE(f.keyTitled(QStringLiteral("loop")), 0);
}

// Cancel stops after the entry at hand; a failure removes the entry it happened in and
// names its file; what was done before stays committed and in the tree.
// Names from older Windows archives are GBK bytes, not UTF-8: they are imported under
// their GBK reading, and a name that is neither comes under a readable replacement that
// the plan lists. None is skipped.
void TestExchange::namesThatAreNotUtf8()
{
    Fixture f({"1|0|1|0|P"});
    f.load();
    const QString top = f.path(QStringLiteral("archive"));
    QDir().mkpath(top);
    // The top folder's path as file system bytes, so names in other encodings can be added to it
    // unchanged.
    const QByteArray raw = QFile::encodeName(top) + '/';
    auto gbk = [](const QString &name) { return store::gb2312::encode(name); };
    // Made with mkdir on raw GBK bytes, bypassing Qt's name encoding; an existing folder is
    // accepted.
    QCOMPARE(::mkdir((raw + gbk(QStringLiteral("资料"))).constData(), 0700) == 0 || errno == EEXIST, true);
    auto writeRaw = [](const QByteArray &path, const QByteArray &bytes) {
        FILE *file = std::fopen(path.constData(), "wb");
        QVERIFY(file);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
        std::fclose(file);
    };
    writeRaw(raw + gbk(QStringLiteral("会议纪要.txt")), "minutes");
    // These two bytes are valid neither as UTF-8 nor as GBK here, so this name needs a
    // replacement.
    writeRaw(raw + "bad\xff\xfe.txt", "stray bytes");
    writeRaw(raw + gbk(QStringLiteral("资料")) + '/' + "inner.txt", "inner");
    writeBytes(top + QStringLiteral("/正常.txt"), "utf8");
    // What the temporary folder cannot list it cannot remove either.
    const auto removeRaw = qScopeGuard([raw, gbk] {
        ::unlink((raw + gbk(QStringLiteral("会议纪要.txt"))).constData());
        ::unlink((raw + "bad\xff\xfe.txt").constData());
        ::unlink((raw + gbk(QStringLiteral("资料")) + "/inner.txt").constData());
        ::rmdir((raw + gbk(QStringLiteral("资料"))).constData());
    });

    const content::FolderImport::Plan plan = f.import.plan({top});
    QStringList names;
    for (const auto &entry : plan.entries)
        names << entry.name;
    names.sort();
    // The GBK names come back under their Chinese reading, and the stray bytes become "bad__.txt",
    // one "_" each.
    QCOMPARE(names, (QStringList{QStringLiteral("archive"), QStringLiteral("bad__.txt"), QStringLiteral("inner.txt"),
                                 QStringLiteral("会议纪要.txt"), QStringLiteral("正常.txt"), QStringLiteral("资料")}));
    // Only the name that could not be read is listed as renamed; names read as GBK are not.
    QCOMPARE(plan.renamed.size(), 1);
    QVERIFY2(plan.renamed.first().contains(QStringLiteral("bad__.txt")), qPrintable(plan.renamed.first()));

    f.import.run(plan, f.ws.nodeOf(1), false, {});
    for (const auto &[title, bytes] : {std::pair{QStringLiteral("会议纪要.txt"), QByteArray("minutes")},
                                       std::pair{QStringLiteral("bad__.txt"), QByteArray("stray bytes")},
                                       std::pair{QStringLiteral("inner.txt"), QByteArray("inner")}}) {
        const qint64 key = f.keyTitled(title);
        QVERIFY2(key > 0, qPrintable(title));
        // Each file's stored length must equal the bytes written to it.
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select octet_length(FileContent) from BlobFile where KindCode=%1")
                                              .arg(key)),
                 QString::number(bytes.size()));
    }
    // inner.txt must hang under the item for 资料, so the GBK folder was read as that folder.
    QCOMPARE(f.stored(f.keyTitled(QStringLiteral("inner.txt")), "PARENTCODE"),
             QString::number(f.keyTitled(QStringLiteral("资料"))));
}

// Cancel stops after the entry at hand, and a failure removes the entry it happened in and names
// its file. Whatever was done before stays committed and in the tree.
void TestExchange::cancelAndFailureKeepWhatIsDone()
{
    Fixture f;
    f.load();
    const QString top = f.path(QStringLiteral("top"));
    QDir().mkpath(top);
    // Six files plus the top folder make seven entries.
    for (int i = 0; i < 6; ++i)
        writeBytes(top + QStringLiteral("/f%1.txt").arg(i), QByteArray(1000, char('0' + i)));
    const content::FolderImport::Plan plan = f.import.plan({top});
    int reported = 0;
    f.import.run(plan, nullptr, false, [&reported](int done, int total, const QString &) {
        ++reported;
        // Returning false on the report of 3 done out of 7 cancels the run, and no further report
        // follows.
        return !(done == 3 && total == 7);
    });
    QCOMPARE(reported, 4);
    // The top folder and two files made it into the workspace before the cancel.
    QCOMPARE(f.ws.index().size(), 3);
    QCOMPARE(f.ws.tree().root()->child(0)->childCount(), 2);
    QVERIFY(f.ws.viewerRefresh());
    // Committed, though entries are committed in groups: another connection sees them all.
    auto committedItems = [&f] {
        store::Database other;
        other.open(f.temp.path());
        return storedValue(other, QStringLiteral("select count(*) from Document"));
    };
    QCOMPARE(committedItems(), QStringLiteral("3"));

    const content::FolderImport::Plan again = f.import.plan({top});
    // The plan is made first, then the fourth entry's file is deleted, so the run meets it
    // missing.
    QFile::remove(again.entries[3].path);
    try {
        f.import.run(again, nullptr, false, {});
        QFAIL("a missing file was imported");
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(again.entries[3].path), qPrintable(error.text()));
    }
    QVERIFY(f.ws.viewerRefresh());
    // Three earlier items plus the new top folder and its two files before the failure. The failed
    // entry and every entry after it are not imported.
    QCOMPARE(committedItems(), QStringLiteral("6"));
    QCOMPARE(f.ws.index().size(), 3 + 3);
    QCOMPARE(f.keyTitled(again.entries[3].name), 0);
    QCOMPARE(f.ws.tree().root()->child(1)->childCount(), 2);
    QCOMPARE(f.ws.items().state(), store::CachedDataSet::State::Browse);
}

// The connection fails under an import (a server restarted): its group's commit fails,
// and so do the commit and the viewer's look that close the run. The first failure reaches
// the caller; none of the others ends the program.
void TestExchange::importWhoseCommitsFailReportsTheFailure()
{
    // Every commit is refused from the start of the run.
    Fixture f;
    f.load();
    const QString top = f.path(QStringLiteral("top"));
    QDir().mkpath(top);
    for (int i = 0; i < 3; ++i)
        writeBytes(top + QStringLiteral("/f%1.txt").arg(i), QByteArray(1000, char('0' + i)));
    RefusedCommits refused(f.temp);
    auto refuse = [&refused](int step) { refused.move(step); };
    refuse(1);
    QString failure;
    try {
        f.import.run(f.import.plan({top}), nullptr, false, {});
    } catch (const AppError &error) {
        failure = error.text();
    }
    // The sequence is moved back before the rollback, since a rollback does not undo the sequence
    // step.
    refuse(-1);
    QVERIFY2(failure.contains(QStringLiteral("commit refused")), qPrintable(failure));
    // The run still asks the viewer to refresh, though it failed.
    QVERIFY(f.ws.viewerRefresh());
    f.temp.db().rollbackRetaining();
}

// Commits refused once a first group is stored (a server gone, a disk full): the user is
// told how many entries are stored and where the run stopped, and the record holds the
// stored group's row, written in its own step.
void TestExchange::interruptedImportSaysWhatIsStored()
{
    Fixture f;
    f.load();
    const QString top = f.path(QStringLiteral("top"));
    QDir().mkpath(top);
    // Large enough to end a group by itself.
    writeBytes(top + QStringLiteral("/a-large.txt"), QByteArray(17 * 1024 * 1024, 'a'));
    writeBytes(top + QStringLiteral("/b.txt"), "b");
    writeBytes(top + QStringLiteral("/c.txt"), "c");
    RefusedCommits refused(f.temp);
    auto refuse = [&refused](int step) { refused.move(step); };
    // The plan is made before commits start failing.
    const content::FolderImport::Plan plan = f.import.plan({top});
    QString failure;
    try {
        f.import.run(plan, nullptr, false, [&](int done, int, const QString &) {
            // The first group (the folder and the large file) is in: the server goes.
            if (done == 2)
                refuse(1);
            return true;
        });
    } catch (const AppError &error) {
        failure = error.text();
    }
    f.temp.db().rollbackRetaining();
    refuse(-1);
    // The message says two of four entries are stored; the top folder and the large file made the
    // first group.
    QVERIFY2(failure.startsWith(QStringLiteral("导入没有完成：已保存 2 项（共 4 项）")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("commit refused")), qPrintable(failure));
    store::Database other;
    other.open(f.temp.path());
    // Another connection sees the two stored items.
    QCOMPARE(storedValue(other, QStringLiteral("select count(*) from Document")), QStringLiteral("2"));
    // A single import record holds the top folder's path and the stored range 1-2 of 4, written
    // although later commits were refused.
    QCOMPARE(storedValue(other, QStringLiteral("select list(DETAIL, '|') from ACTION_RECORD where ACT='import'")),
             QStringLiteral("%1，第 1-2 项（共 4 项）").arg(QDir::toNativeSeparators(top)));
}

void TestExchange::importedItemsAreGrantedToTheirUser()
{
    // Bob sees P and its second child; the others keep their places around the import.
    Fixture f({"1|0|1|0|P", "2|1|2|0|H0", "3|1|2|1|Seen", "4|1|2|2|H2"});
    // Grants Bob items 1 and 3, P and its second child.
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    f.temp.exec(QStringLiteral("insert into Roles values ('bob', 1, 1)"));
    f.temp.exec(QStringLiteral("insert into Roles values ('bob', 3, 1)"));
    f.load(QStringLiteral("bob"));
    const QString top = f.path(QStringLiteral("top"));
    QDir().mkpath(top);
    writeBytes(top + QStringLiteral("/a.txt"), "a");
    f.import.run(f.import.plan({top}), f.ws.nodeOf(1), false, {});
    tree::Workspace next(f.temp.db());
    next.load(QStringLiteral("bob"), false);
    // Bob, loading afresh, sees the imported folder and its file, so the import granted them to
    // him.
    QCOMPARE(treeShape(next.tree().root()), QStringLiteral("P(Seen,top(a.txt))"));
    tree::Workspace all(f.temp.db());
    all.load(QStringLiteral("admin"), true);
    // The admin view shows the import placed after the existing children.
    QCOMPARE(treeShape(all.tree().root()), QStringLiteral("P(H0,Seen,H2,top(a.txt))"));
}

// A folder tree imported and exported again comes back byte for byte.
// Byte for byte through import and export, also in databases of smaller pages than the
// program makes (older ones), where a stored file spans more pages and pointer pages.
void TestExchange::roundTrip_data()
{
    // 0 means the program's own page size, expected below to be 16384.
    QTest::addColumn<int>("pageSize");
    QTest::newRow("the program's pages") << 0;
    QTest::newRow("8 KB pages") << 8192;
    QTest::newRow("4 KB pages") << 4096;
}

void TestExchange::roundTrip()
{
    QFETCH(int, pageSize);
    Fixture f({}, pageSize);
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select mon$page_size from mon$database")),
             QString::number(pageSize ? pageSize : 16384));
    f.load();
    const QString top = f.path(QStringLiteral("原件"));
    QDir().mkpath(top + QStringLiteral("/二级/三级"));
    fixtures::writeImage(top + QStringLiteral("/photo.jpg"), Qt::blue);
    fixtures::writePdf(top + QStringLiteral("/二级/report.pdf"), QStringLiteral("report"));
    writeBytes(top + QStringLiteral("/二级/三级/notes.txt"), store::gb2312::encode(QStringLiteral("会议纪要")));
    // Three megabytes of a varying pattern, so a stored file spans many pages and no single
    // repeated byte hides a misplaced page.
    QByteArray big(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    writeBytes(top + QStringLiteral("/二级/data.bin"), big);

    // Imported at the top level, where the top folder is the first item made and gets key 101.
    f.import.run(f.import.plan({top}), nullptr, false, {});
    f.ws.select(f.ws.nodeOf(101));
    QDir().mkpath(f.path(QStringLiteral("copy")));
    f.exporting.exportBranch(f.path(QStringLiteral("copy")));
    const QStringList original = Fixture::listing(top);
    // The copy must hold the same folders and files, under the same names, as the original.
    QCOMPARE(Fixture::listing(f.path(QStringLiteral("copy/原件"))), original);
    for (const QString &name : original) {
        if (!name.endsWith(QLatin1Char('/')))
            QVERIFY2(readBytes(top + QLatin1Char('/') + name) == readBytes(f.path(QStringLiteral("copy/原件/")) + name),
                     qPrintable(name));
    }
}

HUIJIAN_TEST_MAIN(TestExchange)
#include "tst_exchange.moc"
