// Finding words inside stored documents: the text of each format read and kept, the
// index's terms, the content search through them, files replaced, databases of older
// programs, and files that must be recorded as having no text without harm.

#include "content/filestore.h"
#include "content/fileversions.h"
#include "content/search.h"
#include "fixturefiles.h"
#include "formats/extraction.h"
#include "formats/officeconversion.h"
#include "fulltext/indexing.h"
#include "fulltext/textindex.h"
#include "fulltext/terms.h"
#include "store/fileversion.h"
#include "store/indextables.h"
#include "store/query.h"
#include "storedvalues.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "officefiles.h"
#include "scannedpages.h"
#include "scanning/pagesfile.h"
#include "zipfiles.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"
#include "ui/tfrmmain.h"
#include "windowfixture.h"
#include "ui/viewerpanel.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QStatusBar>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QStringEncoder>

#include <atomic>
#include <thread>


using Mode = content::Search::Mode;

namespace {

QByteArray pdf(const QString &text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
        painter.drawText(QPointF(50, 50), text);
    }
    return fixtures::readBytes(path);
}

// A picture as PNG, blank (white) unless told to keep what it holds.
QByteArray pngOf(QImage picture, bool blank = true)
{
    if (blank)
        picture.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

QByteArray gb2312Bytes(const QString &text)
{
    QStringEncoder encoder("GB2312");
    return encoder.encode(text);
}

QByteArray gb18030(const QString &text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// Takes a database back to before the index had tables: an older program's.
void dropIndexTables(TempDatabase &temp)
{
    for (const char *sql : {"drop trigger FT_BLOBFILE_CHANGED", "drop table FT_CHANGE", "drop table FT_POSTING",
                            "drop table FT_BATCH", "drop table FT_STATE", "drop table FT_TEXT", "drop sequence FT_SEQ",
                            "drop sequence FT_TEXT_SEQ", "drop sequence FT_BATCH_SEQ"})
        temp.exec(QString::fromLatin1(sql));
    temp.db().commitRetaining();
}

struct Fixture
{
    TempDatabase temp;
    tree::Workspace ws{temp.db()};
    content::Search search{ws};
    QTemporaryDir files;

    explicit Fixture(int items = 8)
    {
        QStringList rows;
        for (int key = 1; key <= items; ++key)
            rows << QStringLiteral("%1|0|1|%1|item %1").arg(key);
        insertItems(temp, rows);
    }
    // Stores a file for an item as a save does.
    void store(qint64 key, const QString &ext, const QByteArray &bytes)
    {
        const QString path = files.filePath(QStringLiteral("file%1.%2").arg(key).arg(ext));
        fixtures::writeBytes(path, bytes);
        temp.exec(QStringLiteral("update Document set Ext='%1' where KindCode=%2").arg(ext).arg(key));
        content::storeContent(temp.db(), key, path, nullptr, -1);
        temp.db().commitRetaining();
    }
    int index()
    {
        fulltext::Indexing indexing(temp.db(), fulltext::Indexing::defaultExtractProgram());
        return indexing.run({});
    }
    // Every item a content search selects, press after press, in tree order.
    QList<qint64> found(const QString &text)
    {
        if (ws.tree().root()->childCount() == 0)
            ws.load(QStringLiteral("admin"), true);
        ws.search().text.clear();
        QList<qint64> keys;
        while (search.next(Mode::Content, text) && !keys.contains(ws.currentKey()))
            keys << ws.currentKey();
        return keys;
    }
    QString state(qint64 key)
    {
        return storedValue(temp.db(), QStringLiteral("select State from FT_TEXT where KindCode=%1").arg(key));
    }
};

}

class TestFullText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void terms();
    void findsExactlyWhatTheTextHolds_data();
    void findsExactlyWhatTheTextHolds();
    void wildcardsAreCharactersBeforeIndexingToo();
    void savesNeverFailWhileTheirFilesAreIndexed();
    void twoWorkstationsNeverReadOneFileTwice();
    void searchesMissNothingWrittenWhileTheyLooked();
    void aFileAnotherWorkstationReadsIsLeftToIt();
    void olderTermIndexIsMovedWithoutLosingAWord();
    void batchesAreKeptFew();
    void batchesOfANewerFormatAreLeftAlone();
    void foundDocumentOpensWhereTheWordsStand();
    void formats_data();
    void formats();
    void replacedFileIsFoundByItsNewText();
    void textOfAnotherVersionOfTheBlobIsNotTaken_data();
    void textOfAnotherVersionOfTheBlobIsNotTaken();
    void filesWithoutTextHaveNoWordsToFind();
    void copiesGoWhereTheNextStartSweeps();
    void whatCannotBeReadHereIsSaid();
    void textsKeptByAnOlderVersionAreComparedAnew();
    void olderDatabaseIsIndexedInTheBackground();
    void missingIndexesAreMade();
    void converterProfilesAreNeverShared();
    void converterLeftoversGoAtTheNextConversion();
    void readerThatOutgrowsItsMemoryReadsNoText();
    void scannedPagesAreFoundByTheirWords();
    void scanIsRecognisedInTheBackground();
    void scansAreLeftToAWorkstationThatCanRecogniseThem();
    void binnedItemsAreNotFound();
    void badInput_data();
    void badInput();
};

// Text is kept normalized; a searched text's terms are among those of any document that
// holds it, and its pairs cover every character of it.
void TestFullText::terms()
{
    QCOMPARE(fulltext::normalized(QStringLiteral("内\n容  Report\tTWO")), QStringLiteral("内容report two"));
    // No blank beside a Han character, unless punctuation is on the other side.
    QCOMPARE(fulltext::normalized(QStringLiteral("会议 ab\r\n纪要")), QStringLiteral("会议ab纪要"));
    QCOMPARE(fulltext::normalized(QStringLiteral("PAM 的配置 3 月")), QStringLiteral("pam的配置3月"));
    QCOMPARE(fulltext::normalized(QStringLiteral("会议 ， ab")), QStringLiteral("会议 ， ab"));
    // A searched text's terms: its character, its pair, or pairs that cover it.
    struct Case
    {
        const char *text;
        std::vector<quint32> offsets;
    };
    for (const Case &c : {Case{"议", {0}}, Case{"会议", {0}}, Case{"议纪要", {0, 1}}, Case{"port", {0, 2}},
                          Case{"要 report", {0, 2, 4, 6}},
                          Case{"要 repor", {0, 2, 4, 5}}}) {
        const QString text = QString::fromUtf8(c.text);
        const std::vector<fulltext::SearchTerm> terms = fulltext::searchTerms(fulltext::codePoints(text));
        std::vector<quint32> offsets;
        for (const fulltext::SearchTerm &term : terms) {
            offsets.push_back(term.offset);
            const bool pair = text.size() > 1;
            QCOMPARE(fulltext::hasPositions(term.term), pair);
            QCOMPARE(term.term, pair ? fulltext::pairTerm(text[term.offset].unicode(), text[term.offset + 1].unicode())
                                     : fulltext::characterTerm(text[0].unicode()));
        }
        QCOMPARE(offsets, c.offsets);
    }
}

