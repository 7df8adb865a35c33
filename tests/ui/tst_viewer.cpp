// The document area of the main window on a real database: attaching each kind of
// file, saving it, showing it again, turning TIFF pages, and the stored file always
// staying with its own item.

#include "content/containerstream.h"
#include "content/documentviewer.h"
#include "fixturefiles.h"
#include "store/clientdataset.h"
#include "store/statements.h"
#include "storedvalues.h"
#include "windowfixture.h"
#include "testmain.h"
#include "ui/containerview.h"
#include "ui/errorbox.h"
#include "ui/imageview.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "ui/viewerpanel.h"
#include "users/currentuser.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QToolButton>
#include <QtEndian>

#include <climits>
#include <vector>

using fixtures::readBytes;
using Shown = content::DocumentViewer::Shown;

namespace {

// Exercises the main window's viewer panel against a real database. ViewerFixture inserts four
// items without files. makeFile writes a file of the kind its extension names. attach() answers
// the file prompt and clicks SpeedButton1, and stored() reads an item's BlobFile row into a
// StoredFile. Most tests select an item, attach a file, post with ActPost, then select another
// item and come back, so the viewer shows what the database holds rather than the pending file.
// They then check which of the image, PDF or container views is visible and what it holds, along
// with the stored columns, the scripted prompts and the files handed to the shell.
struct StoredFile
{
    // False until stored() finds a row; until then the other fields keep their defaults.
    bool exists = false;
    // Defaults to true, so a missing row reads as having no object.
    bool contentNull = true;
    // The CONTENT column, the packed object. Tests expect it only for kinds the container view
    // shows.
    QByteArray content;
    // The FILECONTENT column, the attached file's bytes as they were on disk.
    QByteArray fileContent;
};

// Four top-level items 1-4 with no files, and a folder of files to attach.
struct ViewerFixture : WindowFixture
{
    ViewerFixture()
    {
        // Four items whose sort values run from 1 to 4, which moveKeepsAnEditAndItsFile relies on.
        insertItems(temp, {"1|0|1|1|item 1", "2|0|1|2|item 2", "3|0|1|3|item 3", "4|0|1|4|item 4"});
        // The generator is set to 10, above the four keys inserted here.
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 10"));
    }

    QString file(const QString &name) const { return temp.folder() + QLatin1Char('/') + name; }
    ViewerPanel &viewer() const { return window->viewer(); }
    // Finds a tool button by object name, which gives null when no button has that name.
    QToolButton *button(const char *name) const { return window->findChild<QToolButton *>(QLatin1String(name)); }

    // Clicks go through the application object, which shows what escapes a handler.
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // The prompt answer has to be queued before the click. The attach leaves the item in Edit with
    // the file pending until it is posted or the item is left.
    void attach(const QString &path)
    {
        prompts.answerFile(path);
        click("SpeedButton1");
    }

    // Runs SelectFile for the key. With no row, the result keeps exists false and contentNull
    // true.
    StoredFile stored(int key)
    {
        store::Query query(temp.db());
        query.setSql(QString::fromLatin1(store::sql::SelectFile));
        query.bind(QStringLiteral("KindCode"), key);
        query.open();
        StoredFile row;
        if (!query.next())
            return row;
        row.exists = true;
        // Whether CONTENT is null is read separately from its bytes, because tests for images and
        // PDFs check for a null object.
        row.contentNull = query.isNull(QStringLiteral("CONTENT"));
        row.content = query.asBlob(QStringLiteral("CONTENT"));
        row.fileContent = query.asBlob(QStringLiteral("FILECONTENT"));
        return row;
    }
    QString storedField(int key, const char *column)
    {
        return storedColumn(temp.db(), key, QLatin1String(column));
    }
    // Uses isVisibleTo the window, so the answer depends only on the widgets between the viewer
    // and the window.
    bool visible(QWidget *viewer) const { return viewer->isVisibleTo(window.get()); }
};

// Makes a file of the named kind in the fixture's folder and returns its path.
QString makeFile(ViewerFixture &f, const QString &name)
{
    const QString path = f.file(name);
    // .jpg and .JPG give a dark green picture, which pictureAfterPagingShows checks. .tif gives
    // three pages of grey 10, 120 and 240, which tiffPagesTurn reads. Any other extension gets an
    // 8-byte signature followed by 3000 zero bytes, 3008 in all, the same bytes summaryIsInChinese
    // expects as 2.9 KB.
    if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".JPG")))
        fixtures::writeImage(path, Qt::darkGreen);
    else if (name.endsWith(QLatin1String(".tif")))
        fixtures::writeMultiPageTiff(path, {10, 120, 240});
    else if (name.endsWith(QLatin1String(".pdf")))
        fixtures::writePdf(path, QStringLiteral("hello"));
    else if (name.endsWith(QLatin1String(".txt")))
        fixtures::writeBytes(path, QStringLiteral("你好，世界\n").toUtf8());
    else
        fixtures::writeBytes(path, QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(3000, '\0'));
    return path;
}

}

