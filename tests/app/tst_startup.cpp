// Opening the database that Config.ini names, and the two ways start-up fails; where the
// program keeps its data, portable or installed.

#include "app/config.h"
#include "app/homefolder.h"
#include "app/startup.h"
#include "scriptedprompts.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "storedvalues.h"
#include "tempdatabase.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Writes the bytes exactly as given into folder/Config.ini, replacing any file there. A failed
// open fails the test and returns from this helper only, so the caller goes on.
void writeConfig(const QString &folder, const QByteArray &text)
{
    QFile file(folder + QStringLiteral("/Config.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}

// Start-up cases: connectDatabase reads Config.ini and opens the local or the server database, and
// findHomeFolder with prepareHomeFolder choose and fill the data folder.
class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per Config.ini variant: the text to write, whether a database should open, and the
    // prompt expected when it does not.
    void connects_data();
    void connects();
    void homeFolder();
};

// A program folder it may write is its home; the installed folder, or one it may not
// write, sends it to the user's data folder, which its first start makes ready and a
// second leaves as it is.
void TestStartup::homeFolder()
{
    // These two temporary folders stand for the program's own folder and the user's home; both are
    // removed when they go out of scope.
    QTemporaryDir program;
    QTemporaryDir user;
    // Only a path: the test itself never creates this folder.
    const QString userData = user.filePath(QStringLiteral("huijian"));
    // A writable program folder that is not the installed one is the home itself. The result ends
    // in a slash, so callers append file names directly.
    QCOMPARE(app::findHomeFolder(program.path(), QStringLiteral("/usr/lib/huijian"), userData).path,
             program.path() + QLatin1Char('/'));
    // The program path is given with a trailing slash and the installed path without one. The two
    // must still count as the same folder, or installed would be false and the home would stay in
    // the program folder.
    const app::HomeFolder installed = app::findHomeFolder(program.path() + QStringLiteral("/"), program.path(), userData);
    QVERIFY(installed.installed);
    QCOMPARE(installed.path, userData + QLatin1Char('/'));
    // Root ignores permission bits, so a read-only program folder can only be shown for other
    // users.
    if (::geteuid() != 0) {
        // Owner read and execute only: the folder can be listed but not written, which must send
        // the home to the user's data folder.
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(app::findHomeFolder(program.path(), QStringLiteral("/usr/lib/huijian"), userData).installed);
        // Write permission comes back so that later steps can write Config.ini and QTemporaryDir
        // can remove the folder.
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A folder with its own Config.ini is portable, writable or not (a read-only share).
    writeConfig(program.path(), "[NET]\nNET=1\n[DATAPATH]\nDATAPATH=server:/office.fdb\n");
    // Read-only again for non-root users, now with Config.ini present, to show the file outweighs
    // the lack of write access.
    if (::geteuid() != 0)
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
    const app::HomeFolder share = app::findHomeFolder(program.path(), QStringLiteral("/usr/lib/huijian"), userData);
    // Restored unconditionally; for root nothing was changed and this is harmless.
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!share.installed);
    // A portable home is the program folder plus a slash, as in the first check.
    QCOMPARE(share.path, program.path() + QLatin1Char('/'));
    // Removes the portable marker so the program folder is left as it was before these checks.
    QFile::remove(program.filePath(QStringLiteral("Config.ini")));

    // First start on an empty user data folder: it must write Config.ini and create
    // data/NOTEPAD.FDB with an admin user.
    app::prepareHomeFolder(installed.path);
    QFile config(installed.path + QStringLiteral("Config.ini"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    // Compared byte for byte: CRLF line ends and NET=0, so a local database is what a new
    // installed home uses.
    QCOMPARE(config.readAll(), QByteArray("[NET]\r\nNET=0\r\n"));
    config.close();
    {
        // Kept in its own block so this connection is closed before prepareHomeFolder runs a
        // second time.
        store::Database db;
        db.open(installed.path + QStringLiteral("data/NOTEPAD.FDB"));
        QCOMPARE(storedValue(db, QStringLiteral("select count(*) from MSysUsers where UserID='admin'")), QStringLiteral("1"));
        store::Query insert(db);
        // A marker row. If the second preparation recreated the database, the row would be gone.
        insert.setSql(QStringLiteral("insert into Document (KindCode, Title, ParentCode, Layer, SortID) values (1, 'kept', '0', 1, 1)"));
        insert.execute();
    }
    // Changes Config.ini so the second preparation can be seen to leave an existing file
    // untouched.
    writeConfig(installed.path, "[NET]\nNET=1\n");
    // Second start on a ready folder: neither the database nor Config.ini may be replaced.
    app::prepareHomeFolder(installed.path);
    store::Database again;
    again.open(installed.path + QStringLiteral("data/NOTEPAD.FDB"));
    // The marker row survived, so the database file was not recreated.
    QCOMPARE(storedValue(again, QStringLiteral("select Title from Document")), QStringLiteral("kept"));
    // NET is still 1, so the Config.ini written by the test was not overwritten with the default.
    QVERIFY(app::readConfig(installed.path)->net == 1);
}

// The config column holds either Config.ini text or one of two markers. "-" means write no file,
// and a trailing "+folder" means put a folder where the local database goes. %DB% is replaced in
// connects, not here.
void TestStartup::connects_data()
{
    QTest::addColumn<QByteArray>("config"); // "-" for no file; %DB% stands for the database path
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("message"); // the first line; "%DB%" in the second names the path
    QTest::addColumn<int>("icon");

    // Icons are kept as ints so they fit a data column and compare directly with int(prompt.icon).
    const int none = int(Prompts::Icon::None);
    const int information = int(Prompts::Icon::Information);
    // A missing Config.ini is the only failure shown with the Information icon; every connection
    // failure below uses None.
    QTest::newRow("no Config.ini") << QByteArray("-") << false << "未找到Config.ini文件" << information;
    QTest::newRow("NET 0: the file in the program folder") << QByteArray("[NET]\nNET=0\n") << true << "" << none;
    // A Config.ini without a NET key behaves like NET=0 and opens the local database.
    QTest::newRow("no NET: the file in the program folder") << QByteArray("[SERVERNAME]\nSERVERNAME=x\n") << true << "" << none;
    // A NET value that is not a number counts as 0, not as an error.
    QTest::newRow("NET abc counts as 0") << QByteArray("[NET]\nNET=abc\n") << true << "" << none;
    QTest::newRow("NET 1 with DATAPATH") << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=%DB%\n") << true << "" << none;
    // NET=1 with no DATAPATH has nothing to connect to and must fail with the connection message.
    QTest::newRow("NET 1 without DATAPATH") << QByteArray("[NET]\nNET=1\n") << false << "数据库连接失败！" << none;
    QTest::newRow("DATAPATH naming no database")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=/nonexistent/NOTEPAD.FDB\n") << false << "数据库连接失败！" << none;
    // "+folder" is stripped in connects before the file is written. A directory at
    // data/NOTEPAD.FDB then makes the local open fail.
    QTest::newRow("the local database is a folder") << QByteArray("[NET]\nNET=0\n+folder") << false << "数据库连接失败！" << none;
}

void TestStartup::connects()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, opened);
    QFETCH(QString, message);
    QFETCH(int, icon);

    // The program folder holds data/NOTEPAD.FDB; the working directory holds Config.ini.
    QTemporaryDir programDir;
    // Config.ini is looked for in the working directory passed to connectDatabase, not in the
    // program folder. Keeping the two folders apart shows which one is read.
    QTemporaryDir workingDir;
    QVERIFY(QDir(programDir.path()).mkdir(QStringLiteral("data")));
    const QString localDb = programDir.filePath(QStringLiteral("data/NOTEPAD.FDB"));
    // "+folder" is seven characters; chop(7) removes exactly that marker and leaves the config
    // text before it.
    if (config.endsWith("+folder")) {
        config.chop(7);
        QVERIFY(QDir().mkpath(localDb));
    } else {
        // Every other row gets a real local database, so a failure can only come from Config.ini
        // itself.
        store::createDatabase(localDb);
    }
    // A second database plays the server reached through DATAPATH. Its own connection is closed
    // before connectDatabase opens the same file by path.
    TempDatabase server;
    server.db().close();
    // "-" writes no Config.ini. Otherwise %DB% is replaced, as UTF-8, by the server database's
    // path.
    if (config != "-")
        writeConfig(workingDir.path(), QByteArray(config).replace("%DB%", server.path().toUtf8()));

    ScriptedPrompts prompts;
    store::Database db;
    // The program folder is passed with a trailing slash, the form findHomeFolder returns.
    const bool result = app::connectDatabase(db, prompts, workingDir.path(), programDir.path() + QLatin1Char('/'));
    QCOMPARE(result, opened);
    // The return value and the connection state must agree: a failed start leaves the database
    // closed.
    QCOMPARE(db.isOpen(), opened);
    if (opened) {
        // A successful start shows no prompt at all.
        QVERIFY(prompts.shown.isEmpty());
        // NET=1 rows must end on the server database; all other successful rows on the local one
        // in the program folder.
        const QString expected = config.contains("NET=1") ? server.path() : localDb;
        QCOMPARE(db.name(), expected);
    } else {
        // A failed start shows exactly one prompt, whose first line is the message from the data
        // row.
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].caption, QStringLiteral("提示"));
        const QStringList lines = prompts.shown[0].text.split(QLatin1Char('\n'));
        QCOMPARE(lines[0], message);
        QCOMPARE(int(prompts.shown[0].icon), icon);
        // Connection failures carry detail from the second line on. With DATAPATH set, line two
        // names that path. With NET=1 but no DATAPATH, it names the missing key. For the local
        // database, it names the local path and line three gives a non-empty reason.
        if (message.startsWith(QStringLiteral("数据库连接失败"))) {
            // Beneath it: which database, and why.
            QVERIFY2(lines.size() >= 2, qPrintable(prompts.shown[0].text));
            const QString text = prompts.shown[0].text;
            if (config.contains("DATAPATH="))
                QVERIFY2(lines[1].contains(QStringLiteral("/nonexistent/NOTEPAD.FDB")), qPrintable(text));
            else if (config.contains("NET=1"))
                QVERIFY2(lines[1].contains(QStringLiteral("DATAPATH")), qPrintable(text));
            else
                QVERIFY2(lines[1].contains(localDb) && lines.size() >= 3 && !lines[2].isEmpty(), qPrintable(text));
        }
    }
    // Closes the connection before the temporary folders holding its files are removed.
    db.close();
}

HUIJIAN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