// What the index finds in kept texts, one case per row: the text is substring of the
// normalized text, nothing looser.
void TestFullText::findsExactlyWhatTheTextHolds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("items");
    QTest::newRow("one character") << "议" << QList<qint64>{1, 3};
    QTest::newRow("two characters") << "会议" << QList<qint64>{1, 3};
    QTest::newRow("three") << "会议纪" << QList<qint64>{1};
    QTest::newRow("pairs present, apart") << "议会议" << QList<qint64>{};
    QTest::newRow("one character repeated") << "哈哈哈" << QList<qint64>{2};
    QTest::newRow("repeated once too often") << "哈哈哈哈" << QList<qint64>{};
    QTest::newRow("at the very end") << "结束" << QList<qint64>{3};
    QTest::newRow("two letters inside a word") << "PC" << QList<qint64>{2};
    QTest::newRow("number and character") << "3月" << QList<qint64>{2};
    QTest::newRow("percent is a character") << "50%" << QList<qint64>{3};
    QTest::newRow("underscore is a character") << "5_" << QList<qint64>{};
    QTest::newRow("percent between") << "0%的" << QList<qint64>{3};
    QTest::newRow("in no text") << "不存在" << QList<qint64>{};
}

void TestFullText::findsExactlyWhatTheTextHolds()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, items);
    Fixture f;
    f.store(1, QStringLiteral("txt"), QStringLiteral("会议纪要，议题").toUtf8());
    f.store(2, QStringLiteral("txt"), QStringLiteral("哈哈哈 PCs 3月").toUtf8());
    f.store(3, QStringLiteral("txt"), QStringLiteral("议会 增长50%的会议结束").toUtf8());
    QCOMPARE(f.index(), 3);
    QCOMPARE(f.found(text), items);
}

void TestFullText::formats_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("items");
    QTest::newRow("two characters, PDF") << "季度" << QList<qint64>{1};
    QTest::newRow("two characters, across Word's runs") << "同条" << QList<qint64>{2};
    QTest::newRow("two characters, spreadsheet") << "预算" << QList<qint64>{3};
    QTest::newRow("two characters, GB 18030 text") << "纪要" << QList<qint64>{4};
    QTest::newRow("two characters, UTF-8 text") << "总结" << QList<qint64>{5};
    QTest::newRow("in several formats") << "办公" << QList<qint64>{1, 2, 3, 4, 5};
    QTest::newRow("one character") << "算" << QList<qint64>{3};
    QTest::newRow("four characters") << "工作总结" << QList<qint64>{5};
    QTest::newRow("Latin and Chinese, either case") << "总结 REPORT2026" << QList<qint64>{5};
    QTest::newRow("a word inside a longer one") << "port20" << QList<qint64>{5};
    QTest::newRow("across a line break") << "内容" << QList<qint64>{4};
    QTest::newRow("Latin then Chinese, no blank") << "PAM的配置" << QList<qint64>{7, 8};
    QTest::newRow("Latin then Chinese, a blank") << "PAM 的配置" << QList<qint64>{7, 8};
    QTest::newRow("Chinese then a number, blanks") << "第 3 章" << QList<qint64>{8};
    QTest::newRow("pairs present, text not") << "预纪" << QList<qint64>{};
    QTest::newRow("in no document") << "不存在" << QList<qint64>{};
}

void TestFullText::formats()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, items);
    Fixture f;
    f.store(1, QStringLiteral("pdf"), pdf(QStringLiteral("季度报告 办公室")));
    f.store(2, QStringLiteral("docx"), officefiles::docx({QStringLiteral("合同条款"), QStringLiteral("办公用品")}));
    f.store(3, QStringLiteral("xlsx"), officefiles::xlsx({QStringLiteral("预算表格"), QStringLiteral("办公费用")}));
    f.store(4, QStringLiteral("txt"), gb18030(QStringLiteral("会议纪要\r\n办公内\r\n容")));
    f.store(5, QStringLiteral("txt"), QStringLiteral("工作总结 Report2026 办公").toUtf8());
    f.store(6, QStringLiteral("jpg"), QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
    f.store(7, QStringLiteral("txt"), QStringLiteral("PAM 的配置说明").toUtf8());
    f.store(8, QStringLiteral("txt"), QStringLiteral("系统PAM的配置 第3章").toUtf8());
    QCOMPARE(f.index(), 8);
    QCOMPARE(f.state(1), QStringLiteral("1"));
    QCOMPARE(f.state(6), QStringLiteral("2"));
    QCOMPARE(f.found(text), items);
    // Read once: a second pass finds nothing to do.
    QCOMPARE(f.index(), 0);
}

// The old text counts no more once its file is replaced, and the new one is found once
// read. The save never waits for the index: another workstation's indexer may hold the
// item's index rows while the file is stored.
void TestFullText::replacedFileIsFoundByItsNewText()
{
    Fixture f;
    f.store(1, QStringLiteral("txt"), QStringLiteral("旧的文字").toUtf8());
    f.index();
    QCOMPARE(f.found(QStringLiteral("旧的")), QList<qint64>{1});
    QCOMPARE(f.found(QStringLiteral("旧的文字")), QList<qint64>{1});
    store::Database indexer;
    indexer.open(f.temp.path());
    store::Query hold(indexer);
    for (const char *sql : {"update FT_TEXT set State=State where KindCode=1", "update FT_STATE set Poster='x'",
                            "update FT_POSTING set BatchId=BatchId", "update FT_BATCH set Docs=Docs"}) {
        hold.setSql(QString::fromLatin1(sql));
        hold.execute();
    }
    f.store(1, QStringLiteral("docx"), officefiles::docx({QStringLiteral("新的文字")}));
    indexer.rollbackRetaining();
    QCOMPARE(f.found(QStringLiteral("旧的")), QList<qint64>{});
    QCOMPARE(f.found(QStringLiteral("旧的文字")), QList<qint64>{});
    QCOMPARE(f.index(), 1);
    QCOMPARE(f.found(QStringLiteral("新的")), QList<qint64>{1});
    QCOMPARE(f.found(QStringLiteral("旧的")), QList<qint64>{});
}