// Slots are declared here and defined below, and each builds its own fixture.
class TestViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storesAndShowsEachKind_data();
    void storesAndShowsEachKind();
    void imageAfterDocumentKeepsItsObject();
    void attachThenCancel();
    void secondAttachWins();
    void tiffPagesTurn();
    void objectWithoutSignatureIsRefused();
    void damagedObjectIsNotShownButHarmless();
    void undecodableImageShowsNothing();
    void pendingFileIsStoredWhenItsItemIsLeft();
    void pendingFileIsDroppedByANewRow();
    void objectOfAnotherItemIsNeverStored();
    void unreadableFileIsTriedAgain();
    void viewDocumentOpensTheStoredFile();
    void viewerRestsWhileRefreshIsOff();

    void moveKeepsAnEditAndItsFile_data();
    void moveKeepsAnEditAndItsFile();
    void abandonedAttachmentIsNeverStored();
    void secondFileReplacesTheStoredObject();
    void pictureAfterPagingShows();
    void viewFolderHoldsOnlyWhatIsShown();
    void longOneLineTextShowsInPart();
    void oversizedPictureIsRefusedWithANote();
    void packedPicturesAreBoundLikeStoredOnes_data();
    void packedPicturesAreBoundLikeStoredOnes();
    void itemWithoutFileShowsNothing_data();
    void itemWithoutFileShowsNothing();
    void openingWithoutAProgramSaysSo();
    void olderExtensionsAreMended();
    void summaryIsInChinese_data();
    void summaryIsInChinese();
    void layoutHoldsStillWhateverIsShown();
    void pdfPastTwoGiBShows();
};

void TestViewer::storesAndShowsEachKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("viewer");
    QTest::addColumn<int>("containerPage");

    // The expected viewer passes through the data as an int of DocumentViewer::Shown.
    // containerPage is -1 when no container page applies.
    const int image = int(Shown::Image);
    const int pdf = int(Shown::Pdf);
    const int container = int(Shown::Object);
    QTest::newRow("JPEG") << "photo.JPG" << "JPG" << image << -1;
    QTest::newRow("three-page TIFF") << "scan.tif" << "tif" << image << -1;
    QTest::newRow("PDF") << "report.pdf" << "pdf" << pdf << -1;
    // Names with several dots check that the extension comes from the last dot: 计划.final.docx
    // gives docx.
    QTest::newRow("Word document") << "计划.final.docx" << "docx" << container << int(ContainerView::Summary);
    QTest::newRow("PDF of several dots") << "会议纪要2024.03.15.pdf" << "pdf" << pdf << -1;
    QTest::newRow("JPEG of several dots") << "photo.v2.JPG" << "JPG" << image << -1;
    // Text is shown by the container view on its Text page, not by a viewer of its own.
    QTest::newRow("text") << "note.txt" << "txt" << container << int(ContainerView::Text);
}

void TestViewer::storesAndShowsEachKind()
{
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(int, viewer);
    QFETCH(int, containerPage);

    ViewerFixture f;
    const QString path = makeFile(f, name);
    f.show();
    f.select(2);
    f.attach(path);
    QVERIFY(f.prompts.messages().isEmpty());
    // Attaching alone stores nothing. The file waits as the workspace's pending file and the row
    // is in Edit, with its title taken from the file name and FileName holding the full path.
    QVERIFY(f.window->workspace().pendingFile());
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
    QCOMPARE(f.items().asText(store::item::Title), name);
    QCOMPARE(f.items().asText(store::item::Ext), ext);
    QCOMPARE(f.items().asText(store::item::FileName), path);
    QVERIFY(f.actions().ActPost->isEnabled());

    // Posting stores the file, clears the pending file and renames the tree node after the file.
    f.run(f.actions().ActPost);
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    QVERIFY(!f.window->workspace().pendingFile());
    QCOMPARE(f.window->workspace().selected()->text, name);
    QCOMPARE(f.storedField(2, "EXT"), ext);
    const StoredFile stored = f.stored(2);
    QVERIFY(stored.exists);
    QVERIFY(stored.fileContent == readBytes(path));
    // Kinds the container view shows are stored with a packed object. It starts with a fixed 8
    // bytes, and at offset 8 a little-endian 32-bit value counts the bytes after offset 12; a
    // 100-byte object holds 88 there.
    if (viewer == int(Shown::Object)) {
        QCOMPARE(stored.content.left(8), QByteArray("BDOC\x01\x00\x00\x00", 8));
        QCOMPARE(qFromLittleEndian<quint32>(stored.content.constData() + 8), quint32(stored.content.size() - 12));
    } else {
        // Images and PDFs are stored as the file alone, with CONTENT null.
        QVERIFY(stored.contentNull);
    }

    // Shown from what is stored: after selecting it again, and after a restart.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 reselects the item in the same window. Pass 1 restarts first, so nothing held by
        // the window can explain what is shown.
        if (pass == 1)
            f.restart();
        // Selecting another item first makes the viewer load item 2 again.
        f.select(1);
        f.select(2);
        QCOMPARE(f.visible(f.viewer().imageView()), viewer == int(Shown::Image));
        QCOMPARE(f.visible(f.viewer().pdfView()), viewer == int(Shown::Pdf));
        QCOMPARE(f.visible(f.viewer().containerView()), viewer == int(Shown::Object));
        // SpeedButton4 is visible only when the extension is tif.
        QCOMPARE(f.visible(f.button("SpeedButton4")), ext == QLatin1String("tif"));
        if (viewer == int(Shown::Image))
            QVERIFY(!f.viewer().imageView()->image().isNull());
        if (viewer == int(Shown::Pdf))
            QCOMPARE(f.viewer().pdfDocument()->pageCount(), 1);
        if (containerPage >= 0)
            QCOMPARE(int(f.viewer().containerView()->page()), containerPage);
    }
}

