// The real program, logged in on a real display (Xvfb), ends the way "退出" ends it
// whatever ends it: SIGTERM, SIGINT, SIGHUP or the loss of the display. It leaves no
// process behind and the database opens again afterwards.

#include "serverdatabase.h"
#include "store/database.h"
#include "store/schema.h"
#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>

namespace {

// A display of our own, gone with the object.
struct OwnDisplay
{
    QProcess server;
    QString name;

    bool start()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int number = 100 + int(QRandomGenerator::global()->bounded(800));
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            name = QStringLiteral(":%1").arg(number);
            server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                   QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("1280x1024x24")});
            if (!server.waitForStarted())
                return false;
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 && server.state() == QProcess::Running) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
                    return true;
                QTest::qWait(50);
            }
        }
        return false;
    }
    ~OwnDisplay()
    {
        server.kill();
        server.waitForFinished();
    }

    // Runs xdotool on this display; its first line of output.
    QString xdotool(const QStringList &arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("timeout"), QStringList{QStringLiteral("20"), QStringLiteral("xdotool")} + arguments);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
};

// A program folder of its own: the program, its database, and Config.ini beside them.
struct ProgramFolder
{
    QTemporaryDir dir;
    QString bin() const { return dir.filePath(QStringLiteral("bin")); }
    QString database() const { return bin() + QStringLiteral("/data/NOTEPAD.FDB"); }

    bool prepare(const QString &dataPath)
    {
        if (!QDir().mkpath(bin() + QStringLiteral("/data"))
            || !QFile::copy(QStringLiteral(HUIJIAN_PROGRAM), bin() + QStringLiteral("/huijian")))
            return false;
        QFile::setPermissions(bin() + QStringLiteral("/huijian"), QFile::ReadOwner | QFile::ExeOwner);
        QFile ini(bin() + QStringLiteral("/Config.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        if (dataPath.isEmpty()) {
            store::createDatabase(database());
            ini.write("[NET]\r\nNET=0\r\n");
        } else {
            ini.write(QStringLiteral("[NET]\r\nNET=1\r\n[DATAPATH]\r\nDATAPATH=%1\r\n").arg(dataPath).toUtf8());
        }
        return true;
    }
};

}

class TestEnding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsLikeExit_data();
    void endsLikeExit();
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
    QVERIFY(folder.prepare(onServer ? server->name() : QString()));
    if (server)
        server->db().close();
    OwnDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.bin());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(folder.bin() + QStringLiteral("/huijian"), {});
    QVERIFY(program.waitForStarted());

    // Log in with the login window's initial values: Enter in each box.
    const QString login = display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                           QStringLiteral("登陆")});
    QVERIFY2(!login.isEmpty(), "no login window");
    display.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), login, QStringLiteral("key"),
                     QStringLiteral("Return")});
    QTest::qWait(300);
    display.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(!display.xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                               QStringLiteral("汇笺电子文档管理2.5")})
                  .isEmpty(),
             "no main window");
    QCOMPARE(program.state(), QProcess::Running);

    QElapsedTimer ending;
    ending.start();
    if (how == QLatin1String("display")) {
        display.server.kill();
    } else {
        const int signal = how == QLatin1String("TERM") ? SIGTERM : how == QLatin1String("INT") ? SIGINT : SIGHUP;
        ::kill(pid_t(program.processId()), signal);
    }
    QVERIFY2(program.waitForFinished(10000), "the program went on running");
    QVERIFY2(ending.elapsed() <= 2000, qPrintable(QStringLiteral("it took %1 ms to end").arg(ending.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);

    // The next start opens the database.
    store::Database again;
    CHECK_NO_THROW(again.open(onServer ? server->name() : folder.database()));
    again.close();
}

HUIJIAN_TEST_MAIN(TestEnding)
#include "tst_ending.moc"