// A kept text names the version of the file it was read from: the blob's id with its
// size. One kept with the bare id (an older program), or read from a blob whose id the
// engine gave again to a file of another size, is not the item's text: a database that
// comes without the change trigger (an older one) has its files compared once, and
// such a file is read again.
void TestFullText::textOfAnotherVersionOfTheBlobIsNotTaken_data()
{
    QTest::addColumn<qint64>("sizeChange"); // -1: the bare id
    QTest::newRow("bare blob id") << qint64(-1);
    QTest::newRow("same id, another size") << qint64(7);
}

void TestFullText::textOfAnotherVersionOfTheBlobIsNotTaken()
{
    QFETCH(qint64, sizeChange);
    Fixture f;
    const QByteArray bytes = QStringLiteral("新的文字").toUtf8();
    f.store(1, QStringLiteral("txt"), bytes);
    f.index();
    store::Query stored(f.temp.db());
    stored.setSql(QStringLiteral("select FileContent from BlobFile where KindCode=1"));
    stored.open();
    QVERIFY(stored.next());
    const qint64 blobId = stored.blobId(QStringLiteral("FILECONTENT"));
    stored.close();
    const qint64 kept = sizeChange < 0 ? blobId : store::fileVersion(blobId, bytes.size() + sizeChange);
    stored.setSql(QStringLiteral("update FT_TEXT set BlobId=:V where KindCode=1"));
    stored.bind(QStringLiteral("V"), kept);
    stored.execute();
    stored.setSql(QStringLiteral("update FT_STATE set Scanned=0"));
    stored.execute();
    f.temp.db().commitRetaining();
    QCOMPARE(f.index(), 1);
    QCOMPARE(f.found(QStringLiteral("新的文字")), QList<qint64>{1});
    QCOMPARE(f.index(), 0);
}

// The stored bytes are searched only for files the index has not read: a binary file
// recorded as having no text never matches a character by chance.
void TestFullText::filesWithoutTextHaveNoWordsToFind()
{
    Fixture f;
    const QByteArray bytes("\x00\x01\xCE\xB4\x02\xFF", 6); // "未" in GB 2312, by chance
    auto storeObject = [&f, &bytes](qint64 key) {
        const QString path = f.files.filePath(QStringLiteral("data%1.dat").arg(key));
        fixtures::writeBytes(path, bytes);
        f.temp.exec(QStringLiteral("update Document set Ext='dat' where KindCode=%1").arg(key));
        QBuffer object;
        object.setData(bytes);
        object.open(QIODevice::ReadOnly);
        content::storeContent(f.temp.db(), key, path, &object, -1);
        f.temp.db().commitRetaining();
    };
    storeObject(1);
    QCOMPARE(f.index(), 1);
    QCOMPARE(f.state(1), QStringLiteral("2"));
    storeObject(2);
    QCOMPARE(f.found(QStringLiteral("未")), QList<qint64>{2});
}

// "%" and "_" are the characters themselves when the stored bytes of a file not read
// yet are searched, as they are in the index.
void TestFullText::wildcardsAreCharactersBeforeIndexingToo()
{
    Fixture f;
    const QString path = f.files.filePath(QStringLiteral("a.pdf"));
    fixtures::writeBytes(path, pdf(QStringLiteral("不读")));
    f.temp.exec(QStringLiteral("update Document set Ext='pdf' where KindCode=1"));
    QBuffer object;
    object.setData(QByteArray("BDOC") + gb2312Bytes(QStringLiteral("增长50%以上")));
    object.open(QIODevice::ReadOnly);
    content::storeContent(f.temp.db(), 1, path, &object, -1);
    f.temp.db().commitRetaining();
    QCOMPARE(f.found(QStringLiteral("50%")), QList<qint64>{1});
    QCOMPARE(f.found(QStringLiteral("5_")), QList<qint64>{});
    QCOMPARE(f.found(QStringLiteral("增长%以上")), QList<qint64>{});
}

