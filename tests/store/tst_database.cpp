// The database layer against a real embedded database: schema, the one transaction,
// named parameters, GB 2312 texts and blobs.

#include "store/blobdevice.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/rightnames.h"
#include "store/schema.h"
#include "store/statements.h"
#include "tempdatabase.h"
#include "testmain.h"

#include <QBuffer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <unistd.h>

using store::Database;
using store::DatabaseError;
using store::Query;

namespace {

QString q(const char *text)
{
    return QString::fromLatin1(text);
}

// Inserts one Document row through the shared InsertItem statement, with layer fixed at 1 and sort
// order at 0, so callers vary only the key, the title and the parent, which defaults to "0".
// Callers catch DatabaseError from this call when a write is refused.
void insertItem(Database &db, qint64 key, const QString &title, const QString &parent = QStringLiteral("0"))
{
    Query query(db);
    query.setSql(q(store::sql::InsertItem));
    query.bind(QStringLiteral("KINDCODE"), key);
    query.bind(QStringLiteral("TITLE"), title);
    query.bind(QStringLiteral("PARENTCODE"), parent);
    query.bind(QStringLiteral("LAYER"), 1);
    query.bind(QStringLiteral("SORTID"), 0);
    query.execute();
}

// Title of one item as stored, and its length in bytes.
std::pair<QString, qint64> storedTitle(Database &db, qint64 key)
{
    Query query(db);
    // octet_length gives the stored size in bytes, not characters, so tests can compare it with
    // the length of the GB 2312 encoding.
    query.setSql(QStringLiteral("select Title, octet_length(Title) as BYTES from Document where KindCode=:K"));
    query.bind(QStringLiteral("K"), key);
    query.open();
    // When the key has no row, the result is an empty QString with -1 bytes; the refusal test
    // relies on this to show that nothing was written.
    if (!query.next())
        return {QString(), -1};
    // Unquoted SQL identifiers are reported in upper case, so fields are read as TITLE and BYTES
    // even though the statement spells them differently.
    return {query.asText(QStringLiteral("TITLE")), query.asInt(QStringLiteral("BYTES"))};
}

// Counts the Document rows that the given connection can see, so a second connection can show what
// the first has committed.
int countItems(Database &db)
{
    Query query(db);
    query.setSql(QStringLiteral("select count(*) from Document"));
    query.open();
    // count(*) yields exactly one row, so the result of next is not checked.
    query.next();
    return int(store::toInt(query.value(0)));
}

}

// Each private slot runs as one QtTest case, and a slot ending in _data supplies rows to the slot
// of the same name. Every case builds its own TempDatabase, so no rows carry over between cases.
class TestDatabase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newDatabaseHasTheAdministrator();
    void writeWithoutCommitSurvivesClose();
    void secondConnectionSeesOnlyCommittedWork();
    void lockedRowFailsAtOnce();
    void generatorNeverRepeats();
    void chineseTextRoundTrip();
    void textLongerThanItsColumnIsRefused_data();
    void textLongerThanItsColumnIsRefused();
    void characterOutsideGb2312IsRefused();
    void nameUsedTwiceBindsOneValue();
    void eachKindOfValueReachesItsColumn_data();
    void eachKindOfValueReachesItsColumn();
    void blobsRoundTripInSegments();
    void badStatementCarriesDatabaseText();
    void secondProgramCannotOpenTheFile();
    void createRefusesExistingFile();
    void engineLockFolderIsTheUsersOwn();
};

