/*
 * Tests how Config.ini is read from a folder and how the database name is chosen from it.
 * readConfig gives no value when there is no Config.ini file. Otherwise it fills net, dataPath,
 * serverName, autoUpdate and updateFileFold, applying INI rules on case, blanks, comments, line
 * ends, text encoding and repeated keys. databaseName then picks the local file under the program
 * folder when net is 0, and dataPath otherwise. The data-driven slots write the bytes of each row
 * into a fresh temporary folder, so no row sees another's file.
 */
#include "app/config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using app::Config;

namespace {

// The program folder for the rows; localName is this folder followed by data/NOTEPAD.FDB, the name
// databaseName gives whenever net is 0.
const QString programDir = QStringLiteral("/opt/huijian/");
const QString localName = QStringLiteral("/opt/huijian/data/NOTEPAD.FDB");

// Writes the bytes as given, with no text conversion, so each row controls its own encoding, byte
// order mark and line ends.
void writeConfigIni(const QString &dir, const QByteArray &bytes)
{
    QFile file(QDir(dir).filePath(QStringLiteral("Config.ini")));
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingConfigIni_data();
    void missingConfigIni();
    void databaseNameFromIni_data();
    void databaseNameFromIni();
    void otherValues_data();
    void otherValues();
    void configFromWorkingDirDatabaseBesideProgram();
    void localNameIgnoresDataPath_data();
    void localNameIgnoresDataPath();
};

void TestConfig::missingConfigIni_data()
{
    // When true, a folder named Config.ini takes the file's place: a name that exists is not
    // enough, it must be a readable file.
    QTest::addColumn<bool>("directoryInstead");

    QTest::newRow("noFile") << false;
    QTest::newRow("directoryNamedConfigIni") << true;
}

void TestConfig::missingConfigIni()
{
    QFETCH(bool, directoryInstead);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (directoryInstead)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Config.ini")));

    // Both rows give no config at all, not a config with default values.
    QVERIFY(!app::readConfig(dir.path()).has_value());
}

void TestConfig::databaseNameFromIni_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("net");
    QTest::addColumn<QString>("name");

    const QString server = QStringLiteral("localhost:/srv/db/NOTEPAD.FDB");