// A save writes the file and nothing of the index: an indexer at work on the same items
// on another connection never makes it fail, and the last version of each is the one
// found at the end.
void TestFullText::savesNeverFailWhileTheirFilesAreIndexed()
{
    Fixture f(2);
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    QString indexerError;
    std::thread indexer([&] {
        store::Database db;
        db.open(f.temp.path());
        fulltext::Indexing indexing(db, fulltext::Indexing::defaultExtractProgram(), &stop);
        while (!stop) {
            try {
                indexing.run({});
            } catch (const std::exception &error) {
                indexerError = QString::fromUtf8(error.what());
            }
            ++passes;
        }
        db.close();
    });
    // Ended whatever way the test ends.
    const auto ending = qScopeGuard([&] {
        stop = true;
        if (indexer.joinable())
            indexer.join();
    });
    constexpr int Saves = 40;
    for (int i = 0; i < Saves; ++i) {
        const QString text = QStringLiteral("第%1版 文字").arg(i);
        try {
            if (i % 4 < 2)
                f.store(1 + i % 2, QStringLiteral("docx"), officefiles::docx({text}));
            else
                f.store(1 + i % 2, QStringLiteral("txt"), text.toUtf8());
        } catch (const std::exception &error) {
            QFAIL(qPrintable(QStringLiteral("save %1 failed: %2").arg(i).arg(QString::fromUtf8(error.what()))));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(passes > 2, 120000);
    stop = true;
    indexer.join();
    QCOMPARE(indexerError, QString());
    f.index();
    QCOMPARE(f.found(QStringLiteral("第%1版").arg(Saves - 1)), QList<qint64>{2});
    QCOMPARE(f.found(QStringLiteral("第%1版").arg(Saves - 2)), QList<qint64>{1});
    QCOMPARE(f.found(QStringLiteral("第%1版").arg(Saves - 3)), QList<qint64>{});
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from FT_CHANGE")), QStringLiteral("0"));
}

// Each workstation claims a file before it reads it: two at work on the same files at
// once read each file once between them.
void TestFullText::twoWorkstationsNeverReadOneFileTwice()
{
    constexpr int Files = 8;
    Fixture f(Files);
    for (int key = 1; key <= Files; ++key)
        f.store(key, QStringLiteral("docx"), officefiles::docx({QStringLiteral("文件%1号").arg(key)}));
    std::atomic<int> ready{0};
    int reads[2] = {0, 0};
    auto workstation = [&](int which) {
        store::Database db;
        db.open(f.temp.path());
        fulltext::Indexing indexing(db, fulltext::Indexing::defaultExtractProgram());
        indexing.setWorkstation(QStringLiteral("station %1").arg(which));
        ++ready;
        while (ready < 2) {
        }
        reads[which] = indexing.run({});
        db.close();
    };
    std::thread first(workstation, 0);
    std::thread second(workstation, 1);
    first.join();
    second.join();
    QCOMPARE(reads[0] + reads[1], Files);
    f.index();
    for (int key = 1; key <= Files; ++key)
        QCOMPARE(f.found(QStringLiteral("文件%1号").arg(key)), QList<qint64>{key});
}

// Change numbers are taken in turn, each holder committing before the next takes one: a
// search that looked while one workstation was keeping a text misses nothing written
// then, and a file taken away takes its words with it at once.
void TestFullText::searchesMissNothingWrittenWhileTheyLooked()
{
    Fixture f(6);
    for (int key = 1; key <= 5; ++key)
        f.store(key, QStringLiteral("txt"), QStringLiteral("甲乙丙丁%1").arg(key).toUtf8());
    f.index();
    QCOMPARE(f.found(QStringLiteral("甲乙")), (QList<qint64>{1, 2, 3, 4, 5}));

    store::Database first;
    first.open(f.temp.path());
    fulltext::keepText(first, 6, 1, QStringLiteral("甲乙庚辛"), 0);
    std::atomic<bool> kept{false};
    std::thread second([&] {
        store::Database db;
        db.open(f.temp.path());
        fulltext::keepText(db, 1, 1, QStringLiteral("别的文字"), 0);
        db.commitRetaining();
        kept = true;
        db.close();
    });
    QTest::qWait(300);
    QVERIFY(!kept);
    QCOMPARE(f.found(QStringLiteral("甲乙")), (QList<qint64>{1, 2, 3, 4, 5}));
    first.commitRetaining();
    second.join();
    first.close();
    f.index();
    QCOMPARE(f.found(QStringLiteral("甲乙")), (QList<qint64>{2, 3, 4, 5, 6}));
    QCOMPARE(f.found(QStringLiteral("别的")), QList<qint64>{1});

    f.temp.exec(QStringLiteral("delete from BlobFile where KindCode=2"));
    f.temp.db().commitRetaining();
    f.index();
    QCOMPARE(f.found(QStringLiteral("甲乙")), (QList<qint64>{3, 4, 5, 6}));
}

// A file another workstation has claimed is left to it; once its claim has expired (it
// vanished mid-read) the file is taken over, and a text that workstation keeps late
// never replaces the newer one.
void TestFullText::aFileAnotherWorkstationReadsIsLeftToIt()
{
    Fixture f(1);
    f.store(1, QStringLiteral("txt"), QStringLiteral("旧的文字").toUtf8());
    const qint64 first = storedValue(f.temp.db(), QStringLiteral("select max(Seq) from FT_CHANGE")).toLongLong();
    f.temp.exec(QStringLiteral("update FT_CHANGE set Owner='station A', Claimed=current_timestamp"));
    f.temp.db().commitRetaining();
    QCOMPARE(f.index(), 0);
    QCOMPARE(f.state(1), QStringLiteral("<none>"));

    f.temp.exec(QStringLiteral("update FT_CHANGE set Claimed=dateadd(-11 minute to current_timestamp)"));
    f.store(1, QStringLiteral("txt"), QStringLiteral("新的文字").toUtf8());
    QCOMPARE(f.index(), 1);
    QVERIFY(!fulltext::keepText(f.temp.db(), 1, 1, QStringLiteral("旧的文字"), first));
    f.temp.db().commitRetaining();
    f.index();
    QCOMPARE(f.found(QStringLiteral("新的")), QList<qint64>{1});
    QCOMPARE(f.found(QStringLiteral("旧的")), QList<qint64>{});
}

// A database whose index is the older one, a row per term per item, keeps its texts and
// loses that table: the texts go into the new index without a file read again, and every
// word is found as before.
void TestFullText::olderTermIndexIsMovedWithoutLosingAWord()
{
    Fixture f(3);
    const QStringList texts{QStringLiteral("年度总结 Report"), QStringLiteral("会议纪要"), QStringLiteral("预算表格")};
    for (int key = 1; key <= 3; ++key)
        f.store(key, QStringLiteral("txt"), texts[key - 1].toUtf8());
    dropIndexTables(f.temp);
    f.temp.exec(QStringLiteral("create table FT_TEXT (KINDCODE integer not null, BLOBID bigint not null, "
                               "STATE smallint not null, BODY blob sub_type binary, constraint PK_FT_TEXT primary key (KINDCODE))"));
    f.temp.exec(QStringLiteral("create table FT_TERM (TERM bigint not null, KINDCODE integer not null)"));
    f.temp.exec(QStringLiteral("create index IX_FT_TERM on FT_TERM (TERM)"));
    f.temp.db().commitRetaining();
    for (int key = 1; key <= 3; ++key) {
        store::Query old(f.temp.db());
        old.setSql(QStringLiteral("select FileContent, octet_length(FileContent) from BlobFile where KindCode=:K"));
        old.bind(QStringLiteral("K"), qint64(key));
        old.open();
        QVERIFY(old.next());
        const qint64 version = store::fileVersion(old.blobId(QStringLiteral("FILECONTENT")), store::toInt(old.value(1)));
        old.close();
        old.setSql(QStringLiteral("insert into FT_TEXT (KindCode, BlobId, State, Body) values (:K, :V, 1, :B)"));
        old.bind(QStringLiteral("K"), qint64(key));
        old.bind(QStringLiteral("V"), version);
        old.bindBlob(QStringLiteral("B"), fulltext::normalized(texts[key - 1]).toUtf8());
        old.execute();
        old.setSql(QStringLiteral("insert into FT_TERM (Term, KindCode) values (:T, :K)"));
        old.bind(QStringLiteral("T"), qint64(1000 + key));
        old.bind(QStringLiteral("K"), qint64(key));
        old.execute();
    }
    f.temp.db().commitRetaining();

    store::ensureIndexTables(f.temp.db());
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME='FT_TERM'")),
             QStringLiteral("0"));
    QCOMPARE(f.index(), 0);
    for (const QString &word : {QStringLiteral("总结"), QStringLiteral("report"), QStringLiteral("纪要"), QStringLiteral("预算表")})
        QCOMPARE(f.found(word).size(), 1);
}

// Each pass that reads files makes a batch; small batches are built again as one once
// there are several, and a batch whose items mostly lost their files is built again
// from those left.
void TestFullText::batchesAreKeptFew()
{
    constexpr int Files = 12;
    Fixture f(Files);
    for (int key = 1; key <= Files; ++key) {
        f.store(key, QStringLiteral("txt"), QStringLiteral("文件%1号").arg(key).toUtf8());
        QCOMPARE(f.index(), 1);
    }
    QVERIFY(storedValue(f.temp.db(), QStringLiteral("select count(*) from FT_BATCH")).toInt() < 8);
    for (int key = 1; key <= Files; ++key)
        QCOMPARE(f.found(QStringLiteral("文件%1号").arg(key)), QList<qint64>{key});

    f.temp.exec(QStringLiteral("delete from BlobFile where KindCode<=8"));
    f.temp.db().commitRetaining();
    QCOMPARE(f.index(), 8);
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select sum(Docs) from FT_BATCH")), QStringLiteral("4"));
    QCOMPARE(f.found(QStringLiteral("文件")), (QList<qint64>{9, 10, 11, 12}));
}

// A PDF found by its words opens at the first page that holds them, with each place
// marked, and the status bar says on which pages they stand.
void TestFullText::foundDocumentOpensWhereTheWordsStand()
{
    WindowFixture f;
    insertItems(f.temp, {QStringLiteral("1|0|1|0|目录"), QStringLiteral("2|0|1|1|手册")});
    QByteArray manual;
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("manual.pdf"));
        QPdfWriter writer(path);
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
        for (const QString &text : {QStringLiteral("第一页 目录"), QStringLiteral("第二页 说明"), QStringLiteral("第三页 安装步骤")}) {
            if (text != QStringLiteral("第一页 目录"))
                writer.newPage();
            painter.drawText(QPointF(50, 400), text);
        }
        painter.end();
        manual = fixtures::readBytes(path);
    }
    QTemporaryDir files;
    const QString path = files.filePath(QStringLiteral("manual.pdf"));
    fixtures::writeBytes(path, manual);
    f.temp.exec(QStringLiteral("update Document set Ext='pdf' where KindCode=2"));
    content::storeContent(f.temp.db(), 2, path, nullptr, -1);
    f.temp.db().commitRetaining();
    fulltext::Indexing indexing(f.temp.db(), fulltext::Indexing::defaultExtractProgram());
    QCOMPARE(indexing.run({}), 1);

    f.show();
    f.window->resize(1000, 700);
    f.child<QRadioButton>("RadioContent")->click();
    f.child<QLineEdit>("Edit1")->setText(QStringLiteral("安装步骤"));
    QTest::mouseClick(f.child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(f.window->workspace().currentKey(), 2);
    MarkedPdfView *view = f.window->viewer().pdfView();
    QTRY_COMPARE(view->marks().size(), size_t(1));
    QCOMPARE(view->marks().front().page, 2);
    QVERIFY(!view->marks().front().rectangles.isEmpty());
    // Scrolled to the third page: it is in sight, the first is not at the top.
    QVERIFY(view->pageRect(2).intersects(view->viewport()->rect()));
    QVERIFY(view->pageRect(0).top() < 0);
    QTRY_VERIFY2(f.window->statusPanelText(1).contains(QStringLiteral("第 3 页")), qPrintable(f.window->statusPanelText(1)));
}