// Checks the seed data a new database must carry: the admin user row, exactly three right groups
// and no items.
void TestDatabase::newDatabaseHasTheAdministrator()
{
    TempDatabase temp;
    Query query(temp.db());
    query.setSql(q(store::sql::LoginUser));
    query.bind(QStringLiteral("UserID"), QStringLiteral("admin"));
    query.open();
    QVERIFY(query.next());
    QCOMPARE(query.asText(QStringLiteral("USERID")), QStringLiteral("admin"));
    QCOMPARE(query.asText(QStringLiteral("USERNAME")), QStringLiteral("管理员"));
    QCOMPARE(query.asText(QStringLiteral("USERPWD")), QStringLiteral("402715"));
    QCOMPARE(query.asText(QStringLiteral("POSITIONID")), QStringLiteral("013"));

    query.setSql(q(store::sql::UserRightNames));
    query.bind(QStringLiteral("UserID"), QStringLiteral("admin"));
    query.open();
    QStringList rights;
    // Group ids are trimmed so padding around the stored values does not break the comparison.
    while (query.next())
        rights << store::trimmed(query.asText(QStringLiteral("GROUPID")));
    // Both lists are sorted, so the check ignores the order in which rows come back.
    rights.sort();
    QStringList expected{store::rights::add(), store::rights::remove(), store::rights::exportFiles()};
    expected.sort();
    QCOMPARE(rights, expected);

    QCOMPARE(countItems(temp.db()), 0);
}

// No commit happens before close, so reading the title back after reopening shows that close keeps
// pending work.
void TestDatabase::writeWithoutCommitSurvivesClose()
{
    TempDatabase temp;
    insertItem(temp.db(), 7, QStringLiteral("未提交"));
    temp.db().close();

    temp.db().open(temp.path());
    QCOMPARE(storedTitle(temp.db(), 7).first, QStringLiteral("未提交"));
}

void TestDatabase::secondConnectionSeesOnlyCommittedWork()
{
    TempDatabase temp;
    // This is a separate connection to the same file, so it sees only what temp.db() has
    // committed.
    Database other;
    other.open(temp.path());
    QCOMPARE(countItems(other), 0);

    insertItem(temp.db(), 1, QStringLiteral("one"));
    QCOMPARE(countItems(other), 0);

    temp.db().commitRetaining();
    QCOMPARE(countItems(other), 1);

    // Commit-retaining keeps open results open and positioned.
    Query cursor(temp.db());
    cursor.setSql(QStringLiteral("select KindCode from Document"));
    cursor.open();
    insertItem(temp.db(), 2, QStringLiteral("two"));
    temp.db().commitRetaining();
    // The cursor was opened before row 2 was inserted; next still succeeding after the commit
    // shows that the open result survived it.
    QVERIFY(cursor.next());
    QCOMPARE(countItems(other), 2);
}

// Row 1 is committed first, then updated by temp.db() without a commit, so the row stays held when
// the second connection tries its own update.
void TestDatabase::lockedRowFailsAtOnce()
{
    TempDatabase temp;
    insertItem(temp.db(), 1, QStringLiteral("shared"));
    temp.db().commitRetaining();

    Query mine(temp.db());
    mine.setSql(QStringLiteral("update Document set Title='mine' where KindCode=1"));
    mine.execute();

    Database other;
    other.open(temp.path());
    Query theirs(other);
    theirs.setSql(QStringLiteral("update Document set Title='theirs' where KindCode=1"));
    // A waiting transaction would hang here forever: both connections share this thread.
    try {
        theirs.execute();
        QFAIL("the locked row was written");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.text().contains(QLatin1String("conflict"), Qt::CaseInsensitive), qPrintable(error.text()));
    }
    // Once the first connection commits, the other connection must read "mine", which shows the
    // refused update changed nothing.
    temp.db().commitRetaining();
    QCOMPARE(storedTitle(other, 1).first, QStringLiteral("mine"));
}

// Keys drawn from the DocumentKeys generator must keep rising across a refused insert and across a
// close and reopen.
void TestDatabase::generatorNeverRepeats()
{
    TempDatabase temp;
    const qint64 first = temp.db().nextValue(q(store::sql::DocumentKeys));
    QVERIFY(first >= 1);

    // A failed write does not give its key back.
    insertItem(temp.db(), first, QStringLiteral("a"));
    // The second insert reuses the key already stored, so it throws; the next value drawn must
    // still be larger than the reused one.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, insertItem(temp.db(), first, QStringLiteral("duplicate")));
    const qint64 second = temp.db().nextValue(q(store::sql::DocumentKeys));
    QVERIFY(second > first);

    temp.db().close();
    temp.db().open(temp.path());
    QVERIFY(temp.db().nextValue(q(store::sql::DocumentKeys)) > second);
}

