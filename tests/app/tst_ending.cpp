// The real program, logged in on a real display (Xvfb), ends the way "退出" ends it
// whatever ends it: SIGTERM, SIGINT, SIGHUP or the loss of the display. It leaves no
// process behind and the database opens again afterwards.

#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "realprogram.h"
#include "serverdatabase.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "storedvalues.h"
#include "testmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

namespace {

// A helper program of the tests, on the offscreen platform; what it prints is read line
// by line.
void startHelper(QProcess &helper, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program, arguments);
    helper.waitForStarted();
}

// The next line it prints, waiting up to 30 s for it; empty when none came.
QByteArray nextLine(QProcess &helper)
{
    while (!helper.canReadLine() && helper.waitForReadyRead(30000)) {
    }
    return helper.readLine().trimmed();
}

}

class TestEnding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsLikeExit_data();
    void endsLikeExit();
    void signalEndsAFailedStart();
    void signalStopsAnImport_data();
    void signalStopsAnImport();
    void restoreComesBackByItself();
    void backupEndedMidwayLosesNothing_data();
    void backupEndedMidwayLosesNothing();
};

void TestEnding::endsLikeExit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SIGTERM") << "TERM" << false << 0;
    QTest::newRow("SIGINT") << "INT" << false << 0;
    QTest::newRow("SIGHUP") << "HUP" << false << 0;
    QTest::newRow("display lost") << "display" << false << 1;
    QTest::newRow("SIGTERM, database on the server") << "TERM" << true << 0;
}

void TestEnding::endsLikeExit()
{
    QFETCH(QString, how);
    QFETCH(bool, onServer);
    QFETCH(int, exitCode);
    if (onServer && !ServerDatabase::available())
        QSKIP("no server: scripts/test starts one and names it in HUIJIAN_SERVER");
    std::unique_ptr<ServerDatabase> server;
    if (onServer)
        server = std::make_unique<ServerDatabase>();
    ProgramFolder folder;
    QVERIFY(folder.prepare(QStringLiteral(HUIJIAN_PROGRAM), onServer ? server->name() : QString()));
    if (server)
        server->db().close();
    OwnDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");
    QProcess program;
    QVERIFY2(startLoggedIn(program, display, folder), "no main window");

    if (how == QLatin1String("display")) {
        display.server.kill();
    } else {
        const int signal = how == QLatin1String("TERM") ? SIGTERM : how == QLatin1String("INT") ? SIGINT : SIGHUP;
        ::kill(pid_t(program.processId()), signal);
    }
    // It ends and does not hang; how fast is scripts/bench ending's figure.
    QVERIFY2(program.waitForFinished(30000), "the program went on running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);

    // The next start opens the database.
    store::Database again;
    CHECK_NO_THROW(again.open(onServer ? server->name() : folder.database()));
    again.close();

    // The window was remembered for its database, not under an empty name: the
    // connection closes only after the window has remembered it.
    if (how != QLatin1String("display")) {
        QSettings desk(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/huijian/desk.ini"),
                       QSettings::IniFormat);
        const QString emptyName = QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Sha1).toHex().left(16));
        const QStringList databases = desk.childGroups();
        QVERIFY2(!databases.isEmpty(), "nothing remembered");
        QVERIFY2(!databases.contains(emptyName), qPrintable(databases.join(QLatin1Char(' '))));
    }
}

// A start whose database cannot be opened says so in a box; a signal to end the program
// ends it while the box is up, although the engine's client has handlers of its own.
void TestEnding::signalEndsAFailedStart()
{
    ProgramFolder folder;
    QVERIFY(folder.prepare(QStringLiteral(HUIJIAN_PROGRAM), QStringLiteral("/nonexistent/NOTEPAD.FDB")));
    OwnDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.bin());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(folder.bin() + QStringLiteral("/huijian"), {});
    QVERIFY(program.waitForStarted());
    QVERIFY2(!display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                               QStringLiteral("^提示$")})
                  .isEmpty(),
             "no box");
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(30000), "the program went on running");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
}