    // An empty but present file still gives a config, with net 0 and so the local name.
    QTest::newRow("emptyFile") << QByteArray() << 0 << localName;
    QTest::newRow("noNetKey")
        << QByteArray("[SERVERNAME]\nSERVERNAME=srv\n[DATAPATH]\nDATAPATH=srv:/x.fdb\n")
        << 0 << localName;
    // NET counts only as a whole integer: "abc", "1x" and an empty value all read as 0, so
    // DATAPATH is ignored.
    QTest::newRow("netNotInteger")
        << QByteArray("[NET]\nNET=abc\n[DATAPATH]\nDATAPATH=srv:/x.fdb\n") << 0 << localName;
    QTest::newRow("netTrailingGarbage")
        << QByteArray("[NET]\nNET=1x\n[DATAPATH]\nDATAPATH=srv:/x.fdb\n") << 0 << localName;
    QTest::newRow("netEmpty")
        << QByteArray("[NET]\nNET=\n[DATAPATH]\nDATAPATH=srv:/x.fdb\n") << 0 << localName;
    QTest::newRow("netZeroIgnoresDataPath")
        << QByteArray("[NET]\nNET=0\n[DATAPATH]\nDATAPATH=srv:/x.fdb\n") << 0 << localName;
    // With net 1 the name is dataPath as it stands, empty when the key or its value is missing; no
    // fall back to the local file.
    QTest::newRow("netOneWithoutDataPath") << QByteArray("[NET]\nNET=1\n") << 1 << QString();
    QTest::newRow("netOneEmptyDataPath")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=\n") << 1 << QString();
    QTest::newRow("serverDataPath")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB\n")
        << 1 << server;
    // Any nonzero NET, -1 here, selects DATAPATH, and the value is kept as read.
    QTest::newRow("negativeNetIsNotZero")
        << QByteArray("[NET]\nNET=-1\n[DATAPATH]\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB\n")
        << -1 << server;
    QTest::newRow("blanksAroundNet")
        << QByteArray("[NET]\nNET = \t1 \n[DATAPATH]\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB\n")
        << 1 << server;
    // The path keeps its drive colon, backslashes and comma after the host; the next row gives the
    // same text from GB18030 bytes, so both encodings are read.
    QTest::newRow("pathKeptExactlyUtf8")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=192.168.0.9:D:\\数据\\NOTEPAD.FDB,x\n")
        << 1 << QStringLiteral("192.168.0.9:D:\\数据\\NOTEPAD.FDB,x");
    // 数据 in the Chinese Windows code page.
    QTest::newRow("pathKeptExactlyGb18030")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=192.168.0.9:D:\\\xca\xfd\xbe\xdd\\NOTEPAD.FDB,x\n")
        << 1 << QStringLiteral("192.168.0.9:D:\\数据\\NOTEPAD.FDB,x");
    // Blanks and tabs are cut only around the value; the space inside "my db.fdb" stays.
    QTest::newRow("blanksAroundValueOnly")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH = \t srv:/my db.fdb \t\n")
        << 1 << QStringLiteral("srv:/my db.fdb");
    // Only the first equals sign splits key from value, so "a=b" stays in the path.
    QTest::newRow("onlyFirstEqualsSeparates")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=srv:/a=b.fdb\n")
        << 1 << QStringLiteral("srv:/a=b.fdb");
    QTest::newRow("lowerCaseNames")
        << QByteArray("[net]\nnet=1\n[datapath]\nDataPath=localhost:/srv/db/NOTEPAD.FDB\n")
        << 1 << server;
    QTest::newRow("crlf")
        << QByteArray("[NET]\r\nNET=1\r\n[DATAPATH]\r\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB\r\n")
        << 1 << server;
    QTest::newRow("utf8BomBeforeFirstSection")
        << QByteArray("\xEF\xBB\xBF[NET]\r\nNET=1\r\n[DATAPATH]\r\nDATAPATH=D:\\数据\\A.FDB\r\n")
        << 1 << QStringLiteral("D:\\数据\\A.FDB");
    QTest::newRow("noFinalLineEnd")
        << QByteArray("[NET]\nNET=1\n[DATAPATH]\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB")
        << 1 << server;
    QTest::newRow("commentsAndBlankLines")
        << QByteArray("; written by hand\n\n[NET]\n;NET=0\nNET=1\n\n"
                      "[DATAPATH]\n  ; DATAPATH=wrong\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB\n\n")
        << 1 << server;
    // DATAPATH counts only under its own section; under [NET] or [SERVERNAME] it is not read, so
    // net 1 gives an empty name.
    QTest::newRow("keyInAnotherSectionDoesNotCount")
        << QByteArray("[NET]\nNET=1\nDATAPATH=wrong\n[SERVERNAME]\nDATAPATH=wrong\n")
        << 1 << QString();
    // Keys before the first section header belong to no section, so NET stays 0.
    QTest::newRow("keyBeforeAnySectionDoesNotCount")
        << QByteArray("NET=1\nDATAPATH=wrong\n") << 0 << localName;
    // The first NET and the first DATAPATH win, even when a later key or a repeated section says
    // otherwise.
    QTest::newRow("firstOfRepeatedKeysWins")
        << QByteArray("[NET]\nNET=1\nNET=0\n[DATAPATH]\nDATAPATH=localhost:/srv/db/NOTEPAD.FDB\n"
                      "[DATAPATH]\nDATAPATH=wrong\n")
        << 1 << server;
}

void TestConfig::databaseNameFromIni()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, net);
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeConfigIni(dir.path(), ini);

    const std::optional<Config> config = app::readConfig(dir.path());
    QVERIFY(config.has_value());
    QCOMPARE(config->net, net);
    // dataPath is stored only when net is nonzero; with net 0 it stays empty even if the file has
    // one.
    QCOMPARE(config->dataPath, net == 0 ? QString() : name);
    // The name comes from the config and the program folder only, never from the folder that held
    // Config.ini.
    QCOMPARE(app::databaseName(*config, programDir), name);
}