void TestDatabase::chineseTextRoundTrip()
{
    TempDatabase temp;
    // The title mixes Chinese characters, full-width punctuation and ASCII. Its stored byte count
    // must equal the size of gb2312::encode, which shows it is kept as GB 2312 bytes.
    const QString title = QStringLiteral("年度报告：第１季度（草稿）abc");
    insertItem(temp.db(), 1, title);
    const auto [stored, bytes] = storedTitle(temp.db(), 1);
    QCOMPARE(stored, title);
    QCOMPARE(bytes, qint64(store::gb2312::encode(title).size()));

    // Looked up by the same text, as the item-by-title statement does.
    Query query(temp.db());
    query.setSql(QStringLiteral("select Kindcode,Layer from DOCUMENT where Title=:Title"));
    query.bind(QStringLiteral("Title"), title);
    query.open();
    QVERIFY(query.next());
    QCOMPARE(query.asInt(QStringLiteral("KINDCODE")), 1);
}

// A text longer than its column is refused, naming the field, never cut without a word.
void TestDatabase::textLongerThanItsColumnIsRefused_data()
{
    // Each row gives a title and whether the insert must succeed, against a Title column that
    // holds 80 bytes.
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("stored");

    // 41 two-byte characters need 82 bytes and are refused, while 40 need exactly 80 and fit.
    QTest::newRow("41 Chinese characters, 82 bytes") << QString(41, QChar(0x4E2D)) << false;
    QTest::newRow("40 Chinese characters, 80 bytes") << QString(40, QChar(0x4E2D)) << true;
    const QString ascii79 = QString(79, QLatin1Char('a'));
    // 79 ASCII bytes plus one two-byte character make 81 bytes, so only the character's second
    // byte crosses the limit.
    QTest::newRow("a character's second byte over the size") << ascii79 + QStringLiteral("中") << false;
    QTest::newRow("exactly 80 bytes") << ascii79 + QStringLiteral("b") << true;
    QTest::newRow("ASCII over the size") << QString(100, QLatin1Char('x')) << false;
}

// On success, the title must read back unchanged. On DatabaseError, the row must be one expected
// to fail, the message must name TITLE and the 80-byte limit, and no row may exist.
void TestDatabase::textLongerThanItsColumnIsRefused()
{
    QFETCH(QString, title);
    QFETCH(bool, stored);
    TempDatabase temp;
    try {
        insertItem(temp.db(), 1, title);
        QVERIFY(stored);
        QCOMPARE(storedTitle(temp.db(), 1).first, title);
    } catch (const DatabaseError &error) {
        QVERIFY2(!stored, qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("“TITLE”")) && error.text().contains(QStringLiteral("最多 80 个字节")),
                 qPrintable(error.text()));
        // An empty QString here means storedTitle found no row with key 1.
        QCOMPARE(storedTitle(temp.db(), 1).first, QString());
    }
}

// The euro sign has no GB 2312 code, so the update must throw with the offending value quoted, and
// the title committed earlier must remain.
void TestDatabase::characterOutsideGb2312IsRefused()
{
    TempDatabase temp;
    insertItem(temp.db(), 1, QStringLiteral("原标题"));
    temp.db().commitRetaining();

    Query query(temp.db());
    query.setSql(QStringLiteral("update DOCUMENT set TITLE = :TITLE where KINDCODE = :OLD_KINDCODE"));
    query.bind(QStringLiteral("OLD_KINDCODE"), 1);
    query.bind(QStringLiteral("TITLE"), QStringLiteral("价格 €5"));
    try {
        query.execute();
        QFAIL("a character outside GB 2312 was written");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("价格 €5")), qPrintable(error.text()));
    }
    QCOMPARE(storedTitle(temp.db(), 1).first, QStringLiteral("原标题"));
}

// Row 5 matches on KindCode and row 6 on ParentCode "5", giving 2. The statement spells the name
// :Key and :KEY, and one bind of "key" fills both, so names match without regard to case.
void TestDatabase::nameUsedTwiceBindsOneValue()
{
    TempDatabase temp;
    insertItem(temp.db(), 5, QStringLiteral("a"));
    insertItem(temp.db(), 6, QStringLiteral("b"), QStringLiteral("5"));
    Query query(temp.db());
    query.setSql(QStringLiteral("select count(*) from Document where KindCode=:Key or ParentCode=:KEY"));
    query.bind(QStringLiteral("key"), 5);
    query.open();
    QVERIFY(query.next());
    QCOMPARE(store::toInt(query.value(0)), 2);
}