// A PDF of 2.2 GB (sparse on disk): its page tree comes first, then a stream of 2.2
// billion zeros, then the page's drawing and the cross-reference table, both past 2 GiB.
// Stored, it shows from the database: its page is read from past 2 GiB and drawn.
void TestViewer::pdfPastTwoGiBShows()
{
    ViewerFixture f;
    const QString path = f.file(QStringLiteral("huge.pdf"));
    {
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        // Holds each object's byte offset for the cross-reference table. The lambda numbers each
        // object by the count so far, so objects 1, 2, 3 and then 5 come out right only because
        // object 4 pushes its offset by hand.
        std::vector<qint64> offsets;
        const auto object = [&](const QByteArray &body) {
            offsets.push_back(pdf.pos());
            pdf.write(QByteArray::number(qint64(offsets.size())) + " 0 obj\n" + body + "\nendobj\n");
        };
        pdf.write("%PDF-1.4\n");
        object("<< /Type /Catalog /Pages 2 0 R >>");
        object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R >>");
        // 2.2 billion bytes, above INT_MAX (2,147,483,647).
        const qint64 gap = 2200LL * 1000 * 1000;
        offsets.push_back(pdf.pos());
        pdf.write("4 0 obj\n<< /Length " + QByteArray::number(gap) + " >>\nstream\n");
        // Seeking past the stream's bytes rather than writing them spares the test from writing
        // 2.2 GB.
        QVERIFY(pdf.seek(pdf.pos() + gap));
        pdf.write("\nendstream\nendobj\n");
        const QByteArray drawing = "0 0 0 rg 0 0 200 200 re f";
        object("<< /Length " + QByteArray::number(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream");
        // Object 5 lies beyond INT_MAX, so its drawing can only be found by reading past a signed
        // 32-bit offset.
        QVERIFY(offsets.back() > qint64(INT_MAX));
        const qint64 table = pdf.pos();
        // Six entries: the free head, then objects 1 to 5, each offset padded to ten digits as the
        // cross-reference format requires.
        pdf.write("xref\n0 6\n0000000000 65535 f \n");
        for (const qint64 offset : offsets)
            pdf.write(QStringLiteral("%1 00000 n \n").arg(offset, 10, 10, QLatin1Char('0')).toLatin1());
        pdf.write("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n");
    }
    f.show();
    f.select(2);
    f.attach(path);
    f.run(f.actions().ActPost);
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
    // The source file is removed, so the page can only come from the database.
    QFile::remove(path);
    f.select(1);
    f.select(2);
    QVERIFY(f.visible(f.viewer().pdfView()));
    QPdfDocument *shown = f.viewer().pdfDocument();
    QCOMPARE(shown->status(), QPdfDocument::Status::Ready);
    QCOMPARE(shown->pageCount(), 1);
    // The page is black: its drawing, read from past 2 GiB, was found.
    const QImage page = shown->render(0, QSize(20, 20));
    QVERIFY(!page.isNull());
    // The drawing fills the whole page black, so a 20 × 20 render has grey 0 at its centre.
    QCOMPARE(qGray(page.pixel(10, 10)), 0);
}

void TestViewer::imageAfterDocumentKeepsItsObject()
{
    ViewerFixture f;
    f.show();
    f.select(3);
    f.attach(makeFile(f, "plan.docx"));
    f.run(f.actions().ActPost);
    const QByteArray object = f.stored(3).content;
    QVERIFY(object.startsWith("BDOC"));

    // Editing and attaching again replaces the file of a stored document.
    f.run(f.actions().ActEdit);
    const QString photo = makeFile(f, "photo.jpg");
    f.attach(photo);
    f.run(f.actions().ActPost);
    const StoredFile stored = f.stored(3);
    QVERIFY(stored.fileContent == readBytes(photo));
    // FILECONTENT takes the picture, while CONTENT keeps the earlier document's object byte for
    // byte.
    QVERIFY(stored.content == object);
    QVERIFY(f.visible(f.viewer().imageView()));
}

void TestViewer::attachThenCancel()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    const QString photo = makeFile(f, "photo.jpg");
    f.attach(photo);
    f.run(f.actions().ActPost);

    // A new attach on a stored item puts it back in Edit. ActCancel drops both the edit and the
    // pending file, so the row and the stored bytes stay the photo's.
    f.attach(makeFile(f, "report.pdf"));
    QVERIFY(f.window->workspace().pendingFile());
    f.run(f.actions().ActCancel);
    QVERIFY(!f.window->workspace().pendingFile());
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    QCOMPARE(f.items().asText(store::item::Ext), QStringLiteral("jpg"));
    QCOMPARE(f.items().asText(store::item::Title), QStringLiteral("photo.jpg"));
    QVERIFY(f.stored(1).fileContent == readBytes(photo));
}

void TestViewer::secondAttachWins()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "first.pdf"));
    const QString second = f.file(QStringLiteral("second.jpg"));
    fixtures::writeImage(second, Qt::blue);
    // Attaching again before posting replaces the pending file, so only the second file is stored
    // and gives the title.
    f.attach(second);
    f.run(f.actions().ActPost);
    QCOMPARE(f.storedField(1, "TITLE"), QStringLiteral("second.jpg"));
    QVERIFY(f.stored(1).fileContent == readBytes(second));
}