// The index reads a stored file from a copy in a folder named as the program's other
// scratch folders, which the next start removes should this program be killed meanwhile.
void TestFullText::copiesGoWhereTheNextStartSweeps()
{
    Fixture f;
    f.store(1, QStringLiteral("pdf"), pdf(QStringLiteral("季度报告")));
    // A reader that tells which file it was given.
    const QString told = f.files.filePath(QStringLiteral("told"));
    const QString reader = f.files.filePath(QStringLiteral("reader.sh"));
    fixtures::writeBytes(reader, QStringLiteral("#!/bin/sh\necho \"$2\" > '%1'\nexit 1\n").arg(told).toUtf8());
    QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    fulltext::Indexing indexing(f.temp.db(), reader);
    QCOMPARE(indexing.run({}), 1);
    const QString copy = QString::fromUtf8(fixtures::readBytes(told)).trimmed();
    const QString folder = QFileInfo(copy).absolutePath();
    QVERIFY2(QDir(folder).dirName().startsWith(QStringLiteral("huijian-view-%1-index-").arg(QCoreApplication::applicationPid())),
             qPrintable(copy));
    QVERIFY(!QFileInfo::exists(folder));
}

// A file whose content inflates without end (a PDF's stream) takes its reader past its
// memory limit: the reader ends, and the file counts as one without text, instead of the
// reader taking the machine's memory. A reader within the limit reads as ever.
void TestFullText::readerThatOutgrowsItsMemoryReadsNoText()
{
    Fixture f;
    // A reader that needs about half a gigabyte before it gives the text.
    const QString reader = f.files.filePath(QStringLiteral("greedy.sh"));
    fixtures::writeBytes(reader, "#!/bin/sh\nexec awk 'BEGIN { s = \"x\"; for (i = 0; i < 28; i++) s = s s; "
                                 "printf \"%s\", \"季度报告\" }'\n");
    QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto restore = qScopeGuard([] { fulltext::Indexing::setReaderMemoryLimit(2LL * 1024 * 1024 * 1024); });
    f.store(1, QStringLiteral("pdf"), pdf(QStringLiteral("甲")));
    {
        fulltext::Indexing indexing(f.temp.db(), reader);
        QCOMPARE(indexing.run({}), 1);
    }
    QCOMPARE(f.found(QStringLiteral("季度报告")), QList<qint64>{1});

    fulltext::Indexing::setReaderMemoryLimit(128LL * 1024 * 1024);
    f.store(2, QStringLiteral("pdf"), pdf(QStringLiteral("乙")));
    {
        fulltext::Indexing indexing(f.temp.db(), reader);
        QCOMPARE(indexing.run({}), 1);
    }
    QCOMPARE(f.state(2), QStringLiteral("2")); // read, no text
    QCOMPARE(f.found(QStringLiteral("季度报告")), QList<qint64>{1});
}