void TestDatabase::blobsRoundTripInSegments()
{
    TempDatabase temp;
    // 300000 bytes from a generator seeded with 42, so every run writes the same data.
    QByteArray bytes(300000, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char &b : bytes)
        b = char(generator.bounded(256));

    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    Query write(temp.db());
    write.setSql(q(store::sql::InsertFileWithObject));
    write.bind(QStringLiteral("KindCode"), 1);
    // Content is bound from an in-memory array and Filecontent from a device, so one statement
    // mixes both kinds of blob binding.
    write.bindBlob(QStringLiteral("Content"), QByteArray("BDOC"));
    write.bindBlob(QStringLiteral("Filecontent"), &source);
    write.execute();
    temp.db().commitRetaining();

    Query read(temp.db());
    read.setSql(q(store::sql::SelectFile));
    read.bind(QStringLiteral("KindCode"), 1);
    read.open();
    QVERIFY(read.next());
    QByteArray copy;
    QBuffer sink(&copy);
    sink.open(QIODevice::WriteOnly);
    // readBlob returns the number of bytes it wrote to sink, which must equal the source size
    // before the bytes themselves are compared.
    QCOMPARE(read.readBlob(QStringLiteral("FILECONTENT"), sink), qint64(bytes.size()));
    QVERIFY(copy == bytes);
    QCOMPARE(read.asBlob(QStringLiteral("CONTENT")), QByteArray("BDOC"));

    // write and read are reused for row 2. Only FileContent is bound, and it gets an empty array.
    write.setSql(q(store::sql::InsertFileContent));
    write.bind(QStringLiteral("KindCode"), 2);
    write.bindBlob(QStringLiteral("FileContent"), QByteArray());
    write.execute();
    // read keeps its SelectFile statement; only the key is rebound before it is reopened.
    read.bind(QStringLiteral("KindCode"), 2);
    read.open();
    QVERIFY(read.next());
    // Content must come back null for row 2, while FileContent must read back with no bytes.
    QVERIFY(read.isNull(QStringLiteral("CONTENT")));
    QCOMPARE(read.asBlob(QStringLiteral("FILECONTENT")), QByteArray());
}

// The engine's own message, naming the unknown column in upper case, must reach
// DatabaseError::text.
void TestDatabase::badStatementCarriesDatabaseText()
{
    TempDatabase temp;
    Query query(temp.db());
    query.setSql(QStringLiteral("select NoSuchColumn from Document"));
    try {
        query.open();
        QFAIL("a bad statement ran");
    } catch (const DatabaseError &error) {
        QVERIFY2(error.text().contains(QLatin1String("NOSUCHCOLUMN")), qPrintable(error.text()));
    }
}

void TestDatabase::secondProgramCannotOpenTheFile()
{
    TempDatabase temp;
    insertItem(temp.db(), 1, QStringLiteral("保留"));
    temp.db().commitRetaining();

    // The attachprobe helper must sit beside the test binary. The test expects exit code 1 while
    // this process holds the file open and 0 after close, with each run bounded to 60 seconds.
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/attachprobe");
    QProcess other;
    other.start(probe, {temp.path()});
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 1);

    // The refused attach must leave the committed row untouched.
    QCOMPARE(storedTitle(temp.db(), 1).first, QStringLiteral("保留"));
    temp.db().close();
    other.start(probe, {temp.path()});
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);
}

// TempDatabase has already created the file at temp.path(), so creating it again must throw, and
// the existing database must stay usable and empty.
void TestDatabase::createRefusesExistingFile()
{
    TempDatabase temp;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, store::createDatabase(temp.path()));
    QCOMPARE(countItems(temp.db()), 0);
}