void TestViewer::tiffPagesTurn()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "scan.tif"));
    f.run(f.actions().ActPost);
    f.select(2);
    f.select(1);
    // Each page is one grey level (10, 120, 240), so the first pixel tells which page is shown.
    auto grey = [&f] { return qGray(f.viewer().imageView()->image().pixel(0, 0)); };
    QCOMPARE(grey(), 10);
    // Going back from the first page stays at index 0; SpeedButton5 goes forward.
    f.click("SpeedButton4");
    QCOMPARE(f.viewer().documents().image().pager().pageIndex(), 0);
    f.click("SpeedButton5");
    QCOMPARE(grey(), 120);
    f.click("SpeedButton5");
    QCOMPARE(grey(), 240);
    // A forward click on the last page stays at index 2 with grey 240.
    f.click("SpeedButton5");
    QCOMPARE(f.viewer().documents().image().pager().pageIndex(), 2);
    QCOMPARE(grey(), 240);
    f.click("SpeedButton4");
    QCOMPARE(grey(), 120);

    // Another item starts at its first page, and so does this one when it comes back.
    f.select(2);
    f.attach(makeFile(f, "scan.tif"));
    f.run(f.actions().ActPost);
    QCOMPARE(grey(), 10);
    f.click("SpeedButton5");
    f.click("SpeedButton5");
    f.select(1);
    // Item 1 was left on index 1 (grey 120), yet it comes back at index 0.
    QCOMPARE(f.viewer().documents().image().pager().pageIndex(), 0);
    QCOMPARE(grey(), 10);
}

void TestViewer::objectWithoutSignatureIsRefused()
{
    ViewerFixture f;
    // Item 3 gets an object whose bytes lack the expected start, and no stored file beside it.
    f.temp.exec(QStringLiteral("update Document set Ext='doc' where KindCode=3"));
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, Content) values (3, 'XDOC and something else')"));
    f.show();
    f.select(1);
    f.attach(makeFile(f, "photo.jpg"));
    f.run(f.actions().ActPost);
    QVERIFY(f.visible(f.viewer().imageView()));

    f.prompts.clear();
    // The selection is made through the workspace inside reportErrors, so the viewer's error
    // reaches the prompts as one error box with the application's title.
    reportErrors(f.prompts, [&f] { f.window->workspace().select(f.window->workspace().index().find(QStringLiteral("3"))); });
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].caption, applicationTitle());
    QVERIFY(f.prompts.shown[0].text.contains(QLatin1String("BDOC")));
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Error);
    // Nothing of the item shown before stands for this one, and nothing opens.
    QVERIFY(!f.visible(f.viewer().imageView()));
    QVERIFY(!f.visible(f.viewer().containerView()));
    QVERIFY(!f.viewer().documents().object().container().hasObject());
    // SpeedButton2 hands the item's file to the shell; here nothing is handed over.
    f.click("SpeedButton2");
    QVERIFY(f.shell.files.isEmpty());
}

void TestViewer::damagedObjectIsNotShownButHarmless()
{
    ViewerFixture f;
    f.temp.exec(QStringLiteral("update Document set Ext='doc' where KindCode=3"));
    // The header is made by containerHeader for 600 bytes, and 600 bytes follow. The framing
    // agrees, while the body is not a showable object.
    const QByteArray damaged = content::containerHeader(600) + QByteArray(600, '\xd0');
    store::Query insert(f.temp.db());
    insert.setSql(QString::fromLatin1(store::sql::InsertFileWithObject));
    insert.bind(QStringLiteral("KindCode"), 3);
    insert.bindBlob(QStringLiteral("Content"), damaged);
    // Written by another program: the object alone, no stored file beside it.
    insert.bindNull(QStringLiteral("Filecontent"));
    insert.execute();
    // Committed before show() so the window reads the row.
    f.temp.db().commitRetaining();
    f.show();
    f.select(3);
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(f.visible(f.viewer().containerView()));
    // The view shows its Unshowable page with no prompt, and opening the document then hands
    // nothing to the shell.
    QCOMPARE(f.viewer().containerView()->page(), ContainerView::Unshowable);
    f.click("SpeedButton2");
    QVERIFY(f.shell.files.isEmpty());
}

void TestViewer::undecodableImageShowsNothing()
{
    ViewerFixture f;
    f.temp.exec(QStringLiteral("update Document set Ext='jpg' where KindCode=2"));
    // Item 2 claims jpg but holds bytes that are not a picture. The image view shows empty, and no
    // prompt appears.
    f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (2, 'not a picture')"));
    f.temp.exec(QStringLiteral("update Document set Ext='TIF' where KindCode=4"));
    f.show();
    f.select(2);
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(f.visible(f.viewer().imageView()));
    QVERIFY(f.viewer().imageView()->image().isNull());
    // A TIF item without a stored file still offers the page buttons.
    f.select(4);
    QVERIFY(f.visible(f.button("SpeedButton5")));
    QVERIFY(f.viewer().imageView()->image().isNull());
}

// Leaving an item with a file attached saves it as "保存" would: its row and its file.
void TestViewer::pendingFileIsStoredWhenItsItemIsLeft()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    const QString photo = makeFile(f, "photo.jpg");
    f.attach(photo);
    // Leaving the item posts it: the row, the stored file and the tree node's text all take the
    // photo's name.
    f.select(2);
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(!f.window->workspace().pendingFile());
    QCOMPARE(f.window->workspace().selected(), f.node(2));
    QCOMPARE(f.storedField(1, "TITLE"), QStringLiteral("photo.jpg"));
    QCOMPARE(f.storedField(1, "EXT"), QStringLiteral("jpg"));
    QVERIFY(f.stored(1).fileContent == readBytes(photo));
    QCOMPARE(f.node(1)->text, QStringLiteral("photo.jpg"));
}

