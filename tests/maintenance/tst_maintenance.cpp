// Backup and restore: the dated names, the swap at start, placing a restore, consistent
// backups while the program works, the main window's two actions, and the About window.

#include "fixturefiles.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "modalanswer.h"
#include "serverdatabase.h"
#include "store/progress.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/services.h"
#include "store/statements.h"
#include "storedvalues.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "ui/mainactions.h"
#include "ui/tfrmabout.h"
#include "ui/tfrmmain.h"
#include "ui/tloadingform.h"
#include "windowfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

using fixtures::readBytes;
using fixtures::writeBytes;

namespace {

// A program folder of its own with data/NOTEPAD.FDB (any bytes will do for the swap).
struct ProgramDir
{
    QTemporaryDir dir;
    QString path() const { return dir.path() + QLatin1Char('/'); }
    QString data(const QString &name) const { return dir.filePath(QStringLiteral("data/") + name); }
    ProgramDir()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        writeBytes(data(QStringLiteral("NOTEPAD.FDB")), "the database");
    }
};

// A database of this system with one item of this title.
void makeDatabase(const QString &path, const QString &title)
{
    store::createDatabase(path);
    putOneItem(path, title);
}

QString refusal(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AppError &error) {
        return error.text();
    }
    return {};
}

}

class TestMaintenance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datedNames_data();
    void datedNames();
    void pendingRestoreAtStart_data();
    void pendingRestoreAtStart();
    void failedSecondRenameIsUndone();
    void databaseInUseIsNotSwapped_data();
    void databaseInUseIsNotSwapped();
    void placingARestore_data();
    void placingARestore();
    void backupIsADatabaseWhileOthersWrite();
    void serverBackupStreamsTheServersDatabase();
    void backupCountsAsProgress();
    void interruptedBackupIsTidiedAtStart();
    void backupAndRestoreActions();
    void cancelStopsTheBackup_data();
    void cancelStopsTheBackup();
    void aboutWindowAndDemonstration();
};

void TestMaintenance::datedNames_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");
    QTest::newRow("5 March 2024") << QDate(2024, 3, 5) << QStringList{} << "NOTEPAD202435.FDB";
    QTest::newRow("12 November 2024") << QDate(2024, 11, 12) << QStringList{} << "NOTEPAD20241112.FDB";
    QTest::newRow("2 November after 12 January") << QDate(2024, 11, 2) << QStringList{"NOTEPAD2024112.FDB"}
                                                  << "NOTEPAD2024112_2.FDB";
    QTest::newRow("a third on one day") << QDate(2024, 3, 5)
                                        << QStringList{"NOTEPAD202435.FDB", "NOTEPAD202435_2.FDB"}
                                        << "NOTEPAD202435_3.FDB";
}

void TestMaintenance::datedNames()
{
    QFETCH(QDate, day);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);
    ProgramDir program;
    for (const QString &file : taken)
        writeBytes(program.data(file), "older");
    QCOMPARE(QFileInfo(maintenance::datedName(program.path(), day)).fileName(), name);
}

// The swap at start: nothing without a pending file; the database kept under its dated
// name, the pending file made the database, the working folder the program's.
void TestMaintenance::pendingRestoreAtStart_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("delta"); // the database was left locked for a backup
    QTest::newRow("nothing pending") << false << QStringList{} << "" << false;
    QTest::newRow("swapped") << true << QStringList{} << "NOTEPAD202435.FDB" << false;
    QTest::newRow("a second restore on one day") << true << QStringList{"NOTEPAD202435.FDB"} << "NOTEPAD202435_2.FDB"
                                                 << false;
    QTest::newRow("its delta file goes with it") << true << QStringList{} << "NOTEPAD202435.FDB" << true;
}

