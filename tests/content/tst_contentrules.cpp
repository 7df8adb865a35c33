// The rules of content without a window: file kinds and extensions, the saved-object
// header, and what storing writes into an item's row.

#include "content/attaching.h"
#include "content/containerstream.h"
#include "content/filekind.h"
#include "content/filestore.h"
#include "content/imagepages.h"
#include "content/viewfolder.h"
#include "fixturefiles.h"
#include "store/apperror.h"
#include "store/query.h"
#include "store/statements.h"
#include "tempdatabase.h"
#include "testmain.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

using content::FileKind;

namespace {

struct StoredRow
{
    bool exists = false;
    QByteArray content;
    QByteArray fileContent;
    bool contentNull = true;
    bool fileContentNull = true;
};

StoredRow storedRow(store::Database &db, qint64 key)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::SelectFile));
    query.bind(QStringLiteral("KindCode"), key);
    query.open();
    StoredRow row;
    if (!query.next())
        return row;
    row.exists = true;
    row.contentNull = query.isNull(QStringLiteral("CONTENT"));
    row.fileContentNull = query.isNull(QStringLiteral("FILECONTENT"));
    row.content = query.asBlob(QStringLiteral("CONTENT"));
    row.fileContent = query.asBlob(QStringLiteral("FILECONTENT"));
    return row;
}

}

class TestContentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsOfFiles_data();
    void kindsOfFiles();
    void fieldsAreCutToTheirColumns();
    void viewFileCarriesTheExtension();
    void containerHeader();
    void storing_data();
    void storing();
    void unreadableFileWritesNothing();
    void pageTurningLimits();
};

void TestContentRules::kindsOfFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("pages");

    const int image = int(FileKind::Image);
    const int pdf = int(FileKind::Pdf);
    const int other = int(FileKind::Other);
    QTest::newRow("photo.JPG") << "photo.JPG" << "JPG" << image << false;
    QTest::newRow("photo.jpeg") << "photo.jpeg" << "jpeg" << image << false;
    QTest::newRow("scan.tif pages") << "scan.tif" << "tif" << image << true;
    QTest::newRow("scan.tiff is other") << "scan.tiff" << "tiff" << other << false;
    QTest::newRow("plan.final.docx") << "plan.final.docx" << "fina" << other << false;
    QTest::newRow("archive.tar.gz keeps the dot") << "archive.tar.gz" << "tar." << other << false;
    QTest::newRow("README has none") << "README" << "" << other << false;
    QTest::newRow("report.Pdf") << "report.Pdf" << "Pdf" << pdf << false;
    QTest::newRow("icon.gif") << "icon.gif" << "gif" << image << false;
    QTest::newRow("old.bmp") << "old.bmp" << "bmp" << image << false;
    QTest::newRow("blank after the extension") << "photo.jpg " << "jpg " << other << false;
    QTest::newRow("trailing dot") << "name." << "" << other << false;
    QTest::newRow("full-width letters are not upper-cased") << "图片.ｊｐｇ" << "ｊｐｇ" << other << false;
}

void TestContentRules::kindsOfFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QString, ext);
    QFETCH(int, kind);
    QFETCH(bool, pages);
    QCOMPARE(content::extensionOf(fileName), ext);
    QCOMPARE(int(content::fileKind(ext)), kind);
    QCOMPARE(content::turnsPages(ext), pages);
}

void TestContentRules::fieldsAreCutToTheirColumns()
{
    const QString folder = QStringLiteral("/tmp/") + QString(40, QChar(0x6587)); // 文 × 40: 80 bytes
    const auto fields = content::fieldsFromPath(folder + QStringLiteral("/报告.final.docx"));
    QCOMPARE(fields.fileName, QStringLiteral("/tmp/") + QString(37, QChar(0x6587)));
    QCOMPARE(fields.title, QStringLiteral("报告.final.docx"));
    QCOMPARE(fields.ext, QStringLiteral("fina"));

    const auto longName = content::fieldsFromPath(QStringLiteral("/d/") + QString(50, QChar(0x540D)) + QStringLiteral(".txt"));
    QCOMPARE(longName.title, QString(40, QChar(0x540D)));
    QCOMPARE(content::cutToBytes(QStringLiteral("a中b"), 2), QStringLiteral("a"));
}

void TestContentRules::viewFileCarriesTheExtension()
{
    content::ViewFolder folder;
    QCOMPARE(QFileInfo(folder.viewFile(QStringLiteral("jpg"))).fileName(), QStringLiteral("Temp.jpg"));
    QCOMPARE(QFileInfo(folder.viewFile(QStringLiteral(" JPG\t"))).fileName(), QStringLiteral("Temp.JPG"));
    QCOMPARE(QFileInfo(folder.viewFile(QStringLiteral("a/b"))).path(), folder.path());
}

