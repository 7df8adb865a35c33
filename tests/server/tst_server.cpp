// Workstations on a real Firebird server (the one scripts/test starts): the program's
// connection, two workstations sharing one database, a server that goes away or never
// answers.

#include "app/startup.h"
#include "scriptedprompts.h"
#include "serverdatabase.h"
#include "storedvalues.h"
#include "store/apperror.h"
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
#include <QTcpServer>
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
    void lostConnectionGivesAnErrorBox();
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
    p1.run(p1.window->actions().ActEdit);
    p1.ws().items().setValue(store::item::Title, QStringLiteral("from P1"));
    p1.run(p1.window->actions().ActPost);
    p1.run(p1.window->actions().ActAdd);
    QVERIFY2(p1.prompts.messages().isEmpty(), qPrintable(p1.prompts.messages().join(QLatin1Char('\n'))));
    QCOMPARE(storedValue(p2.db, QStringLiteral("select count(*) from Document")), QStringLiteral("3"));

    // P2 still has the old title; starting to edit shows the stored one.
    p2.select(1);
    QCOMPARE(p2.title(), QStringLiteral("A"));
    p2.run(p2.window->actions().ActEdit);
    QCOMPARE(p2.title(), QStringLiteral("from P1"));
    p2.ws().items().setValue(store::item::Memo, QStringLiteral("from P2"));
    p2.run(p2.window->actions().ActPost);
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
    store::Query held(server.db());
    held.setSql(QStringLiteral("update Document set Memo='held' where KindCode=2"));
    held.execute();

    // Refused, not waited on (how fast is a figure of scripts/bench ending).
    p1.select(2);
    QElapsedTimer timer;
    timer.start();
    p1.run(p1.window->actions().ActUp);
    QVERIFY(timer.elapsed() < 30000);
    QCOMPARE(p1.prompts.shown.size(), 1);
    QCOMPARE(p1.prompts.shown[0].caption, applicationTitle());
    QVERIFY2(p1.prompts.shown[0].text.contains(QLatin1String("concurrent")), qPrintable(p1.prompts.shown[0].text));
    QCOMPARE(treeShape(p1.ws().tree().root()), QStringLiteral("A,B"));

    server.db().commitRetaining();
    p1.run(p1.window->actions().ActUp);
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
    p2.run(p2.window->actions().ActEdit);
    QCOMPARE(p2.prompts.messages().size(), 1);
    QCOMPARE(p2.ws().items().state(), store::CachedDataSet::State::Browse);
    p1.run(p1.window->actions().ActPost);
    p2.run(p2.window->actions().ActEdit);
    QCOMPARE(p2.prompts.messages().size(), 1);
    QCOMPARE(p2.title(), QStringLiteral("A1"));
    p2.run(p2.window->actions().ActCancel);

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
    p2.run(p2.window->actions().ActEdit);
    QCOMPARE(p2.prompts.messages().size(), 2);
    p1.run(p1.window->actions().ActPost);
    QFile::remove(file);
    QCOMPARE(storedValue(server.db(), QStringLiteral("select Ext from Document where KindCode=2")), QStringLiteral("pdf"));

    // P1 deletes C; P2's edit of it is refused with a word and C leaves P2's tree.
    p1.select(3);
    p1.prompts.answerConfirm(true);
    p1.run(p1.window->actions().ActDel);
    p2.select(3);
    p2.run(p2.window->actions().ActEdit);
    QCOMPARE(p2.prompts.messages().last(), QStringLiteral("该项目已被其他用户删除."));
    QVERIFY(!p2.ws().nodeOf(3));
    QVERIFY(p1.prompts.messages().isEmpty());
}

// The server closes a workstation's connection: its next action says so, and nothing crashes.
void TestServer::lostConnectionGivesAnErrorBox()
{
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|A", "2|0|1|1|B"});
    Workstation p1(server.name());
    const QString id = storedValue(p1.db, QStringLiteral("select current_connection from rdb$database"));
    server.exec(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(id));

    p1.run(p1.window->actions().ActAdd);
    QCOMPARE(p1.prompts.shown.size(), 1);
    QCOMPARE(p1.prompts.shown[0].icon, Prompts::Icon::Error);
    p1.select(2);
    QVERIFY(p1.prompts.shown.size() >= 2);
    p1.window.reset();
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
    QCOMPARE(prompts.messages(), QStringList{QStringLiteral("数据库连接失败！")});
    QVERIFY(!db.isOpen());
}

HUIJIAN_TEST_MAIN(TestServer)
#include "tst_server.moc"
