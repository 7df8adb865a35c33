// Backs up a database of about 1 GB while the program is connected to it, against cp of
// the same file (and cp followed by sync), in one run. With HUIJIAN_SERVER naming a
// server (scripts/server start), also a database of 200 MB on that server, against the
// engine's own service tool streaming the same backup into a file.

#include "benchsupport.h"
#include "maintenance/backup.h"
#include "store/database.h"
#include "store/fbapi.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Items rows of ItemBytes each: 1000 × 1,048,576 bytes, about 1 GB of blob content before the
// engine adds its own pages.
constexpr int Items = 1000;
constexpr int ItemBytes = 1 << 20;

// Inserts the rows through InsertFileContent with keys 1 to items on the caller's open connection,
// and leaves every row committed.
void fill(store::Database &db, int items = Items)
{
    store::Query insert(db);
    insert.setSql(QString::fromLatin1(store::sql::InsertFileContent));
    QByteArray bytes(ItemBytes, '\0');
    for (int i = 0; i < items; ++i) {
        // Marks the first byte of each 4 KB block; every j is a multiple of 4096, so char(i + j)
        // keeps i mod 256, and row 300 gets 44 while rows 256 apart carry the same bytes.
        for (int j = 0; j < ItemBytes; j += 4096)
            bytes[j] = char(i + j);
        insert.bind(QStringLiteral("KindCode"), i + 1);
        insert.bindBlob(QStringLiteral("Filecontent"), bytes);
        insert.execute();
        // Commits after rows 100, 200 and so on, ten times for 1000 rows; the final commit covers
        // any tail when items is not a multiple of 100.
        if (i % 100 == 99)
            db.commitRetaining();
    }
    db.commitRetaining();
}

// Times a child process from start to exit, waiting without a limit; a nonzero exit code ends the
// whole benchmark through qFatal.
double run(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return bench::seconds(timer);
}

void serverRoad(const QString &host, const QString &dir)
{
    // The file sits in the server's data folder and carries this process's id, so two runs at once
    // use different databases.
    const QString file = QStringLiteral("/var/lib/firebird/3.0/data/huijian-bench-%1.fdb").arg(QCoreApplication::applicationPid());
    const QString name = host + QLatin1Char(':') + file;
    store::createDatabase(name);
    store::Database db;
    db.open(name);
    fill(db, 200);

    const QString tool = dir + QStringLiteral("/fbsvcmgr.FBK");
    // Host, user, password, database and output file reach the shell as $0 to $4 instead of being
    // spliced into the script, so none of them needs quoting; the trailing sync puts flushing the
    // file inside the timing.
    const double bare = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                   QStringLiteral("fbsvcmgr \"$0:service_mgr\" -user \"$1\" -password \"$2\" "
                                                                  "action_backup dbname \"$3\" bkp_file stdout > \"$4\" && sync"),
                                                   host, QString::fromLatin1(store::fb::UserName),
                                                   QString::fromLatin1(store::fb::Password), file, tool});
    const QString target = dir + QStringLiteral("/NOTEPAD.FBK");
    QElapsedTimer timer;
    timer.start();
    maintenance::backUp(db, target, {});
    const double backup = bench::seconds(timer);
    const qint64 size = QFileInfo(target).size();
    // A plausibility check against the tool's file: with 200 MB from fbsvcmgr, anything under 100
    // MB ends the run.
    if (size < QFileInfo(tool).size() / 2)
        qFatal("the server's backup is too small");
    db.drop();

    bench::figure(QStringLiteral("server backup size"), double(size) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("server backup"), backup, QStringLiteral("s"));
    bench::figure(QStringLiteral("server backup rate"), double(size) / (1024 * 1024) / backup, QStringLiteral("MB/s"));
    bench::figure(QStringLiteral("fbsvcmgr to a file and sync"), bare, QStringLiteral("s"));
    bench::figure(QStringLiteral("server backup / fbsvcmgr"), backup / bare, QStringLiteral("x"));
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    fill(db);
    const qint64 size = QFileInfo(path).size();

    const QString copied = dir.filePath(QStringLiteral("cp.FDB"));
    // Flushes what fill and earlier copies left dirty, so each timed copy pays only for writing
    // its own bytes.
    run(QStringLiteral("sync"), {});
    const double cp = run(QStringLiteral("cp"), {path, copied});
    QFile::remove(copied);
    run(QStringLiteral("sync"), {});
    const double cpSync = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync"), path, copied});
    QFile::remove(copied);
    run(QStringLiteral("sync"), {});

    // Never into the database's own folder, which a backup refuses.
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    const QString target = dir.filePath(QStringLiteral("out/backup.FDB"));
    QElapsedTimer timer;
    timer.start();
    maintenance::backUp(db, target, {});
    const double backup = bench::seconds(timer);
    // Guards the figures: a target under half the live file, 512 MB for a 1 GB database, ends the
    // run.
    if (QFileInfo(target).size() < size / 2)
        qFatal("the backup is too small");

    bench::figure(QStringLiteral("database size"), double(size) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("backup while connected"), backup, QStringLiteral("s"));
    bench::figure(QStringLiteral("cp"), cp, QStringLiteral("s"));
    bench::figure(QStringLiteral("cp and sync"), cpSync, QStringLiteral("s"));
    bench::figure(QStringLiteral("backup / cp"), backup / cp, QStringLiteral("x"));
    bench::figure(QStringLiteral("backup / (cp and sync)"), backup / cpSync, QStringLiteral("x"));
    db.close();
    if (qEnvironmentVariableIsSet("HUIJIAN_SERVER"))
        serverRoad(qEnvironmentVariable("HUIJIAN_SERVER"), dir.filePath(QStringLiteral("out")));
    return 0;
}
