// Workstations on a real Firebird server (the one scripts/test starts): the program's
// connection, two workstations sharing one database, a server that goes away or never
// answers.

#include "app/startup.h"
#include "scriptedprompts.h"
#include "heldrows.h"
#include "serverdatabase.h"
#include "storedvalues.h"
#include "store/apperror.h"
#include "store/databaseerror.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>

namespace {

// One workstation: its own connection to the server's database and its main window.
struct Workstation
{
    ScriptedPrompts prompts;
    ScriptedShell shell;
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    store::Database db;
    std::unique_ptr<TfrmMain> window;

    explicit Workstation(const QString &name)
    {
        db.open(name);
        window = std::make_unique<TfrmMain>(db, prompts, shell, user);
        window->setBackgroundIndexing(false);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the main window was not exposed");
    }
    tree::Workspace &ws() { return window->workspace(); }
    void run(QAction *action) { reportErrors(prompts, [action] { action->trigger(); }); }
    void select(qint64 key) { reportErrors(prompts, [this, key] { ws().select(ws().nodeOf(key)); }); }
    QString title() const { return window->findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->text(); }
};

// Writes Config.ini naming the database and connects as the program does at start.
bool connectAsTheProgram(const QString &dataPath, ScriptedPrompts &prompts, store::Database &db)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("Config.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(QStringLiteral("[NET]\r\nNET=1\r\n[DATAPATH]\r\nDATAPATH=%1\r\n").arg(dataPath).toUtf8());
    ini.close();
    return app::connectDatabase(db, prompts, dir.path(), dir.path() + QLatin1Char('/'));
}


// A workstation process (tests/server/workstation_helper.cpp) and its lines.
struct Helper
{
    QProcess process;

    Helper(const QString &database, const QString &prompts)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(WORKSTATION_HELPER), {database, prompts});
    }
    ~Helper()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool waitFor(const char *word)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == word)
                    return true;
            }
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(100);
            QCoreApplication::processEvents();
        }
        return false;
    }
    void send(const QByteArray &line) { process.write(line + '\n'); }
    // The local port of its connection to the server, from the kernel's table.
    int serverConnectionPort()
    {
        QProcess ss;
        ss.start(QStringLiteral("ss"), {QStringLiteral("-tnpH"), QStringLiteral("state"), QStringLiteral("established"),
                                        QStringLiteral("( dport = :3050 )")});
        ss.waitForFinished(10000);
        // Its own: no other process (this test) holds the socket too.
        const QString pid = QStringLiteral("pid=%1,").arg(process.processId());
        const QString mine = QStringLiteral("pid=%1,").arg(QCoreApplication::applicationPid());
        for (const QString &line : QString::fromUtf8(ss.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (!line.contains(pid) || line.contains(mine))
                continue;
            const QStringList fields = line.simplified().split(QLatin1Char(' '));
            return fields.value(2).section(QLatin1Char(':'), -1).toInt();
        }
        return 0;
    }
};

// A TCP proxy to the server that passes everything on until it is frozen; then nothing
// more passes either way, and nothing is closed: a network that stopped answering.
struct FreezingProxy : QTcpServer
{
    bool frozen = false;
    // Requests that came while frozen and were kept back.
    int held = 0;

    bool listen() { return QTcpServer::listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *client = new QTcpSocket(this);
        client->setSocketDescriptor(handle);
        auto *upstream = new QTcpSocket(this);
        upstream->connectToHost(QHostAddress::LocalHost, 3050);
        auto pass = [this](QTcpSocket *from, QTcpSocket *to) {
            if (frozen)
                ++held;
            else if (to->state() == QAbstractSocket::ConnectedState)
                to->write(from->readAll());
        };
        connect(client, &QTcpSocket::readyRead, this, [=] { pass(client, upstream); });
        connect(upstream, &QTcpSocket::readyRead, this, [=] { pass(upstream, client); });
        connect(upstream, &QTcpSocket::connected, this, [=] { pass(client, upstream); });
    }
};

// Drops every packet to and from a port on loopback while it lives.
struct DroppedPort
{
    int port;
    bool active = false;