// Another user's (or a server's) shared lock folder would make every attach fail.
void TestDatabase::engineLockFolderIsTheUsersOwn()
{
    TempDatabase temp;
    // The lock folder comes from the FIREBIRD_LOCK environment variable. It must exist, belong to
    // the current user, and grant no read or write to group or others.
    const QFileInfo folder(QString::fromLocal8Bit(qgetenv("FIREBIRD_LOCK")));
    QVERIFY2(folder.isDir(), qPrintable(folder.filePath()));
    QCOMPARE(folder.ownerId(), uint(getuid()));
    QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
             QFile::Permissions());
}

HUIJIAN_TEST_MAIN(TestDatabase)
// A value reaches a column of another type as the engine converts it; a null stays null;
// bytes, a text and a stream each become a blob.
void TestDatabase::eachKindOfValueReachesItsColumn_data()
{
    // Each row names the target column, how the value is bound (integer, text, bytes, stream or
    // null), the given text and the text expected back.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    QTest::newRow("integer, integer column") << "SortID" << "integer" << "7" << "7";
    QTest::newRow("text, integer column") << "SortID" << "text" << "8" << "8";
    QTest::newRow("integer, text column") << "Title" << "integer" << "42" << "42";
    QTest::newRow("Chinese text, text column") << "Title" << "text" << "报告" << "报告";
    QTest::newRow("null, text column") << "Memo" << "null" << "" << "";
    QTest::newRow("text, blob column") << "FileContent" << "text" << "正文" << "正文";
    QTest::newRow("bytes, blob column") << "FileContent" << "bytes" << "abc" << "abc";
    QTest::newRow("stream, blob column") << "FileContent" << "stream" << "streamed" << "streamed";
    QTest::newRow("null, blob column") << "FileContent" << "null" << "" << "";
}

void TestDatabase::eachKindOfValueReachesItsColumn()
{
    QFETCH(QString, column);
    QFETCH(QString, kind);
    QFETCH(QString, given);
    QFETCH(QString, stored);
    TempDatabase temp;
    // Both tables start with a key-1 row holding non-null values, so setting a column to null
    // shows as a change.
    temp.exec(QStringLiteral("insert into Document (KindCode, Title, ParentCode, SortID, Memo) values (1, 'x', '0', 0, 'm')"));
    temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (1, 'old')"));
    // FileContent lives in BlobFile; every other column tested is in Document.
    const QString table = column == QLatin1String("FileContent") ? QStringLiteral("BlobFile") : QStringLiteral("Document");
    Query update(temp.db());
    // Table and column are spliced in with arg because parameters carry only values; V is the
    // single parameter.
    update.setSql(QStringLiteral("update %1 set %2=:V where KindCode=1").arg(table, column));
    // The buffer is declared outside the branches so it still exists when execute runs after the
    // stream is bound.
    QBuffer stream;
    if (kind == QLatin1String("integer")) {
        update.bind(QStringLiteral("V"), given.toLongLong());
    } else if (kind == QLatin1String("text")) {
        update.bind(QStringLiteral("V"), given);
    } else if (kind == QLatin1String("bytes")) {
        // Bytes are bound as UTF-8 and read back with fromUtf8, while text sent to a blob column
        // is checked through gb2312::decode.
        update.bindBlob(QStringLiteral("V"), given.toUtf8());
    } else if (kind == QLatin1String("stream")) {
        stream.setData(given.toUtf8());
        stream.open(QIODevice::ReadOnly);
        update.bindBlob(QStringLiteral("V"), &stream);
    } else {
        update.bindNull(QStringLiteral("V"));
    }
    update.execute();
    Query read(temp.db());
    read.setSql(QStringLiteral("select %1 from %2 where KindCode=1").arg(column, table));
    read.open();
    QVERIFY(read.next());
    // The field is upper-cased to match the name reported for the unquoted column.
    const QString field = column.toUpper();
    if (kind == QLatin1String("null")) {
        QVERIFY(read.isNull(field));
    } else if (column == QLatin1String("FileContent")) {
        const QByteArray bytes = read.asBlob(field);
        QCOMPARE(kind == QLatin1String("text") ? store::gb2312::decode(bytes) : QString::fromUtf8(bytes), stored);
    } else {
        // Read-back text is trimmed so padding does not affect the comparison with the expected
        // value.
        QCOMPARE(read.asText(field).trimmed(), stored);
    }
}

#include "tst_database.moc"