void TestViewer::pendingFileIsDroppedByANewRow()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "plan.docx"));
    QVERIFY(f.window->workspace().pendingFile());
    QCOMPARE(f.viewer().containerView()->page(), ContainerView::Summary);

    // A new row follows the attach before any save.
    f.items().append();
    f.items().setValue(store::item::Title, QStringLiteral("New Item"));
    f.items().setValue(store::item::ParentCode, QStringLiteral("0"));
    // The new row's key is read before posting so its BlobFile row can be looked up afterwards.
    const int key = int(f.items().asInt(store::item::KindCode));
    // Appending the row clears the pending file at once, before any post.
    QVERIFY(!f.window->workspace().pendingFile());
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    // The dropped docx reaches neither the new row nor item 1, whose EXT stays empty.
    QVERIFY(!f.stored(key).exists);
    QVERIFY(!f.stored(1).exists);
    QCOMPARE(f.storedField(1, "EXT"), QString());
}

void TestViewer::objectOfAnotherItemIsNeverStored()
{
    ViewerFixture f;
    // Item 2 claims doc but has no BlobFile row.
    f.temp.exec(QStringLiteral("update Document set Ext='doc' where KindCode=2"));
    f.show();
    f.select(1);
    f.attach(makeFile(f, "plan.docx"));
    f.run(f.actions().ActPost);
    f.select(4);
    f.select(1);
    // After selecting away and back, item 1's object comes from the database.
    QVERIFY(f.viewer().documents().object().showsStoredFile());

    // Item 2 has no stored object: nothing shows, and nothing of item 1 is stored with it.
    f.select(2);
    QVERIFY(!f.visible(f.viewer().containerView()));
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Memo, QStringLiteral("只改备注"));
    // A memo-only post of item 2 does not store the object left in the viewer from item 1.
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(!f.stored(2).exists);
}

void TestViewer::unreadableFileIsTriedAgain()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    const QString photo = makeFile(f, "photo.jpg");
    const QByteArray bytes = readBytes(photo);
    f.attach(photo);
    // The file disappears between attach and post, so the post fails with one message naming the
    // path.
    QFile::remove(photo);
    f.run(f.actions().ActPost);
    QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("无法读取文件“%1”：文件不存在。").arg(photo)});
    // Nothing of the save stays; the item is still being edited with its file.
    QCOMPARE(f.storedField(1, "EXT"), QString());
    QCOMPARE(f.storedField(1, "TITLE"), QStringLiteral("item 1"));
    QVERIFY(!f.stored(1).exists);
    QVERIFY(f.window->workspace().pendingFile());
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
    QVERIFY(f.actions().ActPost->isEnabled());

    // With the bytes back, a second post succeeds and adds no message, so the count stays at one.
    fixtures::writeBytes(photo, bytes);
    f.run(f.actions().ActPost);
    QCOMPARE(f.prompts.messages().size(), 1);
    QVERIFY(f.stored(1).fileContent == bytes);
    QVERIFY(!f.window->workspace().pendingFile());
}

void TestViewer::viewDocumentOpensTheStoredFile()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    const QString document = makeFile(f, "计划.docx");
    f.attach(document);
    f.run(f.actions().ActPost);
    f.select(2);
    // Item 2 has no file, so opening the document hands nothing to the shell.
    f.click("SpeedButton2");
    QVERIFY(f.shell.files.isEmpty());

    f.select(1);
    f.click("SpeedButton2");
    QCOMPARE(f.shell.files.size(), 1);
    // Item 1's stored bytes are written out under the file's name and handed to the shell.
    QVERIFY(f.shell.files[0].endsWith(QStringLiteral("/计划.docx")));
    QVERIFY(readBytes(f.shell.files[0]) == readBytes(document));
}

void TestViewer::viewerRestsWhileRefreshIsOff()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "photo.jpg"));
    f.run(f.actions().ActPost);
    f.select(2);
    QVERIFY(!f.visible(f.viewer().imageView()));

    {
        // While a ViewerPause exists, a selection change leaves the viewer as it was. Once it is
        // destroyed, selecting away and back shows the picture again.
        const tree::Workspace::ViewerPause pause(f.window->workspace());
        f.select(1);
        QVERIFY(!f.visible(f.viewer().imageView()));
    }
    f.select(2);
    f.select(1);
    QVERIFY(f.visible(f.viewer().imageView()));
}

// A move writes only the order: an item being edited stays so, with its file pending,
// and its row names the file only once the file is stored with it.
void TestViewer::moveKeepsAnEditAndItsFile_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<bool>("save");
    QTest::newRow("up, then save") << "ActUp" << true;
    QTest::newRow("down, then cancel") << "ActDown" << false;
}

