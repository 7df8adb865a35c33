// The real program, logged in on a real display (Xvfb), ends the way "退出" ends it
// whatever ends it: SIGTERM, SIGINT, SIGHUP or the loss of the display. It leaves no
// process behind and the database opens again afterwards.

#include "realprogram.h"
#include "serverdatabase.h"
#include "store/database.h"
#include "store/schema.h"
#include "testmain.h"

#include <QProcess>

#include <csignal>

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
}

HUIJIAN_TEST_MAIN(TestEnding)
#include "tst_ending.moc"