void TestMaintenance::pendingRestoreAtStart()
{
    QFETCH(bool, pending);
    QFETCH(QStringList, taken);
    QFETCH(QString, kept);
    QFETCH(bool, delta);
    ProgramDir program;
    for (const QString &file : taken)
        writeBytes(program.data(file), "older");
    if (delta)
        writeBytes(program.data(QStringLiteral("NOTEPAD.FDB.delta")), "changes since the lock");
    if (pending)
        writeBytes(program.data(QStringLiteral("NOTEPAD.NEW")), "the backup");
    // What a restore killed while it copied left behind goes, with or without a pending file.
    writeBytes(program.data(QStringLiteral("NOTEPAD.NEW.part")), "half a copy");
    const QString before = QDir::currentPath();
    QCOMPARE(maintenance::applyPendingRestore(program.path(), QDate(2024, 3, 5)), pending);
    QVERIFY(!QFile::exists(program.data(QStringLiteral("NOTEPAD.NEW.part"))));
    if (!pending) {
        QVERIFY(readBytes(program.data(QStringLiteral("NOTEPAD.FDB"))) == "the database");
        QCOMPARE(QDir::currentPath(), before);
        return;
    }
    QVERIFY(readBytes(program.data(QStringLiteral("NOTEPAD.FDB"))) == "the backup");
    QVERIFY(readBytes(program.data(kept)) == "the database");
    QVERIFY(!QFile::exists(program.data(QStringLiteral("NOTEPAD.NEW"))));
    QVERIFY(!QFile::exists(program.data(QStringLiteral("NOTEPAD.FDB.delta"))));
    if (delta)
        QVERIFY(readBytes(program.data(kept + QStringLiteral(".delta"))) == "changes since the lock");
    QCOMPARE(QDir::currentPath(), QDir(program.path()).canonicalPath());
    QDir::setCurrent(before);
}

// Another program still has the database open (renaming an open file would succeed, and
// it would go on writing into the replaced database): nothing is swapped, the start says
// so, and the next start, once it has let go, swaps.
void TestMaintenance::databaseInUseIsNotSwapped_data()
{
    QTest::addColumn<bool>("engine");
    QTest::newRow("another process reads it") << false;
    QTest::newRow("the engine has it open") << true;
}

void TestMaintenance::databaseInUseIsNotSwapped()
{
    QFETCH(bool, engine);
    ProgramDir program;
    const QString database = program.data(QStringLiteral("NOTEPAD.FDB"));
    writeBytes(program.data(QStringLiteral("NOTEPAD.NEW")), "the backup");
    QProcess reader;
    std::unique_ptr<store::Database> open;
    if (engine) {
        QFile::remove(database);
        makeDatabase(database, QStringLiteral("in use"));
        open = std::make_unique<store::Database>();
        open->open(database);
    } else {
        reader.start(QStringLiteral("tail"), {QStringLiteral("-f"), database});
        QVERIFY(reader.waitForStarted());
        // Until it has the file open.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(reader.processId());
        const QString wanted = QFileInfo(database).canonicalFilePath();
        QTRY_VERIFY([&] {
            for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == wanted)
                    return true;
            }
            return false;
        }());
    }
    const QByteArray before = readBytes(database);
    QCOMPARE(refusal([&] { maintenance::applyPendingRestore(program.path(), QDate(2024, 3, 5)); }),
             QStringLiteral("数据库正在使用，你需要重启电脑来恢复数据"));
    QVERIFY(readBytes(database) == before);
    QVERIFY(QFile::exists(program.data(QStringLiteral("NOTEPAD.NEW"))));
    QVERIFY(!QFile::exists(program.data(QStringLiteral("NOTEPAD202435.FDB"))));

    if (open)
        open->close();
    reader.kill();
    reader.waitForFinished();
    const QString working = QDir::currentPath();
    QVERIFY(maintenance::applyPendingRestore(program.path(), QDate(2024, 3, 5)));
    QDir::setCurrent(working);
    QVERIFY(readBytes(database) == "the backup");
}

// The pending file cannot be renamed (a mount point is busy): the database is renamed
// back, so data/NOTEPAD.FDB always exists, and the pending file waits for the next start.
void TestMaintenance::failedSecondRenameIsUndone()
{
    ProgramDir program;
    const QString pending = program.data(QStringLiteral("NOTEPAD.NEW"));
    writeBytes(pending, "the backup");
    const QString source = program.dir.filePath(QStringLiteral("mounted"));
    writeBytes(source, "the backup");
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), source, pending}) != 0)
        QSKIP("cannot bind-mount here");
    struct Unmount
    {
        QString at;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {at}); }
    } unmount{pending};
    QCOMPARE(refusal([&] { maintenance::applyPendingRestore(program.path(), QDate(2024, 3, 5)); }),
             QStringLiteral("数据库正在使用，你需要重启电脑来恢复数据"));
    QVERIFY(readBytes(program.data(QStringLiteral("NOTEPAD.FDB"))) == "the database");
    QVERIFY(!QFile::exists(program.data(QStringLiteral("NOTEPAD202435.FDB"))));
    QVERIFY(QFile::exists(pending));
}