// Without its reader program this workstation reads no PDF: it says so, and leaves the
// files for a workstation that can read them.
void TestFullText::whatCannotBeReadHereIsSaid()
{
    Fixture f;
    f.store(1, QStringLiteral("pdf"), pdf(QStringLiteral("季度报告")));
    f.store(2, QStringLiteral("txt"), QStringLiteral("文字").toUtf8());
    const QString missing = f.files.filePath(QStringLiteral("no-such-reader"));
    fulltext::Indexing indexing(f.temp.db(), missing);
    QStringList told;
    indexing.cannotRead = [&told](const QString &why) { told << why; };
    indexing.run({});
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("无法启动")) && told.first().contains(missing), qPrintable(told.first()));
    QCOMPARE(f.state(1), QStringLiteral("<none>"));
    QCOMPARE(f.state(2), QStringLiteral("1"));
    // Its claim is given back at once: a workstation that can read it need not wait.
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from FT_CHANGE where KindCode=1 and Owner is null")),
             QStringLiteral("1"));

    // A file replaced by one this workstation cannot read is no longer found by its old
    // text, and is found by its stored bytes meanwhile.
    const QString path = f.files.filePath(QStringLiteral("new.pdf"));
    fixtures::writeBytes(path, pdf(QStringLiteral("新的")));
    f.temp.exec(QStringLiteral("update Document set Ext='pdf' where KindCode=2"));
    QBuffer object;
    object.setData(QByteArray("BDOC") + gb2312Bytes(QStringLiteral("新的文件")));
    object.open(QIODevice::ReadOnly);
    content::storeContent(f.temp.db(), 2, path, &object, -1);
    f.temp.db().commitRetaining();
    indexing.run({});
    QCOMPARE(f.found(QStringLiteral("文字")), QList<qint64>{});
    QCOMPARE(f.found(QStringLiteral("新的文件")), QList<qint64>{2});
}

// Texts kept by an older version keep a blank between Latin and Chinese; a search
// written without it still finds them.
void TestFullText::textsKeptByAnOlderVersionAreComparedAnew()
{
    Fixture f;
    f.store(1, QStringLiteral("txt"), QStringLiteral("PAM 的配置").toUtf8());
    f.index();
    store::Query older(f.temp.db());
    older.setSql(QStringLiteral("update FT_TEXT set Body=:B, Batch=null where KindCode=1"));
    older.bindBlob(QStringLiteral("B"), QStringLiteral("pam 的配置").toUtf8());
    older.execute();
    f.temp.db().commitRetaining();
    QCOMPARE(f.index(), 0);
    QCOMPARE(f.found(QStringLiteral("PAM的配置")), QList<qint64>{1});
}

// A database of an older program has neither the tables nor their rows: the background
// indexer makes the tables (a start makes them at connect time) and reads what is
// stored, saying so in the status bar meanwhile; the search then finds the words.
void TestFullText::olderDatabaseIsIndexedInTheBackground()
{
    WindowFixture f;
    f.indexing = true;
    insertItems(f.temp, {QStringLiteral("1|0|1|0|报告")});
    dropIndexTables(f.temp);
    f.temp.exec(QStringLiteral("update Document set Ext='txt' where KindCode=1"));
    store::Query insert(f.temp.db());
    insert.setSql(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (1, :F)"));
    insert.bindBlob(QStringLiteral("F"), QStringLiteral("年度总结").toUtf8());
    insert.execute();
    f.temp.db().commitRetaining();

    f.show();
    // The tables are there once the indexer has made them. A text kept is found once its
    // batch is committed, a step after the text itself: the state waited for is both.
    auto state = [&f]() -> QString {
        try {
            return storedValue(f.temp.db(), QStringLiteral("select State || '/' || iif(Batch is null, 'waiting', 'batched') "
                                                           "from FT_TEXT where KindCode=1"));
        } catch (const std::exception &) {
            return {};
        }
    };
    QTRY_COMPARE_WITH_TIMEOUT(state(), QStringLiteral("1/batched"), 30000);
    QTRY_COMPARE(f.window->statusPanelText(1), QString());
    content::Search search(f.window->workspace());
    QVERIFY(search.next(Mode::Content, QStringLiteral("总结")));
    QCOMPARE(f.window->workspace().currentKey(), 1);
}

// A table whose index failed to be made (a start cut short) gets it at the next start.
void TestFullText::missingIndexesAreMade()
{
    TempDatabase temp;
    temp.exec(QStringLiteral("drop index IX_FT_TEXT_SEQ"));
    temp.exec(QStringLiteral("drop index IX_FT_CHANGE_ITEM"));
    temp.db().commitRetaining();
    CHECK_NO_THROW(store::ensureIndexTables(temp.db()));
    QCOMPARE(storedValue(temp.db(), QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME in "
                                                   "('IX_FT_TEXT_SEQ', 'IX_FT_CHANGE_ITEM')")),
             QStringLiteral("2"));
}

// Each user of the converter holds a profile of its own until it lets it go; one of
// another use is never taken, and none is handed out while all are held.
void TestFullText::converterProfilesAreNeverShared()
{
    auto first = formats::OfficeProfile::take(QStringLiteral("test"), 2, 0);
    auto second = formats::OfficeProfile::take(QStringLiteral("test"), 2, 0);
    QVERIFY(first && second);
    QVERIFY(first->path() != second->path());
    QVERIFY(!formats::OfficeProfile::take(QStringLiteral("test"), 2, 100));
    auto other = formats::OfficeProfile::take(QStringLiteral("other"), 1, 0);
    QVERIFY(other && other->path() != first->path() && other->path() != second->path());
    const QString freed = first->path();
    first.reset();
    auto again = formats::OfficeProfile::take(QStringLiteral("test"), 2, 0);
    QVERIFY(again);
    QCOMPARE(again->path(), freed);
}

