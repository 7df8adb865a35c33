// The rules of content without a window: file kinds and extensions, the saved-object
// header, and what storing writes into an item's row.

#include "content/attaching.h"
#include "content/filenames.h"
#include "content/containerstream.h"
#include "content/filekind.h"
#include "content/filestore.h"
#include "content/imagepages.h"
#include "content/preview.h"
#include "content/viewfolder.h"
#include "fixturefiles.h"
#include "store/apperror.h"
#include "store/query.h"
#include "store/statements.h"
#include "tempdatabase.h"
#include "testmain.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtEndian>

using content::FileKind;

namespace {

// What a BlobFile lookup found. The null flags are kept apart from the bytes so the storing cases
// can tell a null column ("-") from one holding data.
struct StoredRow
{
    // False when no row has the key; the other fields then keep their defaults, both columns
    // counted as null.
    bool exists = false;
    QByteArray content;
    QByteArray fileContent;
    bool contentNull = true;
    bool fileContentNull = true;
};

// Runs SelectFile bound to the item's KindCode and reads only the first row found.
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

// Content rules checked without a window: file kinds from names, fields cut to their columns, view
// folders, the container header, storing an item's row, and picture and text previews.
class TestContentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindsOfFiles_data();
    void kindsOfFiles();
    void fieldsAreCutToTheirColumns();
    void pathTheDatabaseCannotHoldIsRefused();
    void viewFileCarriesTheExtension();
    void abandonedViewFoldersGo();
    void containerHeader();
    void storing_data();
    void storing();
    void unreadableFileWritesNothing();
    void pageTurningLimits();
    void picturesAreDecodedAtMostAtScreenSize_data();
    void picturesAreDecodedAtMostAtScreenSize();
    void textInEachEncoding_data();
    void textInEachEncoding();
    void longTextIsPreviewedInPart_data();
    void longTextIsPreviewedInPart();
};

// The extension is everything after the last dot, with its case and any blanks kept. The kind is
// matched without regard to ASCII case only, so "jpg " and full-width letters fall to Other. Only
// "tif" turns pages; "tiff" is Other. A name with no dot, or one ending in a dot, has an empty
// extension.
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
    QTest::newRow("plan.final.docx") << "plan.final.docx" << "docx" << other << false;
    QTest::newRow("archive.tar.gz") << "archive.tar.gz" << "gz" << other << false;
    QTest::newRow("a dated PDF") << "会议纪要2024.03.15.pdf" << "pdf" << pdf << false;
    QTest::newRow("a language in the name") << "ch04.zh-cn.odt" << "odt" << other << false;
    QTest::newRow("a dated TIFF") << "scan.2024.tif" << "tif" << image << true;
    QTest::newRow("README has none") << "README" << "" << other << false;
    QTest::newRow("report.Pdf") << "report.Pdf" << "Pdf" << pdf << false;
    QTest::newRow("icon.gif") << "icon.gif" << "gif" << image << false;
    QTest::newRow("old.bmp") << "old.bmp" << "bmp" << image << false;
    QTest::newRow("blank after the extension") << "photo.jpg " << "jpg " << other << false;
    QTest::newRow("trailing dot") << "name." << "" << other << false;
    QTest::newRow("full-width letters are not upper-cased") << "图片.ｊｐｇ" << "ｊｐｇ" << other << false;
}

// Three steps in a chain: the extension from the name, then the kind and page turning from that
// extension alone.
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
    // The path below is 5 ASCII bytes of "/tmp/" plus this 80-byte folder name.
    const QString folder = QStringLiteral("/tmp/") + QString(40, QChar(0x6587)); // 文 × 40: 80 bytes
    const auto fields = content::fieldsFromPath(folder + QStringLiteral("/报告.final.docx"));
    // Cut by whole two-byte characters: 5 + 37 × 2 = 79 bytes, and one more character would make
    // 81.
    QCOMPARE(fields.fileName, QStringLiteral("/tmp/") + QString(37, QChar(0x6587)));
    QCOMPARE(fields.title, QStringLiteral("报告.final.docx"));
    QCOMPARE(fields.ext, QStringLiteral("docx"));
    // An extension longer than its column is cut to it.
    QCOMPARE(content::fieldsFromPath(QStringLiteral("/d/a.verylongextension")).ext, QStringLiteral("verylongex"));

    // A long name is cut in its stem: the title keeps the extension.
    const auto longName = content::fieldsFromPath(QStringLiteral("/d/") + QString(50, QChar(0x540D)) + QStringLiteral(".txt"));
    // Fifty characters are cut to 38 in the stem: 38 × 2 + 4 bytes of ".txt" gives 80, and the
    // extension stays whole.
    QCOMPARE(longName.title, QString(38, QChar(0x540D)) + QStringLiteral(".txt"));
    // Here the "extension" is the sixty x's, too long to keep, so the name is cut plainly to 20
    // bytes: 7 for "report." and 13 x's.
    QCOMPARE(content::cutNameToBytes(QStringLiteral("report.") + QString(60, QLatin1Char('x')), 20),
             QStringLiteral("report.xxxxxxxxxxxxx"));
    // A name already inside the limit comes back unchanged.
    QCOMPARE(content::cutNameToBytes(QStringLiteral("短.pdf"), 80), QStringLiteral("短.pdf"));
    // The two-byte character would cross the 2-byte limit, so it is dropped whole rather than
    // split, leaving "a".
    QCOMPARE(content::cutToBytes(QStringLiteral("a中b"), 2), QStringLiteral("a"));
}