// A chosen backup becomes the pending restore only when it is a database of this system;
// otherwise nothing is placed and a pending file from before stays.
void TestMaintenance::placingARestore_data()
{
    QTest::addColumn<QString>("chosen"); // "ours", "no database", "other database", "damaged", "server backup"
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("said");
    QTest::newRow("a backup of this system") << "ours" << true << "";
    QTest::newRow("a file that is no database") << "no database" << false << "不是本系统的数据库";
    QTest::newRow("another program's database") << "other database" << false << "不是本系统的数据库";
    // It opens, and its first items show: only reading every page finds the hole.
    QTest::newRow("a backup with a megabyte zeroed in its middle") << "damaged" << false << "已损坏";
    QTest::newRow("a backup whose item pages are zeroed") << "damaged items" << false << "已损坏";
    QTest::newRow("a backup of the server's database") << "server backup" << false << "gbak -c";
}

void TestMaintenance::placingARestore()
{
    QFETCH(QString, chosen);
    QFETCH(bool, placed);
    QFETCH(QString, said);
    TempDatabase temp;
    ProgramDir program;
    const QString older = program.data(QStringLiteral("NOTEPAD.NEW"));
    writeBytes(older, "an older pending restore");
    const QString file = program.dir.filePath(QStringLiteral("chosen.FDB"));
    if (chosen == QLatin1String("ours")) {
        makeDatabase(file, QStringLiteral("备份的"));
    } else if (chosen.startsWith(QLatin1String("damaged"))) {
        makeDatabase(file, QStringLiteral("备份的"));
        {
            store::Database db;
            db.open(file);
            store::Query insert(db);
            insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Memo) "
                                         "values (:K, '0', 1, :K, 'item', :M)"));
            for (int key = 10; key < 4000; ++key) {
                insert.bind(QStringLiteral("K"), key);
                insert.bind(QStringLiteral("M"), QString(900, QLatin1Char('m')));
                insert.execute();
            }
            db.close();
        }
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::ReadWrite));
        QVERIFY(damaged.size() > 3 * 1024 * 1024);
        damaged.seek(chosen == QLatin1String("damaged") ? damaged.size() / 2 : damaged.size() * 3 / 4);
        damaged.write(QByteArray(1024 * 1024, '\0'));
    } else if (chosen == QLatin1String("server backup")) {
        writeBytes(file, QByteArray("\x00\x02\x04\x0a\x00\x00\x00\x04\x04\x01", 10) + QByteArray(20000, 'b'));
    } else if (chosen == QLatin1String("no database")) {
        writeBytes(file, QByteArray(20000, 'x'));
    } else {
        store::Database::create(file);
    }
    const QByteArray chosenBytes = readBytes(file);

    const QString text = refusal([&] { maintenance::placeRestore(temp.db(), file, program.path()); });
    QCOMPARE(text.isEmpty(), placed);
    if (placed) {
        store::Database pending;
        pending.open(older);
        QCOMPARE(storedValue(pending, QStringLiteral("select Title from Document")), QStringLiteral("备份的"));
    } else {
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(readBytes(older) == "an older pending restore");
    }
    QVERIFY(readBytes(file) == chosenBytes);
    QVERIFY(!QFile::exists(older + QStringLiteral(".part")));
}

// A backup made while another connection writes, items and files, is a sound database
// (every page checked) holding every item committed before it began, and nothing
// committed after; what was written meanwhile stays in the database.
namespace {
void slowly()
{
    QThread::msleep(100);
}
}