void TestViewer::moveKeepsAnEditAndItsFile()
{
    QFETCH(QString, move);
    QFETCH(bool, save);
    ViewerFixture f;
    f.show();
    f.select(2);
    const QString photo = makeFile(f, "photo.jpg");
    f.attach(photo);
    // The move action is looked up by the object name given in the data row.
    f.run(f.window->findChild<QAction *>(move));
    QVERIFY(f.prompts.messages().isEmpty());
    // It takes the value of its neighbour (the items hold 1 to 4).
    QCOMPARE(f.storedField(2, "SORTID"), move == QLatin1String("ActUp") ? QStringLiteral("1") : QStringLiteral("3"));
    // The move writes SORTID at once, but EXT stays empty until the file is stored.
    QCOMPARE(f.storedField(2, "EXT"), QString());
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
    QVERIFY(f.actions().ActPost->isEnabled());
    QVERIFY(f.actions().ActCancel->isEnabled());
    QVERIFY(f.window->workspace().pendingFile());

    // Saving stores the file and EXT, while cancelling drops both. The new sort value stays either
    // way.
    f.run(save ? f.actions().ActPost : f.actions().ActCancel);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.storedField(2, "EXT"), save ? QStringLiteral("jpg") : QString());
    QCOMPARE(f.stored(2).exists, save);
    if (save)
        QVERIFY(f.stored(2).fileContent == readBytes(photo));
    QCOMPARE(f.storedField(2, "SORTID"), move == QLatin1String("ActUp") ? QStringLiteral("1") : QStringLiteral("3"));
}

void TestViewer::abandonedAttachmentIsNeverStored()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "plan.docx"));
    // Cancel drops the pending docx, and the later memo-only edit does not bring it back.
    f.run(f.actions().ActCancel);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Memo, QStringLiteral("只改备注"));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.storedField(1, "MEMO"), QStringLiteral("只改备注"));
    QVERIFY(!f.stored(1).exists);
}

void TestViewer::secondFileReplacesTheStoredObject()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    // .dat files are stored with an object. After the second post, the object holds the 7000 b
    // bytes and none of the 5000 a bytes.
    const QString first = f.file(QStringLiteral("a.dat"));
    const QString second = f.file(QStringLiteral("b.dat"));
    fixtures::writeBytes(first, QByteArray(5000, 'a'));
    fixtures::writeBytes(second, QByteArray(7000, 'b'));
    f.attach(first);
    f.run(f.actions().ActPost);
    f.attach(second);
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    const StoredFile stored = f.stored(1);
    QVERIFY(stored.fileContent == readBytes(second));
    QVERIFY(stored.content.contains(QByteArray(7000, 'b')));
    QVERIFY(!stored.content.contains(QByteArray(5000, 'a')));
    // The viewer shows the new file's text, beginning with its b bytes.
    QVERIFY(f.viewer().containerView()->shownText().startsWith(QStringLiteral("bbbb")));
}

// A picture shown after paging through a TIFF shows, whatever page the TIFF was at.
void TestViewer::pictureAfterPagingShows()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "scan.tif"));
    f.run(f.actions().ActPost);
    f.select(2);
    f.attach(makeFile(f, "photo.jpg"));
    f.run(f.actions().ActPost);
    f.select(1);
    // Item 1 is left on its third page, index 2.
    f.click("SpeedButton5");
    f.click("SpeedButton5");
    QCOMPARE(f.viewer().documents().image().pager().pageIndex(), 2);
    f.select(2);
    const QRgb shown = f.viewer().imageView()->image().pixel(0, 0);
    // The photo is dark green, so a pixel with strong green and little red proves it was drawn
    // rather than a grey TIFF page.
    QVERIFY2(qGreen(shown) > 100 && qRed(shown) < 30, qPrintable(QString::number(shown, 16)));
}

// Stored documents are shown straight from the database: showing them again and again
// writes nothing into the view folder, and nothing is left when the program ends.
void TestViewer::viewFolderHoldsOnlyWhatIsShown()
{
    ViewerFixture f;
    f.show();
    const QStringList made = {"one.docx", "two.pdf", "three.jpg", "four.tif"};
    // One file of each kind is stored, keys 1 to 4 taking the names in order.
    for (int key : {1, 2, 3, 4}) {
        f.select(key);
        f.attach(makeFile(f, made[key - 1]));
        f.run(f.actions().ActPost);
    }
    // The viewer's folder; the index copies into folders of its own.
    QStringList folders = QDir(QDir::tempPath()).entryList(
        {QStringLiteral("huijian-view-%1-*").arg(QCoreApplication::applicationPid())}, QDir::Dirs);
    // Folder names carry the process id, so folders from other runs are not counted, and index
    // folders are dropped by name.
    folders.removeIf([](const QString &name) { return name.contains(QStringLiteral("-index-")); });
    QCOMPARE(folders.size(), 1);
    const QString folder = QDir(QDir::tempPath()).filePath(folders.first());
    // 80 selections across all four kinds.
    for (int i = 0; i < 20; ++i) {
        for (int key : {1, 2, 3, 4})
            f.select(key);
    }
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList left;
    // Keeps paths relative to the folder for the failure message.
    while (files.hasNext())
        left << files.next().mid(folder.size() + 1);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));

    // Destroying the window removes its view folder.
    f.window.reset();
    QVERIFY(!QFileInfo::exists(folder));
}

void TestViewer::longOneLineTextShowsInPart()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    const QString path = f.file(QStringLiteral("data.json"));
    // A 1 MiB line plus two brackets, 1,048,578 bytes, against the under-70 KiB (71,680) that may
    // be shown.
    fixtures::writeBytes(path, "[" + QByteArray(1 << 20, '1') + "]");
    f.attach(path);
    // Attaching alone already shows the text, before any post.
    QCOMPARE(f.viewer().containerView()->page(), ContainerView::Text);
    const QString shown = f.viewer().containerView()->shownText();
    QVERIFY(shown.size() < 70 * 1024);
    QVERIFY(shown.endsWith(QStringLiteral("……（文件较长，这里只显示开头部分。）")));
}