// The view folders of programs that were killed are removed at the next start; those of
// a program still running, and any other folder, are left.
void TestContentRules::abandonedViewFoldersGo()
{
    // Folder names follow huijian-view-<process ID>-<suffix>. The dead one uses an ID the test
    // takes as not running, the alive one this process's ID, and the older one has no ID at all.
    const QDir temp(QDir::tempPath());
    const QString dead = QStringLiteral("huijian-view-999999999-abc123");
    const QString alive = QStringLiteral("huijian-view-%1-abc123").arg(QCoreApplication::applicationPid());
    const QString older = QStringLiteral("huijian-view-xyz789");
    for (const QString &name : {dead, alive, older}) {
        // Each folder gets a nested file, so a removal must be recursive to succeed.
        QVERIFY(temp.mkpath(name + QStringLiteral("/inner")));
        fixtures::writeBytes(temp.filePath(name + QStringLiteral("/inner/Temp.pdf")), QByteArray(1000, 'v'));
    }
    // Runs the clean-up that a start performs.
    content::ViewFolder::removeAbandoned();
    QVERIFY(!temp.exists(dead));
    QVERIFY(temp.exists(alive));
    QVERIFY(temp.exists(older));
    // removeAbandoned left these two in place, so the test removes them itself.
    for (const QString &name : {alive, older})
        QDir(temp.filePath(name)).removeRecursively();
    // A new folder carries its owner's ID.
    content::ViewFolder folder;
    QVERIFY2(QFileInfo(folder.path()).fileName().startsWith(
                 QStringLiteral("huijian-view-%1-").arg(QCoreApplication::applicationPid())),
             qPrintable(folder.path()));
}

void TestContentRules::viewFileCarriesTheExtension()
{
    content::ViewFolder folder;
    // The view file is always named Temp plus the given extension, inside the view folder.
    QCOMPARE(QFileInfo(folder.viewFile(QStringLiteral("jpg"))).fileName(), QStringLiteral("Temp.jpg"));
    // Blanks around the extension are trimmed and its case is kept.
    QCOMPARE(QFileInfo(folder.viewFile(QStringLiteral(" JPG\t"))).fileName(), QStringLiteral("Temp.JPG"));
    // An extension holding a slash still yields a file directly in the view folder, never in a
    // subfolder or outside it.
    QCOMPARE(QFileInfo(folder.viewFile(QStringLiteral("a/b"))).path(), folder.path());
}

void TestContentRules::containerHeader()
{
    // Twelve bytes: the four letters BDOC, the aspect 1 as a little-endian 32-bit value, then the
    // storage size as a little-endian 32-bit value. So 0x01020304 is written as 04 03 02 01.
    const QByteArray head = content::containerHeader(0x01020304);
    QCOMPARE(head, QByteArray("BDOC\x01\x00\x00\x00\x04\x03\x02\x01", 12));
    QBuffer good;
    good.setData(head + "storage");
    good.open(QIODevice::ReadOnly);
    // Reads the header back from a device; the bytes after it ("storage") are not part of the
    // header.
    const auto header = content::readContainerHeader(good);
    QCOMPARE(header.aspect, 1u);
    QCOMPARE(header.storageSize, 0x01020304u);

    // A wrong magic, a header cut short and an empty device must each throw AppError rather than
    // return a header.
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
    // Joins a header to six bytes of the file taken from offset 2. Of "xxABCDEFyy", that is
    // "ABCDEF".
    content::ChainDevice chain(content::containerHeader(6), path, 2, 6);
    QVERIFY(chain.open(QIODevice::ReadOnly));
    QCOMPARE(chain.readAll(), content::containerHeader(6) + "ABCDEF");
}