void TestMaintenance::backupIsADatabaseWhileOthersWrite()
{
    TempDatabase temp;
    QStringList rows;
    for (int i = 1; i <= 300; ++i)
        rows << QStringLiteral("%1|0|1|%1|item %1").arg(i);
    insertItems(temp, rows);
    // Twenty blocks of the copy, each slowed by the progress hook.
    putMegabyteFiles(temp.db(), 1, 20);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        // From the moment the database is locked for the copy.
        while (!stop && !QFile::exists(temp.path() + QStringLiteral(".delta")))
            QThread::msleep(5);
        store::Database other;
        other.open(temp.path());
        store::Query insert(other);
        store::Query file(other);
        insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                                     "values (:K, '0', 1, :K, 'written meanwhile', 0)"));
        file.setSql(QString::fromLatin1(store::sql::InsertFileContent));
        for (int key = 1000; !stop; ++key) {
            insert.bind(QStringLiteral("K"), key);
            insert.execute();
            file.bind(QStringLiteral("KindCode"), key);
            file.bindBlob(QStringLiteral("Filecontent"), QByteArray(100000, 'w'));
            file.execute();
            other.commitRetaining();
            ++written;
        }
        other.close();
    });
    const QString target = temp.folder() + QStringLiteral("/backup/NOTEPAD.FDB");
    QDir().mkpath(temp.folder() + QStringLiteral("/backup"));
    writeBytes(target, "an older backup of that name");
    qint64 heard = 0;
    store::setProgressHook(slowly);
    QString failure = refusal([&] { maintenance::backUp(temp.db(), target, [&](qint64 bytes) { heard = bytes; }); });
    store::setProgressHook(nullptr);
    stop = true;
    writer.join();
    QCOMPARE(failure, QString());
    QVERIFY2(written > 0, "nothing was written during the copy");
    QCOMPARE(store::damageIn(target), QStringList());
    store::Database copy;
    CHECK_NO_THROW(copy.open(target));
    QCOMPARE(storedValue(copy, QStringLiteral("select count(*) from Document where Title starting with 'item '")),
             QStringLiteral("300"));
    QCOMPARE(storedValue(copy, QStringLiteral("select count(*) from BlobFile")), QStringLiteral("20"));
    QCOMPARE(storedValue(copy, QStringLiteral("select count(*) from Document where Title='written meanwhile'")),
             QStringLiteral("0"));
    copy.close();
    QCOMPARE(storedValue(temp.db(), QStringLiteral("select count(*) from Document where Title='written meanwhile'")),
             QString::number(written));
    QVERIFY(!QFile::exists(temp.path() + QStringLiteral(".delta")));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    // The progress heard last is the whole copy.
    QCOMPARE(heard, QFileInfo(target).size());
}

// A backup going on keeps an ending (a signal) waiting while its copy grows.
namespace {
int progressReports = 0;
void countProgress()
{
    ++progressReports;
}
}

void TestMaintenance::backupCountsAsProgress()
{
    TempDatabase temp;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("copy.FDB"));
    progressReports = 0;
    store::setProgressHook(countProgress);
    const QString failure = refusal([&] { maintenance::backUp(temp.db(), target, {}); });
    store::setProgressHook(nullptr);
    QCOMPARE(failure, QString());
    QVERIFY(progressReports > 0);
}

// A program killed in the middle of a backup leaves its part file and the database locked
// for the backup; the next start removes the one and ends the other. The part file of a
// backup another copy of the program is still writing stays.
void TestMaintenance::interruptedBackupIsTidiedAtStart()
{
    TempDatabase temp;
    const QString partial = temp.folder() + QStringLiteral("/NOTEPAD.FDB.part");
    const QString stillWritten = temp.folder() + QStringLiteral("/other.FBK.part");
    writeBytes(partial, "half a backup");
    writeBytes(stillWritten, "a backup going on");
    // A writer that has ended: a process that said its ID and went.
    QProcess ended;
    ended.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    QVERIFY(ended.waitForFinished());
    const QString endedPid = QString::fromLatin1(ended.readAllStandardOutput()).trimmed();
    QSettings record(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("backup"));
    record.beginGroup(QStringLiteral("unfinished"));
    record.setValue(QStringLiteral("a"), QStringList{partial, endedPid});
    record.setValue(QStringLiteral("b"), QStringList{stillWritten, QString::number(QCoreApplication::applicationPid())});
    record.sync();
    // Locked by a program that is gone.
    {
        store::Database killed;
        killed.open(temp.path());
        store::Query lock(killed);
        lock.setSql(QStringLiteral("alter database begin backup"));
        lock.execute();
        killed.close();
    }
    const QString state = QStringLiteral("select mon$backup_state from mon$database");
    {
        store::Database look;
        look.open(temp.path());
        QCOMPARE(storedValue(look, state), QStringLiteral("1"));
    }
    QVERIFY(QFile::exists(temp.path() + QStringLiteral(".delta")));

    CHECK_NO_THROW(maintenance::tidyAfterInterruptedBackup(temp.db()));
    QVERIFY(!QFile::exists(partial));
    QVERIFY(QFile::exists(stillWritten));
    QVERIFY(!QFile::exists(temp.path() + QStringLiteral(".delta")));
    store::Database look;
    look.open(temp.path());
    QCOMPARE(storedValue(look, state), QStringLiteral("0"));
    // Nothing to do the next time.
    CHECK_NO_THROW(maintenance::tidyAfterInterruptedBackup(temp.db()));
}