// The converter keeps its temporary files in a folder of its profile's: what one killed on
// the way left there goes when the profile is used again, and never piles up in the
// system's temporary folder.
void TestFullText::converterLeftoversGoAtTheNextConversion()
{
    auto profile = formats::OfficeProfile::take(QStringLiteral("test"), 1, 0);
    QVERIFY(profile);
    const QString leftover = profile->path() + QStringLiteral("-tmp/lu4711abc.tmp");
    QVERIFY(QDir().mkpath(leftover));
    fixtures::writeBytes(leftover + QStringLiteral("/part"), "half a conversion");
    QProcess process;
    formats::prepareOfficeProcess(process, QStringLiteral("/nowhere/in.docx"), QStringLiteral("/nowhere"),
                                  QStringLiteral("pdf"), profile->path());
    QVERIFY(!QFileInfo::exists(leftover));
    QVERIFY(QFileInfo(profile->path() + QStringLiteral("-tmp")).isDir());
    QCOMPARE(process.processEnvironment().value(QStringLiteral("TMPDIR")), profile->path() + QStringLiteral("-tmp"));
}

// Pictures of pages and PDF pages without a text layer are read by recognising their
// text: a word printed on the second page of a TIFF, or on a scanned PDF page, is found,
// a word they lack is not, and a file read once is not recognised again.
void TestFullText::scannedPagesAreFoundByTheirWords()
{
    Fixture f(3);
    const QList<QImage> pages{scannedpages::page(QStringLiteral("会议通知：明天上午九点在三楼开会")),
                              scannedpages::page(QStringLiteral("请各部门负责人准时参加"))};
    f.store(1, QStringLiteral("tif"), scannedpages::tiff(pages));
    f.store(2, QStringLiteral("pdf"), scannedpages::pdf({pages[1]}));
    f.store(3, QStringLiteral("txt"), QStringLiteral("负责人名单").toUtf8());
    fulltext::Indexing indexing(f.temp.db(), fulltext::Indexing::defaultExtractProgram());
    QList<QPair<int, int>> told;
    indexing.recognising = [&told](int page, int pages) { told << qMakePair(page, pages); };
    QCOMPARE(indexing.run({}), 3);
    QVERIFY2(told.contains(qMakePair(2, 2)), "the second page of the TIFF is told");
    // Recognised texts keep the engine's confidence, so that a better engine may be asked
    // again; a text that was read keeps none.
    for (const char *key : {"1", "2"}) {
        const int confidence =
            storedValue(f.temp.db(), QStringLiteral("select Recognised from FT_TEXT where KindCode=%1").arg(QLatin1String(key)))
                .toInt();
        QVERIFY2(confidence > 50 && confidence <= 100, key);
    }
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select coalesce(Recognised, -1) from FT_TEXT where KindCode=3")),
             QStringLiteral("-1"));
    QCOMPARE(f.found(QStringLiteral("会议通知")), QList<qint64>{1});
    QCOMPARE(f.found(QStringLiteral("负责人")), (QList<qint64>{1, 2, 3}));
    QCOMPARE(f.found(QStringLiteral("准时参加")), (QList<qint64>{1, 2}));
    QCOMPARE(f.found(QStringLiteral("年度预算")), QList<qint64>{});
    told.clear();
    QCOMPARE(indexing.run({}), 0);
    QCOMPARE(told, (QList<QPair<int, int>>{}));

    // A database whose pictures an older version, without recognition, recorded as
    // having no text: they are read again, once.
    f.temp.exec(QStringLiteral("update FT_TEXT set State=2, Body=null, Recognised=null where KindCode=1"));
    f.temp.exec(QStringLiteral("update FT_STATE set Readers=null"));
    f.temp.db().commitRetaining();
    QCOMPARE(indexing.run({}), 1);
    QCOMPARE(f.found(QStringLiteral("会议通知")), QList<qint64>{1});
    QCOMPARE(indexing.run({}), 0);
}

// Pages scanned into an item are stored as a PDF of pictures: the index reads the words
// of each page in the background, and the window says which page it is at.
void TestFullText::scanIsRecognisedInTheBackground()
{
    WindowFixture f;
    f.indexing = true;
    insertItems(f.temp, {QStringLiteral("1|0|1|0|通知"), QStringLiteral("2|0|1|1|其他")});
    QTemporaryDir folder;
    std::vector<scanning::ScannedPage> pages;
    for (const QString &line : {QStringLiteral("会议通知：明天上午九点在三楼开会"), QStringLiteral("请各部门负责人准时参加")}) {
        const QImage picture = scannedpages::page(line);
        scanning::ScannedPage page;
        page.path = folder.filePath(QStringLiteral("page-%1.png").arg(pages.size() + 1));
        QVERIFY(picture.save(page.path));
        page.size = picture.size();
        page.dpi = 300;
        pages.push_back(page);
    }
    const QString scan = folder.filePath(QStringLiteral("scan.pdf"));
    scanning::writePdf(pages, scan);
    f.temp.exec(QStringLiteral("update Document set Ext='pdf' where KindCode=1"));
    content::storeContent(f.temp.db(), 1, scan, nullptr, -1);
    f.temp.db().commitRetaining();

    f.show();
    QTRY_VERIFY_WITH_TIMEOUT(f.window->statusPanelText(1).startsWith(QStringLiteral("正在识别扫描页 ")), 30000);
    QVERIFY2(f.window->statusPanelText(1).endsWith(QStringLiteral("/2")), qPrintable(f.window->statusPanelText(1)));
    QTRY_COMPARE_WITH_TIMEOUT(storedValue(f.temp.db(), QStringLiteral("select State from FT_TEXT where KindCode=1")),
                              QStringLiteral("1"), 120000);
    QTRY_COMPARE(f.window->statusPanelText(1), QString());
    f.select(2);
    content::Search search(f.window->workspace());
    QVERIFY(search.next(Mode::Content, QStringLiteral("准时参加")));
    QCOMPARE(f.window->workspace().currentKey(), 1);
}

// An item in the recycle bin is not found; restored, it is found again without being read
// again. Earlier versions of a file are not searched.
void TestFullText::binnedItemsAreNotFound()
{
    Fixture f(2);
    f.store(1, QStringLiteral("txt"), QStringLiteral("采购合同").toUtf8());
    f.store(2, QStringLiteral("txt"), QStringLiteral("会议纪要").toUtf8());
    QCOMPARE(f.index(), 2);
    QCOMPARE(f.found(QStringLiteral("合同")), QList<qint64>{1});
    tree::RecycleBin(f.ws).moveToBin(f.ws.nodeOf(1));
    QCOMPARE(f.found(QStringLiteral("合同")), QList<qint64>{});
    tree::RecycleBin(f.ws).restore(tree::RecycleBin(f.ws).entries().at(0).id);
    QCOMPARE(f.index(), 0);
    QCOMPARE(f.found(QStringLiteral("合同")), QList<qint64>{1});

    // Item 2's file replaced: its old words are not found any more.
    content::keepStoredFile(f.temp.db(), 2, QStringLiteral("纪要.txt"), QStringLiteral("txt"));
    f.store(2, QStringLiteral("txt"), QStringLiteral("年度预算").toUtf8());
    QCOMPARE(f.index(), 1);
    QCOMPARE(f.found(QStringLiteral("纪要")), QList<qint64>{});
    QCOMPARE(f.found(QStringLiteral("预算")), QList<qint64>{2});
}