// Item 9's BlobFile row, with and without an earlier row, a pending file and a saved object. A
// pending file always replaces FILECONTENT, and an object replaces CONTENT. With no object the old
// CONTENT stays. With nothing pending, a missing row is still made, holding only the object if one
// is given. An existing row is left whole, even when an object is passed.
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

    // A fresh database for each row, so one case's row never meets the next.
    TempDatabase temp;
    if (rowBefore)
        temp.exec(QStringLiteral("insert into BlobFile values (9, 'old object', 'old file')"));
    // The file lives in the database's temporary folder and is removed with it.
    const QString path = temp.folder() + QStringLiteral("/attached.bin");
    fixtures::writeBytes(path, "new file");
    QBuffer savedObject;
    savedObject.setData("OBJECT");
    savedObject.open(QIODevice::ReadOnly);

    // An empty path means no pending file, and a null device means no saved object.
    content::storeContent(temp.db(), 9, pending ? path : QString(), object ? &savedObject : nullptr);
    const StoredRow row = storedRow(temp.db(), 9);
    // Every case leaves a row for item 9, even one with both columns null.
    QVERIFY(row.exists);
    QCOMPARE(row.contentNull ? QByteArray("-") : row.content, content);
    QCOMPARE(row.fileContentNull ? QByteArray("-") : row.fileContent, fileContent);
}

// Unlike the nothing-pending case, a file that cannot be read must throw, and the message must
// name its path.
void TestContentRules::unreadableFileWritesNothing()
{
    TempDatabase temp;
    try {
        content::storeContent(temp.db(), 3, temp.folder() + QStringLiteral("/gone.pdf"), nullptr);
        QFAIL("a missing file was stored");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("无法读取文件“%1/gone.pdf”：文件不存在。").arg(temp.folder()));
    }
    // The failure leaves no row at all, not even an empty one.
    QVERIFY(!storedRow(temp.db(), 3).exists);
}

// FILENAME holds GB 2312 text, so a path with Hangul in it must be refused rather than stored
// garbled.
void TestContentRules::pathTheDatabaseCannotHoldIsRefused()
{
    try {
        content::fieldsFromPath(QStringLiteral("/home/user/한국/plan.pdf"));
        QFAIL("a path outside GB 2312 was taken");
    } catch (const AppError &error) {
        // The message starts by naming the FILENAME field and quotes the offending character.
        QVERIFY2(error.text().startsWith(QStringLiteral("字段“FILENAME”")), qPrintable(error.text()));
        QVERIFY(error.text().contains(QStringLiteral("“한”")));
    }
}

void TestContentRules::pageTurningLimits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Temp.tif"));
    // Each page is filled with its own grey level, so the grey of pixel (0, 0) shows which page
    // load returned.
    fixtures::writeMultiPageTiff(path, {10, 120, 240});
    content::ImagePager pager;
    const QSize screen(800, 600);
    // load decodes the page at the pager's current index, which starts at 0.
    QCOMPARE(qGray(pager.load(path, screen).pixel(0, 0)), 10);
    QCOMPARE(pager.pageCount(), 3);
    // Going back from the first page fails and leaves the index at 0.
    QVERIFY(!pager.previous());
    QVERIFY(pager.next());
    QCOMPARE(qGray(pager.load(path, screen).pixel(0, 0)), 120);
    QVERIFY(pager.next());
    QCOMPARE(qGray(pager.load(path, screen).pixel(0, 0)), 240);
    // Going past the last page fails and leaves the index on it.
    QVERIFY(!pager.next());
    QCOMPARE(pager.pageIndex(), 2);

    // A picture of one page shows it, and the index stays for the next multi-page file.
    const QString single = dir.filePath(QStringLiteral("one.jpg"));
    fixtures::writeImage(single, Qt::red);
    // A one-page picture loads without touching the page index.
    QVERIFY(!pager.load(single, screen).isNull());
    QCOMPARE(pager.pageIndex(), 2);
    // The same three-page file opens again on page 2, the kept index.
    QCOMPARE(qGray(pager.load(path, screen).pixel(0, 0)), 240);

    // A file with fewer pages shows its last one, and turning goes on from there.
    const QString two = dir.filePath(QStringLiteral("two.tif"));
    fixtures::writeMultiPageTiff(two, {30, 60});
    // Index 2 does not exist in a two-page file, so its last page, 1, is shown and becomes the
    // index.
    QCOMPARE(qGray(pager.load(two, screen).pixel(0, 0)), 60);
    QCOMPARE(pager.pageIndex(), 1);
    // Turning goes on from the corrected index: back to page 0, grey 30.
    QVERIFY(pager.previous());
    QCOMPARE(qGray(pager.load(two, screen).pixel(0, 0)), 30);
}