    explicit DroppedPort(int droppedPort)
        : port(droppedPort)
    {
        if (!rule(QStringLiteral("-A")))
            return;
        active = rule(QStringLiteral("-A"), QStringLiteral("--sport"));
        if (!active)
            rule(QStringLiteral("-D"));
    }
    ~DroppedPort()
    {
        if (active) {
            rule(QStringLiteral("-D"));
            rule(QStringLiteral("-D"), QStringLiteral("--sport"));
        }
    }
    bool rule(const QString &action, const QString &which = QStringLiteral("--dport"))
    {
        return QProcess::execute(QStringLiteral("iptables"), {action, QStringLiteral("INPUT"), QStringLiteral("-i"),
                                                             QStringLiteral("lo"), QStringLiteral("-p"), QStringLiteral("tcp"),
                                                             which, QString::number(port), QStringLiteral("-j"),
                                                             QStringLiteral("DROP")})
               == 0;
    }
};

}

class TestServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void programOpensTheServersDatabase();
    void workstationsSeeEachOthersWork();
    void heldRowIsRefusedAtOnce();
    void editsNeverOverwriteEachOther();
    void lostConnectionOffersToReconnect_data();
    void lostConnectionOffersToReconnect();
    void signalEndsDespiteTheQuestion();
    void frozenNetworkStillEnds();
    void signalDuringASave();
    void vanishedWorkstationLetsGo_data();
    void vanishedWorkstationLetsGo();
    void failingServerNamesGiveTheMessage_data();
    void failingServerNamesGiveTheMessage();
};

void TestServer::init()
{
    if (!ServerDatabase::available())
        QSKIP("no server: scripts/test starts one and names it in HUIJIAN_SERVER");
}

void TestServer::programOpensTheServersDatabase()
{
    ServerDatabase server;
    ScriptedPrompts prompts;
    store::Database db;
    QVERIFY(connectAsTheProgram(server.name(), prompts, db));
    QVERIFY(prompts.shown.isEmpty());
    // No program started from this one inherits the connection's socket.
    for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const int fd = entry.toInt();
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode))
            QVERIFY2(::fcntl(fd, F_GETFD) & FD_CLOEXEC, qPrintable(entry));
    }
    QCOMPARE(db.name(), server.name());
    QCOMPARE(storedValue(db, QStringLiteral("select UserName from MSysUsers where UserID='admin'")), QStringLiteral("管理员"));
}

// One saves, the other sees it at its next statement; what one did not change, the
// other's save never writes back.
void TestServer::workstationsSeeEachOthersWork()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A", "2|0|1|1|B"});
    server.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
    Workstation p1(server.name());
    Workstation p2(server.name());

    p1.select(1);
    p1.run(p1.window->mainActions().ActEdit);
    p1.ws().items().setValue(store::item::Title, QStringLiteral("from P1"));
    p1.run(p1.window->mainActions().ActPost);
    p1.run(p1.window->mainActions().ActAdd);
    QVERIFY2(p1.prompts.messages().isEmpty(), qPrintable(p1.prompts.messages().join(QLatin1Char('\n'))));
    QCOMPARE(storedValue(p2.db, QStringLiteral("select count(*) from Document")), QStringLiteral("3"));

    // P2 still has the old title; starting to edit shows the stored one.
    p2.select(1);
    QCOMPARE(p2.title(), QStringLiteral("A"));
    p2.run(p2.window->mainActions().ActEdit);
    QCOMPARE(p2.title(), QStringLiteral("from P1"));
    p2.ws().items().setValue(store::item::Memo, QStringLiteral("from P2"));
    p2.run(p2.window->mainActions().ActPost);
    QVERIFY(p2.prompts.messages().isEmpty());
    QCOMPARE(storedValue(p1.db, QStringLiteral("select Title || '/' || Memo from Document where KindCode=1")),
             QStringLiteral("from P1/from P2"));
}