// SIGTERM in the middle of a long import stops it after the entry at hand, as "取消"
// would, and the program ends at once. SIGKILL ends it wherever it is; the entries are
// committed in groups, so what stays is a prefix of whole entries: never half of one,
// never a row without the content it names, and the database checks clean.
void TestEnding::signalStopsAnImport_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestEnding::signalStopsAnImport()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(database);
    const QString folder = dir.filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    const int files = 3000;
    for (int i = 0; i < files; ++i) {
        QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text " + QByteArray::number(i));
    }
    QProcess helper;
    startHelper(helper, QStringLiteral(IMPORTEND_HELPER), {database, folder});
    QCOMPARE(nextLine(helper), QByteArray("importing"));
    // Ended once a part of the import is committed, and long before the rest is.
    QCOMPARE(nextLine(helper), QByteArray("committed"));
    ::kill(pid_t(helper.processId()), signal);
    // It ends and does not hang; how fast is scripts/bench ending's figure.
    QVERIFY2(helper.waitForFinished(30000), "the import went on");
    if (signal == SIGTERM) {
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY(helper.readAll().contains("ended"));
    } else {
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
    }

    {
        store::Database db;
        db.open(database);
        store::Query rows(db);
        rows.setSql(QStringLiteral("select D.Title, D.Ext, B.FileContent, B.Content from Document D "
                                   "left join BlobFile B on B.KindCode=D.KindCode where D.Title like 'f%'"));
        rows.open();
        std::vector<bool> seen(files, false);
        int items = 0;
        while (rows.next()) {
            ++items;
            const QString title = store::toText(rows.value(0)).trimmed();
            const int i = title.mid(1, title.indexOf(QLatin1Char('.')) - 1).toInt();
            QVERIFY2(i >= 0 && i < files && !seen[size_t(i)], qPrintable(title));
            seen[size_t(i)] = true;
            QCOMPARE(store::toText(rows.value(1)).trimmed(), QStringLiteral("txt"));
            const store::Value fileValue = rows.value(2);
            const store::Value objectValue = rows.value(3);
            const auto *file = std::get_if<QByteArray>(&fileValue);
            const auto *object = std::get_if<QByteArray>(&objectValue);
            QVERIFY2(file && object && !object->isEmpty(), qPrintable(title));
            QCOMPARE(*file, "text " + QByteArray::number(i));
        }
        QVERIFY2(items > 0 && items < files, qPrintable(QString::number(items)));
        // The first ones in the folder's order, without a gap.
        for (int i = 0; i < items; ++i)
            QVERIFY2(seen[size_t(i)], qPrintable(QStringLiteral("f%1 is missing of %2").arg(i).arg(items)));
        store::Query top(db);
        top.setSql(QStringLiteral("select count(*) from Document where Title='many'"));
        top.open();
        QVERIFY(top.next());
        QCOMPARE(store::toInt(top.value(0)), 1);
    }
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), database});
    QVERIFY(gfix.waitForFinished(60000));
    // Warnings are allowed: after a crash a pointer page may still flag a data page as
    // not full (the engine's careful write order does not cover that flag); nothing
    // counted as an error is.
    const QByteArray report = gfix.readAll();
    QVERIFY2(gfix.exitCode() == 0 && !QString::fromLocal8Bit(report).contains(QRegularExpression(QStringLiteral("Number of .* errors"))),
             report.constData());
}

namespace {

QString titleIn(const QString &database)
{
    store::Database db;
    db.open(database);
    store::Query title(db);
    title.setSql(QStringLiteral("select Title from Document"));
    title.open();
    const QString text = title.next() ? store::toText(title.value(0)) : QString();
    title.close();
    db.close();
    return text;
}

// The process of the program started from this folder, 0 when none runs.
qint64 programRunning(const QString &program)
{
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), QStringLiteral("-x"), program});
    pgrep.waitForFinished();
    return QString::fromUtf8(pgrep.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).toLongLong();
}

}