// With the database on a server, the backup comes from the server's backup service, and a
// restore is refused there.
void TestMaintenance::serverBackupStreamsTheServersDatabase()
{
    if (!ServerDatabase::available())
        QSKIP("no server: scripts/test starts one and names it in HUIJIAN_SERVER");
    ServerDatabase server;
    insertItems(server, {"1|0|1|0|on the server"});
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("NOTEPAD.FBK"));
    qint64 heard = 0;
    CHECK_NO_THROW(maintenance::backUp(server.db(), target, [&](qint64 bytes) { heard = bytes; }));
    QVERIFY(QFileInfo(target).size() > 1000);
    QCOMPARE(heard, QFileInfo(target).size());
    // Stopped once the stream has begun: nothing is left of it.
    const QString stopped = dir.filePath(QStringLiteral("stopped.FBK"));
    std::atomic<bool> stop{false};
    bool thrown = false;
    try {
        maintenance::backUp(server.db(), stopped, [&](qint64 bytes) { stop = bytes > 0; }, &stop);
    } catch (const maintenance::BackupStopped &) {
        thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(!QFile::exists(stopped));
    QVERIFY(!QFile::exists(stopped + QStringLiteral(".part")));
    // The service let go, the next backup runs.
    CHECK_NO_THROW(maintenance::backUp(server.db(), stopped, {}));
    QVERIFY(QFileInfo(stopped).size() > 1000);
    // gbak takes it back into a database of its own.
    const QString restored = dir.filePath(QStringLiteral("restored.fdb"));
    QCOMPARE(QProcess::execute(QStringLiteral("gbak"), {QStringLiteral("-c"), target, restored, QStringLiteral("-user"),
                                                       QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                                       QStringLiteral("x")}),
             0);
    store::Database copy;
    copy.open(restored);
    QCOMPARE(storedValue(copy, QStringLiteral("select Title from Document")), QStringLiteral("on the server"));
    copy.close();

    ProgramDir program;
    QVERIFY(refusal([&] { maintenance::placeRestore(server.db(), target, program.path()); })
                .contains(QStringLiteral("服务器")));
    QVERIFY(!QFile::exists(program.data(QStringLiteral("NOTEPAD.NEW"))));
}

// The two actions through the window: backup proposes the name and then the last path,
// never writes into the database's folder; restore places the file, says so, starts the
// companion, closes the connection and ends.
void TestMaintenance::backupAndRestoreActions()
{
    WindowFixture f;
    insertItems(f.temp, {"1|0|1|0|A"});
    f.show();
    ProgramDir program;
    f.window->setProgramFolder(program.path());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("copy.FDB"));
    f.prompts.answerFile(target);
    f.run(f.actions().ActBackUp);
    QCOMPARE(f.prompts.shown[0].kind, QStringLiteral("save"));
    QVERIFY2(f.prompts.shown[0].text.endsWith(QStringLiteral("/NOTEPAD.FDB|")), qPrintable(f.prompts.shown[0].text));
    QCOMPARE(f.prompts.messages(), QStringList{"数据备份完毕！"});
    store::Database copy;
    copy.open(target);
    QCOMPARE(storedValue(copy, QStringLiteral("select Title from Document")), QStringLiteral("A"));
    copy.close();

    f.prompts.clear();
    f.prompts.answerFile(f.temp.folder() + QStringLiteral("/NOTEPAD-copy.FDB"));
    f.run(f.actions().ActBackUp);
    QCOMPARE(f.prompts.shown[0].text, target + QStringLiteral("|"));
    QVERIFY(f.prompts.messages().first().startsWith(QStringLiteral("不能备份到数据库所在的文件夹")));
    QVERIFY(!QFile::exists(f.temp.folder() + QStringLiteral("/NOTEPAD-copy.FDB")));
    // The backup made is recorded, the one refused is not.
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select list(Detail) from Action_Record where Act='backup'")),
             QDir::toNativeSeparators(target));

    f.prompts.clear();
    f.prompts.answerFile(target);
    f.run(f.actions().ActRecovery);
    QCOMPARE(f.prompts.shown[0].kind, QStringLiteral("open"));
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("*.FDB"));
    QCOMPARE(f.prompts.messages(), QStringList{"数据恢复,系统退出，自动重新登陆系统！"});
    QCOMPARE(f.shell.programs, QStringList{program.path() + QStringLiteral("Recovery")});
    QVERIFY(!f.temp.db().isOpen());
    store::Database pending;
    pending.open(program.data(QStringLiteral("NOTEPAD.NEW")));
    QCOMPARE(storedValue(pending, QStringLiteral("select Title from Document")), QStringLiteral("A"));
    QVERIFY(!f.window->isVisible());
    // Recorded in the database in use, which is kept beside the restored one.
    f.temp.db().open(f.temp.path());
    QVERIFY(storedValue(f.temp.db(), QStringLiteral("select Detail from Action_Record where Act='restore-db'"))
                .startsWith(QStringLiteral("从 ") + QDir::toNativeSeparators(target)));
}