void TestViewer::oversizedPictureIsRefusedWithANote()
{
    ViewerFixture f;
    f.temp.exec(QStringLiteral("update Document set Ext='tif' where KindCode=2"));
    store::Query insert(f.temp.db());
    insert.setSql(QString::fromLatin1(store::sql::InsertFileContent));
    insert.bind(QStringLiteral("KindCode"), 2);
    // The header claims 30000 × 30000, or 900 million pixels. The viewer leaves the image null and
    // sets a note rather than raising a prompt.
    insert.bindBlob(QStringLiteral("Filecontent"), fixtures::pictureClaimingSize("TIF", 30000, 30000));
    insert.execute();
    f.temp.db().commitRetaining();
    f.show();
    f.select(2);
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(f.visible(f.viewer().imageView()));
    QVERIFY(f.viewer().imageView()->image().isNull());
    QCOMPARE(f.viewer().imageView()->note(), QStringLiteral("图片太大（30000 × 30000 像素），无法显示。"));
}

// A picture inside an object (a kind the image viewer does not take) is decoded no larger
// than the screen, and one that would take too much memory is not decoded at all.
void TestViewer::packedPicturesAreBoundLikeStoredOnes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("shown");
    // A 6000 × 300 picture is decoded no wider than the screen. A 30000 × 30000 picture exists
    // only as a header claim and lands on the summary page.
    QTest::newRow("larger than the screen") << 6000 << 300 << true;
    QTest::newRow("beyond the memory bound") << 30000 << 30000 << false;
}

void TestViewer::packedPicturesAreBoundLikeStoredOnes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, shown);
    ViewerFixture f;
    const QString path = f.file(QStringLiteral("scan.png"));
    if (shown) {
        QImage wide(width, height, QImage::Format_RGB32);
        wide.fill(Qt::darkBlue);
        QVERIFY(wide.save(path, "PNG"));
    } else {
        fixtures::writeBytes(path, fixtures::pictureClaimingSize("PNG", width, height));
    }
    f.show();
    f.select(2);
    f.attach(path);
    f.run(f.actions().ActPost);
    f.select(1);
    f.select(2);
    QVERIFY(f.prompts.messages().isEmpty());
    ContainerView *view = f.viewer().containerView();
    QVERIFY(f.visible(view));
    if (shown) {
        QCOMPARE(view->page(), ContainerView::Image);
        const QImage image = f.viewer().documents().object().preview().image;
        QVERIFY2(image.width() <= view->screen()->size().width(), qPrintable(QString::number(image.width())));
        QVERIFY(image.width() < width);
    } else {
        QCOMPARE(view->page(), ContainerView::Summary);
        QVERIFY2(view->summaryText().contains(QStringLiteral("图片太大（30000 × 30000 像素），无法显示。")),
                 qPrintable(view->summaryText()));
    }
}

// Whatever the item before showed, an item with no stored file (a new one too) shows an
// empty viewer, and "查看文档" opens nothing.
void TestViewer::itemWithoutFileShowsNothing_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("newItem");
    QTest::newRow("after a PDF") << "report.pdf" << false;
    QTest::newRow("after a document") << "plan.docx" << false;
    QTest::newRow("after a picture") << "photo.jpg" << false;
    QTest::newRow("a new item after a PDF") << "report.pdf" << true;
    QTest::newRow("a new item after a document") << "plan.docx" << true;
}

void TestViewer::itemWithoutFileShowsNothing()
{
    QFETCH(QString, before);
    QFETCH(bool, newItem);
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, before));
    f.run(f.actions().ActPost);
    f.select(2);
    // Selecting away and back makes item 1 show its stored file before the item without a file is
    // reached.
    f.select(1);
    // ActAdd gives a new row; otherwise item 2, which has no file, is selected.
    if (newItem)
        f.run(f.actions().ActAdd);
    else
        f.select(2);
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(!f.visible(f.viewer().imageView()));
    QVERIFY(!f.visible(f.viewer().pdfView()));
    QVERIFY(!f.visible(f.viewer().containerView()));
    f.click("SpeedButton2");
    QVERIFY(f.shell.files.isEmpty());
    QVERIFY(f.prompts.messages().isEmpty());
}

// No application is registered for the packed file's kind: the user is told, instead of
// nothing happening.
void TestViewer::openingWithoutAProgramSaysSo()
{
    ViewerFixture f;
    f.show();
    f.select(1);
    f.attach(makeFile(f, "plan.docx"));
    f.run(f.actions().ActPost);
    // The shell still receives the file but reports that it cannot open it, and the user gets a
    // message naming the file.
    f.shell.canOpenFiles = false;
    f.click("SpeedButton2");
    QCOMPARE(f.shell.files.size(), 1);
    QCOMPARE(f.prompts.messages(), QStringList{"没有设置可以打开这类文件（plan.docx）的程序。"});
}

