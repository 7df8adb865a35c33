// The real program, logged in on a real display (Xvfb), ends the way "退出" ends it
// whatever ends it: SIGTERM, SIGINT, SIGHUP or the loss of the display. It leaves no
// process behind and the database opens again afterwards.

#include "realprogram.h"
#include "serverdatabase.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

class TestEnding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsLikeExit_data();
    void endsLikeExit();
    void signalStopsAnImport();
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

// SIGTERM in the middle of a long import stops it after the entry at hand, as "取消"
// would, and the program ends at once; every item it made is whole.
void TestEnding::signalStopsAnImport()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(database);
    const QString folder = dir.filePath(QStringLiteral("many"));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 3000; ++i) {
        QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(IMPORTEND_HELPER), {database, folder});
    QVERIFY(helper.waitForStarted());
    QVERIFY(helper.waitForReadyRead(30000));
    QCOMPARE(helper.readLine().trimmed(), QByteArray("importing"));
    QTest::qWait(1500);
    ::kill(pid_t(helper.processId()), SIGTERM);
    // It ends and does not hang; how fast is scripts/bench ending's figure.
    QVERIFY2(helper.waitForFinished(30000), "the import went on");
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QVERIFY(helper.readAll().contains("ended"));

    store::Database db;
    db.open(database);
    store::Query count(db);
    count.setSql(QStringLiteral("select count(*), count(B.KindCode) from Document D left join BlobFile B "
                                "on B.KindCode=D.KindCode where D.Title like 'f%'"));
    count.open();
    QVERIFY(count.next());
    const qint64 items = store::toInt(count.value(0));
    QVERIFY2(items > 0 && items < 3000, qPrintable(QString::number(items)));
    QCOMPARE(store::toInt(count.value(1)), items);
}

HUIJIAN_TEST_MAIN(TestEnding)
#include "tst_ending.moc"