void TestContentRules::containerHeader()
{
    const QByteArray head = content::containerHeader(0x01020304);
    QCOMPARE(head, QByteArray("BDOC\x01\x00\x00\x00\x04\x03\x02\x01", 12));
    QBuffer good;
    good.setData(head + "storage");
    good.open(QIODevice::ReadOnly);
    const auto header = content::readContainerHeader(good);
    QCOMPARE(header.aspect, 1u);
    QCOMPARE(header.storageSize, 0x01020304u);

    for (const QByteArray &bad : {QByteArray("XDOC\x01\x00\x00\x00\x00\x00\x00\x00", 12), QByteArray("BDO"), QByteArray()}) {
        QBuffer buffer;
        buffer.setData(bad);
        buffer.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(AppError, content::readContainerHeader(buffer));
    }

    // Put together from a header and a stretch of a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("storage"));
    fixtures::writeBytes(path, "xxABCDEFyy");
    content::ChainDevice chain(content::containerHeader(6), path, 2, 6);
    QVERIFY(chain.open(QIODevice::ReadOnly));
    QCOMPARE(chain.readAll(), content::containerHeader(6) + "ABCDEF");
}

void TestContentRules::storing_data()
{
    QTest::addColumn<bool>("rowBefore");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("object");
    QTest::addColumn<QByteArray>("content");     // expected; "-" for null
    QTest::addColumn<QByteArray>("fileContent"); // expected; "-" for null

    QTest::newRow("file, no row") << false << true << false << QByteArray("-") << QByteArray("new file");
    QTest::newRow("file replaces, object stays") << true << true << false << QByteArray("old object")
                                                 << QByteArray("new file");
    QTest::newRow("file with object, no row") << false << true << true << QByteArray("OBJECT") << QByteArray("new file");
    QTest::newRow("file with object replaces both") << true << true << true << QByteArray("OBJECT")
                                                    << QByteArray("new file");
    QTest::newRow("nothing pending, no row: empty row") << false << false << false << QByteArray("-") << QByteArray("-");
    QTest::newRow("nothing pending, object alone") << false << false << true << QByteArray("OBJECT") << QByteArray("-");
    QTest::newRow("nothing pending, row left alone") << true << false << true << QByteArray("old object")
                                                     << QByteArray("old file");
}

void TestContentRules::storing()
{
    QFETCH(bool, rowBefore);
    QFETCH(bool, pending);
    QFETCH(bool, object);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, fileContent);

    TempDatabase temp;
    if (rowBefore)
        temp.exec(QStringLiteral("insert into BlobFile values (9, 'old object', 'old file')"));
    const QString path = temp.folder() + QStringLiteral("/attached.bin");
    fixtures::writeBytes(path, "new file");
    QBuffer savedObject;
    savedObject.setData("OBJECT");
    savedObject.open(QIODevice::ReadOnly);

    store::Query query(temp.db());
    content::storeContent(query, 9, pending ? path : QString(), object ? &savedObject : nullptr);
    const StoredRow row = storedRow(temp.db(), 9);
    QVERIFY(row.exists);
    QCOMPARE(row.contentNull ? QByteArray("-") : row.content, content);
    QCOMPARE(row.fileContentNull ? QByteArray("-") : row.fileContent, fileContent);
}

void TestContentRules::unreadableFileWritesNothing()
{
    TempDatabase temp;
    store::Query query(temp.db());
    try {
        content::storeContent(query, 3, temp.folder() + QStringLiteral("/gone.pdf"), nullptr);
        QFAIL("a missing file was stored");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("No such file or directory"));
    }
    QVERIFY(!storedRow(temp.db(), 3).exists);
}

void TestContentRules::pageTurningLimits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Temp.tif"));
    fixtures::writeMultiPageTiff(path, {10, 120, 240});
    content::ImagePager pager;
    QCOMPARE(qGray(pager.load(path).pixel(0, 0)), 10);
    QCOMPARE(pager.pageCount(), 3);
    QVERIFY(!pager.previous());
    QVERIFY(pager.next());
    QCOMPARE(qGray(pager.load(path).pixel(0, 0)), 120);
    QVERIFY(pager.next());
    QCOMPARE(qGray(pager.load(path).pixel(0, 0)), 240);
    QVERIFY(!pager.next());
    QCOMPARE(pager.pageIndex(), 2);

    // A file with fewer pages shows nothing at that index; the index stays.
    const QString single = dir.filePath(QStringLiteral("one.jpg"));
    fixtures::writeImage(single, Qt::red);
    QVERIFY(pager.load(single).isNull());
    QCOMPARE(pager.pageIndex(), 2);
    QVERIFY(pager.previous());
    QVERIFY(pager.previous());
    QVERIFY(!pager.load(single).isNull());
}

HUIJIAN_TEST_MAIN(TestContentRules)
#include "tst_contentrules.moc"