void TestFullText::badInput_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("state");
    QTest::newRow("damaged PDF") << "pdf" << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >>\ngarbage") << "2";
    QTest::newRow("PDF cut short") << "pdf" << pdf(QStringLiteral("季度报告")).left(300) << "2";
    QTest::newRow("zip posing as .docx without a document") << "docx" << zipOf({{"a.txt", "x"}}) << "2";
    QTest::newRow("not a zip, named .docx") << "docx" << QByteArray("PK\x03\x04 not really") << "2";
    QTest::newRow("a PDF named .txt") << "txt" << pdf(QStringLiteral("季度报告")) << "1";
    QByteArray huge = "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>";
    huge += QByteArray(64 * 1024 * 1024, 'a');
    huge += "</w:t></w:r></w:p></w:body></w:document>";
    // Cut off at the reading budget inside its one word: nothing is read.
    QTest::newRow("zip bomb posing as .docx") << "docx" << zipOf({{"word/document.xml", huge}}) << "2";
    QTest::newRow("binary bytes") << "dat" << QByteArray("\x00\x01\x02\x03\xFF", 5) << "2";
    QTest::newRow("corrupt TIFF") << "tif" << QByteArray("II*\0\x08\0\0\0\xFF\xFF garbage", 18) << "2";
    QTest::newRow("TIFF of 30,000 × 30,000 pixels") << "tif" << fixtures::pictureClaimingSize("TIF", 30000, 30000) << "2";
    QTest::newRow("picture without text") << "png" << pngOf(QImage(800, 600, QImage::Format_RGB32)) << "2";
    QImage noise(1200, 1200, QImage::Format_Grayscale8);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.scanLine(y)[x] = uchar((x * 7919 + y * 104729) % 251);
    }
    QTest::newRow("picture of no print (a photograph, noise)") << "png" << pngOf(noise, false) << "2";
    // Many pages: each is bounded on its own, and the pass ends.
    QImage blank(600, 200, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    QList<QImage> manyPages(499, blank);
    manyPages.prepend(scannedpages::page(QStringLiteral("会议通知")));
    QTest::newRow("TIFF of 500 pages") << "tif" << scannedpages::tiff(manyPages) << "1";
    QTest::newRow("PDF of 300 scanned pages") << "pdf" << scannedpages::pdf(QList<QImage>(300, blank)) << "2";
}

// Each is recorded, as text or as none, and the pass goes on: no crash, no hang.
void TestFullText::badInput()
{
    QFETCH(QString, ext);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, state);
    Fixture f;
    f.store(1, ext, bytes);
    f.store(2, QStringLiteral("txt"), QStringLiteral("后面的文件").toUtf8());
    QCOMPARE(f.index(), 2);
    QVERIFY2(f.state(1) == state, qPrintable(f.state(1) + QLatin1Char(' ') + storedValue(f.temp.db(), QStringLiteral("select cast(substring(Body from 1 for 200) as varchar(200)) from FT_TEXT where KindCode=1"))));
    QCOMPARE(f.found(QStringLiteral("后面")), QList<qint64>{2});
    // The cap holds the kept text to its bound.
    QVERIFY(storedValue(f.temp.db(), QStringLiteral("select octet_length(Body) from FT_TEXT where KindCode=1")).toLongLong()
            <= 2 * formats::MaxTextBytes);
}

// A workstation without the recognition data (here: the engine pointed at an empty
// folder) leaves a scanned PDF, as a picture, to one that has it and says so, instead of
// keeping it as a file without text for the whole office.
void TestFullText::scansAreLeftToAWorkstationThatCanRecogniseThem()
{
    Fixture f(2);
    const QImage page = scannedpages::page(QStringLiteral("请各部门负责人准时参加"));
    f.store(1, QStringLiteral("pdf"), scannedpages::pdf({page}));
    f.store(2, QStringLiteral("tif"), scannedpages::tiff({page}));
    QTemporaryDir nothing;
    const QByteArray before = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", QFile::encodeName(nothing.path() + QLatin1Char('/')));
    const auto back = qScopeGuard([&before] {
        if (before.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", before);
    });
    fulltext::Indexing indexing(f.temp.db(), fulltext::Indexing::defaultExtractProgram());
    QStringList told;
    indexing.cannotRead = [&told](const QString &why) { told << why; };
    indexing.run({});
    QCOMPARE(f.state(1), QStringLiteral("<none>"));
    QCOMPARE(f.state(2), QStringLiteral("<none>"));
    QVERIFY2(!told.isEmpty() && told.first().contains(QStringLiteral("文字识别")), qPrintable(told.join('\n')));
}

// A newer program sharing the database builds batches of a newer format: this one leaves
// them and their texts as they are, instead of building them down (the two would rebuild
// each other's index without end).
void TestFullText::batchesOfANewerFormatAreLeftAlone()
{
    Fixture f(3);
    f.store(1, QStringLiteral("txt"), QStringLiteral("年度总结").toUtf8());
    QCOMPARE(f.index(), 1);
    f.temp.exec(QStringLiteral("update FT_BATCH set Format=Format+1"));
    const QString newer = storedValue(f.temp.db(), QStringLiteral("select list(BatchId || ':' || Format) from FT_BATCH"));
    const QString texts = storedValue(f.temp.db(), QStringLiteral("select Batch from FT_TEXT where KindCode=1"));
    for (int key = 2; key <= 3; ++key) {
        f.store(key, QStringLiteral("txt"), QStringLiteral("会议纪要 %1").arg(key).toUtf8());
        f.index();
    }
    f.index();
    QVERIFY2(storedValue(f.temp.db(), QStringLiteral("select list(BatchId || ':' || Format) from FT_BATCH")).contains(newer),
             qPrintable(newer));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select Batch from FT_TEXT where KindCode=1")), texts);
    QCOMPARE(f.found(QStringLiteral("会议纪要")), (QList<qint64>{2, 3}));
}

HUIJIAN_TEST_MAIN(TestFullText)
#include "tst_fulltext.moc"