void TestContentRules::picturesAreDecodedAtMostAtScreenSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("ext");
    // The size expected after fitting into 800 × 600; an invalid size marks a row that must be
    // refused.
    QTest::addColumn<QSize>("shown"); // invalid: refused with a note

    QImage wide(3000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // Scaled to fit 800 × 600 with its shape kept: the width limit gives 800, and 1000 × 800 /
    // 3000 = 266.67 is cut to 266.
    QTest::newRow("large picture, scaled down") << png << "png" << QSize(800, 266);
    // The header claims 30000 × 30000, yet the JPEG is still decoded, fitted to 600 × 600 by the
    // height limit.
    QTest::newRow("JPEG claiming 30000 x 30000, decoded scaled") << fixtures::pictureClaimingSize("JPG", 30000, 30000) << "jpg"
                                                                 << QSize(600, 600);
    // The same claimed size in a PNG is refused, not decoded.
    QTest::newRow("PNG claiming 30000 x 30000, refused") << fixtures::pictureClaimingSize("PNG", 30000, 30000) << "png" << QSize();
    // Even an eighth of it would cost the window hundreds of megabytes.
    QTest::newRow("JPEG claiming 65500 x 65500, refused") << fixtures::pictureClaimingSize("JPG", 65500, 65500) << "jpg"
                                                          << QSize();
}

void TestContentRules::picturesAreDecodedAtMostAtScreenSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, ext);
    QFETCH(QSize, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Temp.") + ext);
    fixtures::writeBytes(path, bytes);

    content::ImagePager pager;
    // Each file is loaded against an 800 × 600 screen.
    const QImage image = pager.load(path, QSize(800, 600));
    if (shown.isValid()) {
        QCOMPARE(image.size(), shown);
        // A shown picture carries no refusal text.
        QVERIFY(pager.refusal().isEmpty());
    } else {
        QVERIFY(image.isNull());
        // A refused picture gives a null image and a note whose beginning and end are fixed; the
        // pixel size is written between them.
        QVERIFY2(pager.refusal().startsWith(QStringLiteral("图片太大（")) && pager.refusal().endsWith(QStringLiteral("像素），无法显示。")),
                 qPrintable(pager.refusal()));
    }
}

void TestContentRules::textInEachEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    // A sample with Chinese punctuation and quotes, so a wrong guess of encoding shows up in the
    // comparison.
    const QString chinese = QStringLiteral("汇笺文档：第一行\n第二行，“引号”与〇号\n");
    QStringEncoder gb18030("GB18030");
    QVERIFY(gb18030.isValid());
    const QByteArray gb = gb18030.encode(chinese);
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    QTest::newRow("UTF-8") << chinese.toUtf8() << chinese;
    // The UTF-8 byte order mark is dropped, not shown as a character.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8() << chinese;
    // GB 18030 without any mark must still be recognised and decoded.
    QTest::newRow("GB 18030, as Chinese Windows editors write it") << gb << chinese;
    // The four-byte GB 18030 mark is dropped like the others.
    QTest::newRow("GB 18030 with its mark") << QByteArray("\x84\x31\x95\x33", 4) + gb << chinese;
    // Only UTF-16 with its little-endian mark is covered here.
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(chinese)) << chinese;
    // Bytes valid in neither encoding are read as UTF-8. The stray byte becomes U+FFFD and the
    // rest, including the "0" after it, is kept.
    QTest::newRow("neither: as far as it decodes") << QByteArray("plain \x81\x30 end\n") << QStringLiteral("plain \uFFFD0 end\n");
}

void TestContentRules::textInEachEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    fixtures::writeBytes(path, bytes);
    // A .txt file is previewed as text whatever encoding it uses.
    QCOMPARE(content::previewKind(path), content::PreviewKind::Text);
    QCOMPARE(content::previewText(path).text, shown);
}

void TestContentRules::longTextIsPreviewedInPart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("shownBytes");
    QTest::addColumn<bool>("cut");

    // Eight bytes, shown whole and not marked as cut.
    QTest::newRow("short") << QByteArray("one\ntwo\n") << 8 << false;
    // One line with no line break is cut at PreviewBytes.
    QTest::newRow("one line of 1 MB") << QByteArray(1 << 20, 'x') << int(content::PreviewBytes) << true;
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "line\n";
    // Each "line\n" is 5 bytes, so a cut after PreviewLines lines leaves PreviewLines × 5 bytes.
    QTest::newRow("5000 short lines") << lines << content::PreviewLines * 5 << true;
}

void TestContentRules::longTextIsPreviewedInPart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, shownBytes);
    QFETCH(bool, cut);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.txt"));
    fixtures::writeBytes(path, bytes);
    const content::TextPreview preview = content::previewText(path);
    // Measured as the UTF-8 size of the decoded text; the input is ASCII, so bytes and characters
    // match.
    QCOMPARE(preview.text.toUtf8().size(), shownBytes);
    QCOMPARE(preview.cut, cut);
}

HUIJIAN_TEST_MAIN(TestContentRules)
#include "tst_contentrules.moc"