// "取消" on the backup's popup stops the copy, and so does closing the window once the
// user agrees: no backup, no part file, the database no longer locked, no other message.
void TestMaintenance::cancelStopsTheBackup_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("取消") << false;
    QTest::newRow("closing the window") << true;
}

void TestMaintenance::cancelStopsTheBackup()
{
    QFETCH(bool, closing);
    WindowFixture f;
    insertItems(f.temp, {"1|0|1|0|A"});
    putMegabyteFiles(f.temp.db(), 1000, 30);
    f.show();
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("copy.FDB"));
    QString shown;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *popup = dynamic_cast<TLoadingForm *>(widget);
            if (!popup || !popup->isVisible())
                continue;
            shown = popup->findChild<QLabel *>(QStringLiteral("EntryName"))->text();
            if (!shown.contains(QStringLiteral("MB")))
                continue;
            press.stop();
            if (closing) {
                f.prompts.answerConfirm(true);
                f.window->close();
            } else {
                popup->findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
            }
        }
    });
    press.start(20);
    store::setProgressHook(slowly);
    f.prompts.answerFile(target);
    f.run(f.actions().ActBackUp);
    store::setProgressHook(nullptr);
    press.stop();
    QVERIFY2(shown.startsWith(QStringLiteral("已复制 ")), qPrintable(shown));
    QCOMPARE(f.prompts.messages(), QStringList());
    QCOMPARE(f.window->isVisible(), !closing);
    if (closing)
        QCOMPARE(f.prompts.shown.last().text, QStringLiteral("正在进行数据备份，要停止备份并退出吗？"));
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + QStringLiteral(".part")));
    QVERIFY(!QFile::exists(f.temp.path() + QStringLiteral(".delta")));
    store::Database look;
    look.open(f.temp.path());
    QCOMPARE(storedValue(look, QStringLiteral("select mon$backup_state from mon$database")), QStringLiteral("0"));
}

void TestMaintenance::aboutWindowAndDemonstration()
{
    ScriptedShell shell;
    TFrmAbout about(shell);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.windowTitle(), QStringLiteral("关于"));
    QCOMPARE(about.width(), 580);
    auto *version = about.findChild<QLabel *>(QStringLiteral("Label9"));
    QCOMPARE(version->text(), QStringLiteral("Folioteca Version 2.0.0.2"));
    QVERIFY(version->font().bold() && version->font().italic());
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Label2"))->text(), TFrmAbout::makerName());
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Label5"))->text(), QStringLiteral("EMail："));
    auto *page = about.findChild<QLabel *>(QStringLiteral("Label4"));
    auto *mail = about.findChild<QLabel *>(QStringLiteral("Label8"));
    for (QLabel *link : {page, mail}) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link, &enter);
        QVERIFY(link->font().underline());
        QVERIFY(link->styleSheet().contains(QStringLiteral("0, 0, 255")));
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().underline());
        QVERIFY(link->styleSheet().contains(QStringLiteral("0, 0, 128")));
        QTest::mouseClick(link, Qt::RightButton);
    }
    QCOMPARE(shell.urls, (QStringList{TFrmAbout::productPage(), QStringLiteral("mailto:") + TFrmAbout::mailAddress()}));
    about.findChild<QPushButton *>(QStringLiteral("SpeedButton1"))->click();
    QVERIFY(!about.isVisible());

    WindowFixture f;
    f.show();
    f.run(f.actions().ActHelp);
    QCOMPARE(f.shell.urls, QStringList{TFrmAbout::demonstrationPage()});
    whenModal([](QWidget *modal) {
        QVERIFY(dynamic_cast<TFrmAbout *>(modal));
        modal->close();
    });
    f.run(f.actions().ActAbout);
}

HUIJIAN_TEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