// The whole restore road with real processes: the administrator restores a backup from
// the menu, the program ends, the companion starts it again, the login window comes back
// by itself and the restored data is there; the replaced database keeps its dated name.
void TestEnding::restoreComesBackByItself()
{
    ProgramFolder folder;
    QVERIFY(folder.prepare(QStringLiteral(HUIJIAN_PROGRAM), QString()));
    QVERIFY(QFile::copy(QStringLiteral(HUIJIAN_RECOVERY), folder.bin() + QStringLiteral("/Recovery")));
    QFile::setPermissions(folder.bin() + QStringLiteral("/Recovery"), QFile::ReadOwner | QFile::ExeOwner);
    putOneItem(folder.database(), QStringLiteral("old"));
    const QString backup = folder.dir.filePath(QStringLiteral("backup.FDB"));
    store::createDatabase(backup);
    putOneItem(backup, QStringLiteral("restored"));

    OwnDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");
    QProcess program;
    QVERIFY2(startLoggedIn(program, display, folder), "no main window");
    // 系统维护(&Z), then 数据恢复(&W); the open dialog takes the path; the message says the
    // program ends.
    const QString main = display.xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("汇笺电子文档管理2.5")});
    display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
    // The menu takes the key after the one that opened it: its popup is up by then.
    display.xdotool({QStringLiteral("key"), QStringLiteral("alt+z"), QStringLiteral("w")});
    // A search that meets a window closing under it (the open dialog going) gives up
    // with an error at once: it is asked again.
    const auto shown = [&display](const QString &title) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), title})
                     .isEmpty())
                return true;
        }
        return false;
    };
    QVERIFY2(shown(QStringLiteral("^(打开|Open)$")), "no open dialog");
    display.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), backup});
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(shown(QStringLiteral("^提示$")), "no message that the program ends");
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(program.waitForFinished(30000), "the program did not end after the restore");

    // The companion brings the login back by itself.
    const QString again = display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                           QStringLiteral("登陆")});
    const qint64 second = programRunning(folder.bin() + QStringLiteral("/huijian"));
    struct End
    {
        qint64 pid;
        ~End()
        {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    } end{second};
    QVERIFY2(!again.isEmpty() && second > 0, "the login did not come back");
    ::kill(pid_t(second), SIGTERM);
    for (int i = 0; i < 100 && programRunning(folder.bin() + QStringLiteral("/huijian")) > 0; ++i)
        QTest::qWait(100);
    end.pid = 0;

    QCOMPARE(titleIn(folder.database()), QStringLiteral("restored"));
    const QStringList kept = QDir(folder.bin() + QStringLiteral("/data"))
                                 .entryList({QStringLiteral("NOTEPAD2*.FDB")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(titleIn(folder.bin() + QStringLiteral("/data/") + kept.first()), QStringLiteral("old"));
}

// A backup ended in the middle, while items are being saved into the locked database:
// SIGTERM stops it and unlocks the database before the program ends; SIGKILL leaves the
// lock, which the next start ends. Either way the start, a backup and a restore that
// follow keep every item, those saved during the cut backup included.
void TestEnding::backupEndedMidwayLosesNothing_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestEnding::backupEndedMidwayLosesNothing()
{
    QFETCH(int, signal);
    QTemporaryDir program;
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("data"))));
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("out"))));
    const QString database = maintenance::databaseFile(program.path());
    const QString delta = database + QStringLiteral(".delta");
    store::createDatabase(database);
    putOneItem(database, QStringLiteral("before"));
    {
        // Forty megabytes: forty blocks of the copy, each slowed by the helper.
        store::Database db;
        db.open(database);
        putMegabyteFiles(db, 1000, 40);
        db.close();
    }
    const QString target = program.filePath(QStringLiteral("out/NOTEPAD.FDB"));

    QProcess helper;
    startHelper(helper, QStringLiteral(BACKUPEND_HELPER), {database, target});
    QCOMPARE(nextLine(helper), QByteArray("backing up"));
    QCOMPARE(nextLine(helper), QByteArray("saved"));
    QVERIFY(QFile::exists(delta));
    ::kill(pid_t(helper.processId()), signal);
    QVERIFY2(helper.waitForFinished(30000), "the backup went on");
    if (signal == SIGTERM) {
        QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
        QVERIFY(helper.readAll().contains("ended"));
        // Stopped and unlocked before the end: nothing left behind.
        QVERIFY(!QFile::exists(delta));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    } else {
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(delta));
    }
    QVERIFY(!QFile::exists(target));

    const QString items = QStringLiteral("select list(Title, '|') from (select Title from Document order by KindCode)");
    const QString expected = QStringLiteral("before|saved meanwhile 100|saved meanwhile 101|saved meanwhile 102|"
                                            "saved meanwhile 103|saved meanwhile 104");
    {
        // The next start, its backup and a restore of that backup.
        store::Database db;
        db.open(database);
        CHECK_NO_THROW(maintenance::tidyAfterInterruptedBackup(db));
        QVERIFY(!QFile::exists(delta));
        QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
        QCOMPARE(storedValue(db, QStringLiteral("select mon$backup_state from mon$database")), QStringLiteral("0"));
        QCOMPARE(storedValue(db, items), expected);
        CHECK_NO_THROW(maintenance::backUp(db, target, {}));
        CHECK_NO_THROW(maintenance::placeRestore(db, target, program.path()));
        db.close();
    }
    QVERIFY(maintenance::applyPendingRestore(program.path(), QDate(2026, 12, 14)));
    store::Database restored;
    restored.open(database);
    QCOMPARE(storedValue(restored, items), expected);
    QCOMPARE(storedValue(restored, QStringLiteral("select count(*) from BlobFile")), QStringLiteral("40"));
    restored.close();
}

HUIJIAN_TEST_MAIN(TestEnding)
#include "tst_ending.moc"