// A row changed and not yet committed elsewhere (as a password change leaves it) is
// refused at once with the database's own text, and nothing of either side is lost.
void TestServer::heldRowIsRefusedAtOnce()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A", "2|0|1|1|B"});
    Workstation p1(server.name());
    HeldRows held(server.name(), QStringLiteral("update Document set Memo='held' where KindCode=2"));

    // Refused, not waited on (how fast is a figure of scripts/bench ending).
    p1.select(2);
    p1.run(p1.window->mainActions().ActUp);
    QVERIFY2(!held.ranOut(), "the move waited for the row");
    QCOMPARE(p1.prompts.shown.size(), 1);
    QCOMPARE(p1.prompts.shown[0].caption, applicationTitle());
    // In words, without the engine's lines.
    QCOMPARE(p1.prompts.shown[0].text, QStringLiteral("该项目正由其他用户修改，请稍后再试。"));
    QCOMPARE(treeShape(p1.ws().tree().root()), QStringLiteral("A,B"));

    held.commit();
    p1.run(p1.window->mainActions().ActUp);
    QCOMPARE(p1.prompts.shown.size(), 1);
    QCOMPARE(treeShape(p1.ws().tree().root()), QStringLiteral("B,A"));
    QCOMPARE(storedValue(server.db(), QStringLiteral("select Memo || '/' || SortID from Document where KindCode=2")),
             QStringLiteral("held/0"));
}

// The three ways two workstations undid each other's work without a word.
void TestServer::editsNeverOverwriteEachOther()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A", "2|0|1|1|B", "3|0|1|2|C"});
    Workstation p1(server.name());
    Workstation p2(server.name());

    // P1 edits A; P2 cannot start to edit it until P1 has saved.
    p1.select(1);
    p1.window->findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->setFocus();
    QTest::keyClicks(p1.window->findChild<QLineEdit *>(QStringLiteral("DBEdit1")), QStringLiteral("1"));
    QCOMPARE(p1.ws().items().state(), store::CachedDataSet::State::Edit);
    p2.select(1);
    p2.run(p2.window->mainActions().ActEdit);
    QCOMPARE(p2.prompts.messages().size(), 1);
    QCOMPARE(p2.ws().items().state(), store::CachedDataSet::State::Browse);
    p1.run(p1.window->mainActions().ActPost);
    p2.run(p2.window->mainActions().ActEdit);
    QCOMPARE(p2.prompts.messages().size(), 1);
    QCOMPARE(p2.title(), QStringLiteral("A1"));
    p2.run(p2.window->mainActions().ActCancel);

    // P1 attaches a file to B; P2 cannot rename B meanwhile.
    const QString file = QDir::temp().filePath(QStringLiteral("huijian-server-%1.pdf").arg(QCoreApplication::applicationPid()));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    p1.select(2);
    p1.prompts.answerFile(file);
    p1.window->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    p2.select(2);
    p2.run(p2.window->mainActions().ActEdit);
    QCOMPARE(p2.prompts.messages().size(), 2);
    p1.run(p1.window->mainActions().ActPost);
    QFile::remove(file);
    QCOMPARE(storedValue(server.db(), QStringLiteral("select Ext from Document where KindCode=2")), QStringLiteral("pdf"));

    // P1 deletes C; P2's edit of it is refused with a word and C leaves P2's tree.
    p1.select(3);
    p1.prompts.answerConfirm(true);
    p1.run(p1.window->mainActions().ActDel);
    p2.select(3);
    p2.run(p2.window->mainActions().ActEdit);
    QCOMPARE(p2.prompts.messages().last(), QStringLiteral("该项目已被其他用户删除"));
    QVERIFY(!p2.ws().nodeOf(3));
    QVERIFY(p1.prompts.messages().isEmpty());
}

// The server closes a workstation's connection: its next action says so in Chinese and
// offers to connect again or to end. Connecting again reloads the tree and returns to the
// item; the edit that was open is lost and the message says so; nothing is written twice.
void TestServer::lostConnectionOffersToReconnect_data()
{
    QTest::addColumn<int>("choice");
    QTest::newRow("重新连接") << 0;
    QTest::newRow("退出程序") << 1;
}