// Older workstations took the extension from the first dot of a name: such items are
// mended when the tree loads, shown by their kind, and read by the index anew.
void TestViewer::olderExtensionsAreMended()
{
    ViewerFixture f;
    const QString pdf = makeFile(f, QStringLiteral("scan.pdf"));
    // Each Ext comes from a wrong dot: 03.1 for a title ending .pdf, and zh-c for a path ending
    // .odt.
    f.temp.exec(QStringLiteral("update Document set Title='扫描件2024.03.15.pdf', Ext='03.1' where KindCode=2"));
    f.temp.exec(QStringLiteral("update Document set Title='第四章', FileName='/home/u/ch04.zh-cn.odt', Ext='zh-c' where KindCode=3"));
    // Item 4's title has dots, but its Ext, txt, already stands and is kept.
    f.temp.exec(QStringLiteral("update Document set Title='v1.2.3 notes', Ext='txt' where KindCode=4"));
    // The name it was attached from proves its extension, whatever its title says now.
    f.temp.exec(QStringLiteral("update Document set Title='report.docx (old).txt', FileName='/home/u/report.docx', "
                               "Ext='docx' where KindCode=1"));
    store::Query insert(f.temp.db());
    insert.setSql(QString::fromLatin1(store::sql::InsertFileContent));
    insert.bind(QStringLiteral("KindCode"), 2);
    insert.bindBlob(QStringLiteral("Filecontent"), readBytes(pdf));
    insert.execute();
    // Item 2's file already has an FT_TEXT row, so it is mending that has to queue the file again
    // in FT_CHANGE.
    f.temp.exec(QStringLiteral("insert into FT_TEXT (KindCode, BlobId, State) values (2, 1, 2)"));
    f.temp.db().commitRetaining();

    // The mending happens once the tree loads on show, before any selection.
    f.show();
    QCOMPARE(f.storedField(2, "EXT"), QStringLiteral("pdf"));
    QCOMPARE(f.storedField(3, "EXT"), QStringLiteral("odt"));
    QCOMPARE(f.storedField(4, "EXT"), QStringLiteral("txt"));
    QCOMPARE(f.storedField(1, "EXT"), QStringLiteral("docx"));
    store::Query kept(f.temp.db());
    // Its file is read again by the index, under its mended extension.
    kept.setSql(QStringLiteral("select count(*) from FT_CHANGE where KindCode=2"));
    kept.open();
    QVERIFY(kept.next());
    QVERIFY(store::toInt(kept.value(0)) > 0);
    kept.close();
    f.select(2);
    QVERIFY(f.visible(f.viewer().pdfView()));
    QCOMPARE(f.viewer().pdfDocument()->pageCount(), 1);
}

// A file shown by its summary speaks the program's language, whatever the desktop's,
// and has a picture of its type, a plain file's when its type is unknown.
void TestViewer::summaryIsInChinese_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("size");
    // 5 bytes read as 5 字节. The docx row's 3008 bytes read as 2.9 KB, since 3008 / 1024 is about
    // 2.94.
    QTest::newRow("unknown data") << "未知数据.dat" << QByteArray("\x00\x01\x02\xff\xfe", 5) << "类型：未知类型的文件"
                                  << "大小：5 字节";
    QTest::newRow("a Word document") << "报告.docx" << (QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(3000, '\0'))
                                     << "Word" << "大小：2.9 KB";
}

void TestViewer::summaryIsInChinese()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, type);
    QFETCH(QString, size);
    ViewerFixture f;
    const QString path = f.file(name);
    fixtures::writeBytes(path, bytes);
    f.show();
    f.select(2);
    f.attach(path);
    f.run(f.actions().ActPost);
    f.select(1);
    f.select(2);
    ContainerView *view = f.viewer().containerView();
    // A Word document is first tried by the converter, which finds nothing to show.
    QTRY_COMPARE(view->page(), ContainerView::Summary);
    // Waits up to 60 seconds for the placeholder to leave the summary.
    QTRY_VERIFY_WITH_TIMEOUT(!view->summaryText().contains(QStringLiteral("正在生成预览")), 60000);
    const QString summary = view->summaryText();
    QVERIFY2(summary.contains(QStringLiteral("文件名：") + name), qPrintable(summary));
    QVERIFY2(summary.contains(type) && summary.contains(size), qPrintable(summary));
    // No English from system type names or units appears in the summary.
    QVERIFY2(!summary.contains(QStringLiteral("unknown")) && !summary.contains(QStringLiteral("kB"))
                 && !summary.contains(QStringLiteral("Microsoft")),
             qPrintable(summary));
    QVERIFY(!view->summaryIcon().isNull());
}

// At 640 × 480 the tree keeps its width whatever kind of file is shown beside it.
void TestViewer::layoutHoldsStillWhateverIsShown()
{
    ViewerFixture f;
    f.show();
    const QStringList files = {"scan.tif", "report.pdf", "note.txt", "plan.docx"};
    for (int key = 1; key <= 4; ++key) {
        f.select(key);
        f.attach(makeFile(f, files[key - 1]));
        f.run(f.actions().ActPost);
    }
    // showNormal and then resize put the window at 640 × 480.
    f.window->showNormal();
    f.window->resize(640, 480);
    QApplication::processEvents();
    auto *tree = f.window->findChild<QWidget *>(QStringLiteral("TreeView"));
    QList<int> widths;
    // Item 1's TIFF alternates with each other kind, and the tree's width is read after each
    // selection.
    for (int key : {4, 1, 2, 1, 3, 1, 4}) {
        f.select(key);
        QApplication::processEvents();
        widths << tree->width();
    }
    QVERIFY2(std::all_of(widths.begin(), widths.end(), [&](int width) { return width == widths.first(); }),
             qPrintable(QStringList([&] {
                 QStringList texts;
                 for (int width : widths)
                     texts << QString::number(width);
                 return texts;
             }()).join(QLatin1Char(' '))));
    // The width also has to be over 200, so a collapsed tree cannot pass by staying constant.
    QVERIFY(widths.first() > 200);
}

HUIJIAN_TEST_MAIN(TestViewer)
#include "tst_viewer.moc"