void TestConfig::otherValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<int>("autoUpdate");
    QTest::addColumn<QString>("updateFileFold");

    // A missing or non-integer AUTOUPDATE reads as 1, while missing texts stay empty.
    QTest::newRow("allMissing") << QByteArray("[NET]\nNET=0\n") << QString() << 1 << QString();
    QTest::newRow("autoUpdateNotInteger")
        << QByteArray("[AUTOUPDATE]\nAUTOUPDATE=x\n") << QString() << 1 << QString();
    QTest::newRow("autoUpdateZero")
        << QByteArray("[AUTOUPDATE]\nAUTOUPDATE=0\n") << QString() << 0 << QString();
    // Semicolons, quotes, commas and equals signs after the first one stay in a value; only a line
    // starting with a semicolon is a comment.
    QTest::newRow("textKeptExactly")
        << QByteArray("[SERVERNAME]\r\nSERVERNAME=\\\\srv\\share;x, \"q\" 'a'=b\r\n"
                      "[AUTOUPDATE]\r\nAUTOUPDATE=7\r\n"
                      "[UPDATEFILEFOLD]\r\nUPDATEFILEFOLD=D:\\更新\\\r\n")
        << QStringLiteral("\\\\srv\\share;x, \"q\" 'a'=b") << 7 << QStringLiteral("D:\\更新\\");
    QTest::newRow("mixedCaseNames")
        << QByteArray("[ServerName]\nservername=srv\n[autoupdate]\nAutoUpdate=2\n"
                      "[UpdateFileFold]\nUPDATEFILEFOLD=/upd\n")
        << QStringLiteral("srv") << 2 << QStringLiteral("/upd");
}

void TestConfig::otherValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, serverName);
    QFETCH(int, autoUpdate);
    QFETCH(QString, updateFileFold);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeConfigIni(dir.path(), ini);

    const std::optional<Config> config = app::readConfig(dir.path());
    QVERIFY(config.has_value());
    QCOMPARE(config->serverName, serverName);
    QCOMPARE(config->autoUpdate, autoUpdate);
    QCOMPARE(config->updateFileFold, updateFileFold);
}

// Config.ini comes from the working directory, the local database from the program
// folder, even when the program folder has a Config.ini of its own.
void TestConfig::configFromWorkingDirDatabaseBesideProgram()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir rootDir(root.path());
    QVERIFY(rootDir.mkdir(QStringLiteral("work")));
    QVERIFY(rootDir.mkdir(QStringLiteral("prog")));
    const QString work = rootDir.filePath(QStringLiteral("work"));
    // prog ends with a separator, so the expected name is prog followed directly by
    // data/NOTEPAD.FDB.
    const QString prog = rootDir.filePath(QStringLiteral("prog")) + u'/';
    writeConfigIni(work, "[NET]\nNET=0\n[SERVERNAME]\nSERVERNAME=from-work\n");
    writeConfigIni(prog, "[NET]\nNET=1\n[SERVERNAME]\nSERVERNAME=from-prog\n");

    const std::optional<Config> config = app::readConfig(work);
    QVERIFY(config.has_value());
    QCOMPARE(config->serverName, QStringLiteral("from-work"));
    QCOMPARE(app::databaseName(*config, prog), prog + QStringLiteral("data/NOTEPAD.FDB"));

    // The parent folder has no Config.ini of its own, and readConfig does not look in the folders
    // below it.
    QVERIFY(!app::readConfig(rootDir.path()).has_value());
}

void TestConfig::localNameIgnoresDataPath_data()
{
    QTest::addColumn<QString>("folder");

    QTest::newRow("trailingSeparator") << QStringLiteral("/opt/huijian/");
    QTest::newRow("noTrailingSeparator") << QStringLiteral("/opt/huijian");
}

void TestConfig::localNameIgnoresDataPath()
{
    QFETCH(QString, folder);
    // A default Config has net 0, so the dataPath set here must not be used.
    Config config;
    config.dataPath = QStringLiteral("localhost:/srv/db/NOTEPAD.FDB");

    // Both folder spellings give the same name, with exactly one separator before data.
    QCOMPARE(app::databaseName(config, folder), localName);
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