void TestServer::lostConnectionOffersToReconnect()
{
    QFETCH(int, choice);
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A", "2|0|1|1|B"});
    Workstation p1(server.name());
    p1.select(2);
    p1.run(p1.window->mainActions().ActEdit);
    p1.ws().items().setValue(store::item::Title, QStringLiteral("lost"));
    const QString id = storedValue(p1.db, QStringLiteral("select current_connection from rdb$database"));
    server.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));

    p1.prompts.answerChoice(choice);
    p1.run(p1.window->mainActions().ActPost);
    QCOMPARE(p1.prompts.shown.size(), 1);
    QCOMPARE(p1.prompts.shown[0].kind, QStringLiteral("choose"));
    const QString text = p1.prompts.shown[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("与数据库服务器的连接已断开。\n正在修改的内容没有保存，已经丢失。")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("|重新连接|退出程序")), qPrintable(text));
    if (choice == 1) {
        QVERIFY(!p1.window->isVisible());
        QVERIFY(!p1.db.isOpen());
        return;
    }
    QVERIFY(p1.db.isOpen());
    QCOMPARE(treeShape(p1.ws().tree().root()), QStringLiteral("A,B"));
    QCOMPARE(p1.ws().selected(), p1.ws().nodeOf(2));
    QCOMPARE(p1.ws().items().state(), store::CachedDataSet::State::Browse);
    QCOMPARE(storedValue(server.db(), QStringLiteral("select Title from Document where KindCode=2")), QStringLiteral("B"));
    // The workstation works again.
    p1.run(p1.window->mainActions().ActEdit);
    p1.ws().items().setValue(store::item::Title, QStringLiteral("again"));
    p1.run(p1.window->mainActions().ActPost);
    QCOMPARE(p1.prompts.shown.size(), 1);
    QCOMPARE(storedValue(server.db(), QStringLiteral("select Title from Document where KindCode=2")), QStringLiteral("again"));
}

// SIGTERM while the lost connection's question waits for the user: the program ends at
// once, without another box that waits.
void TestServer::signalEndsDespiteTheQuestion()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A"});
    Helper helper(server.name(), QStringLiteral("desktop"));
    QVERIFY(helper.waitFor("ready"));
    server.exec(QStringLiteral("delete from mon$attachments where mon$remote_pid = %1").arg(helper.process.processId()));
    helper.send("edit 1");
    QVERIFY2(helper.waitFor("asking"), "the lost connection was not said");
    ::kill(pid_t(helper.process.processId()), SIGTERM);
    QVERIFY2(helper.process.waitForFinished(30000), "the question held the program");
    QCOMPARE(helper.process.exitCode(), 0);
}

// The network to the server freezes while the program waits for it (a proxy that stops
// passing anything on): SIGTERM still ends it, within the ending limit.
void TestServer::frozenNetworkStillEnds()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A"});
    FreezingProxy proxy;
    QVERIFY(proxy.listen());
    const QString path = server.name().section(QLatin1Char(':'), 1);
    Helper helper(QStringLiteral("localhost/%1:%2").arg(proxy.serverPort()).arg(path), QStringLiteral("scripted"));
    QVERIFY(helper.waitFor("ready"));
    proxy.frozen = true;
    helper.send("edit 1");
    // The program waits for the server's answer.
    QTRY_VERIFY_WITH_TIMEOUT(proxy.held > 0, 30000);
    QCOMPARE(helper.process.state(), QProcess::Running);
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(helper.process.processId()), SIGTERM);
    QVERIFY2(helper.process.waitForFinished(60000), "the program hung in the network");
    qInfo("ended %lld ms after SIGTERM", timer.elapsed());
    QCOMPARE(helper.process.exitCode(), 0);
}

// SIGTERM in the middle of a large save: the program ends once the save is through (or
// the limit passed), and the item is either saved whole or as it was.
void TestServer::signalDuringASave()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A"});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.pdf"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, 'p');
        for (int i = 0; i < 100; ++i)
            out.write(chunk);
    }
    Helper helper(server.name(), QStringLiteral("scripted"));
    QVERIFY(helper.waitFor("ready"));
    helper.send(("save 1 " + file).toUtf8());
    QVERIFY(helper.waitFor("saving"));
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(helper.process.processId()), SIGTERM);
    QVERIFY2(helper.process.waitForFinished(60000), "the program did not end");
    qInfo("a 100 MB save ended %lld ms after SIGTERM", timer.elapsed());
    QCOMPARE(helper.process.exitCode(), 0);
    const QString size = storedValue(server.db(), QStringLiteral("select octet_length(FileContent) from BlobFile where KindCode=1"));
    QVERIFY2(size == QStringLiteral("<none>") || size == QString::number(100 << 20), qPrintable(size));
}

// A workstation whose network stops answering (none of its packets pass) holds its row
// lock only until the server finds it dead, within about a minute, as scripts/server sets
// the machine: quiet with its edit, by keepalive (30 s of quiet, then three probes 10 s
// apart); in the middle of sending a save, with an answer of the server not acknowledged,
// by giving up resending after 7 tries (about 51 s).
void TestServer::vanishedWorkstationLetsGo_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("quiet with its edit") << false;
    QTest::newRow("in the middle of a save") << true;
}

void TestServer::vanishedWorkstationLetsGo()
{
    QFETCH(bool, saving);
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("iptables")).isEmpty())
        QSKIP("needs root and iptables to drop a workstation's packets (scripts/test has both)");
    const auto setting = [](const char *name) {
        QFile file(QStringLiteral("/proc/sys/net/ipv4/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
    };
    if (setting("tcp_keepalive_time") > 120 || setting("tcp_retries2") > 8)
        QSKIP("the server machine does not find dead clients quickly: scripts/server start configures it");
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A"});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.pdf"));
    if (saving) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray chunk(1 << 20, 'p');
        for (int i = 0; i < 200; ++i)
            out.write(chunk);
    }
    Helper helper(server.name(), QStringLiteral("scripted"));
    QVERIFY(helper.waitFor("ready"));
    if (saving) {
        helper.send(("save 1 " + file).toUtf8());
        QVERIFY(helper.waitFor("saving"));
    } else {
        helper.send("edit 1");
        QVERIFY(helper.waitFor("done"));
    }
    const int port = helper.serverConnectionPort();
    QVERIFY2(port > 0, "the workstation's connection was not found");
    DroppedPort dropped(port);
    QVERIFY2(dropped.active, "the packets could not be dropped");

    store::Query lock(server.db());
    lock.setSql(QStringLiteral("select * from Document where KindCode=1 with lock"));
    QElapsedTimer timer;
    timer.start();
    bool free = false;
    while (!free && timer.elapsed() < 240000) {
        try {
            lock.open();
            lock.next();
            lock.close();
            free = true;
        } catch (const store::DatabaseError &) {
            server.db().rollbackRetaining();
            QTest::qWait(2000);
        }
    }
    const qint64 seconds = timer.elapsed() / 1000;
    qInfo("the lock went %lld s after the workstation's network stopped answering", seconds);
    helper.process.kill();
    helper.process.waitForFinished();
    QVERIFY2(free, "the vanished workstation still holds its lock");
    // A minute, and the time to notice: far from the quarter of an hour TCP would keep
    // sending to a peer that does not answer.
    QVERIFY2(seconds <= 120, "the lock outlasted the keepalive limit");
}

void TestServer::failingServerNamesGiveTheMessage_data()
{
    QTest::addColumn<QString>("dataPath");
    QTest::newRow("host that does not resolve") << "nohost.invalid:/data/NOTEPAD.FDB";
    QTest::newRow("no such database") << "localhost:/var/lib/firebird/3.0/data/none.fdb";
    QTest::newRow("not a database") << "localhost:" + QDir::temp().filePath(QStringLiteral("huijian-not-a-database.fdb"));
    QTest::newRow("server that does not answer") << "localhost/%1:/data/NOTEPAD.FDB";
    QTest::newRow("empty") << "";
}

void TestServer::failingServerNamesGiveTheMessage()
{
    QFETCH(QString, dataPath);
    QTcpServer silent;
    if (dataPath.contains(QLatin1String("%1"))) {
        // Connections are taken by the system and never answered.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        dataPath = dataPath.arg(silent.serverPort());
    }
    if (dataPath.contains(QLatin1String("not-a-database"))) {
        QFile junk(dataPath.mid(int(qstrlen("localhost:"))));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(16384, 'x'));
        junk.close();
        junk.setPermissions(junk.permissions() | QFile::ReadOther | QFile::WriteOther);
    }
    ScriptedPrompts prompts;
    store::Database db;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!connectAsTheProgram(dataPath, prompts, db));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // The message, then which database and the engine's reason beneath it.
    QCOMPARE(prompts.messages().size(), 1);
    const QStringList lines = prompts.messages().first().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("数据库连接失败！"));
    QVERIFY2(lines.size() >= 2 && !lines.last().trimmed().isEmpty(), qPrintable(prompts.messages().first()));
    if (!dataPath.isEmpty())
        QVERIFY2(lines[1].contains(dataPath), qPrintable(prompts.messages().first()));
    QVERIFY(!db.isOpen());
}

HUIJIAN_TEST_MAIN(TestServer)
#include "tst_server.moc"
