// Backs up a database of about 1 GB while the program is connected to it, against cp of
// the same file (and cp followed by sync), in one run.

#include "benchsupport.h"
#include "maintenance/backup.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int Items = 1000;
constexpr int ItemBytes = 1 << 20;

void fill(store::Database &db)
{
    store::Query insert(db);
    insert.setSql(QString::fromLatin1(store::sql::InsertFileContent));
    QByteArray bytes(ItemBytes, '\0');
    for (int i = 0; i < Items; ++i) {
        for (int j = 0; j < ItemBytes; j += 4096)
            bytes[j] = char(i + j);
        insert.bind(QStringLiteral("KindCode"), i + 1);
        insert.bindBlob(QStringLiteral("Filecontent"), bytes);
        insert.execute();
        if (i % 100 == 99)
            db.commitRetaining();
    }
    db.commitRetaining();
}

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
    run(QStringLiteral("sync"), {});
    const double cp = run(QStringLiteral("cp"), {path, copied});
    QFile::remove(copied);
    run(QStringLiteral("sync"), {});
    const double cpSync = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp \"$0\" \"$1\" && sync"), path, copied});
    QFile::remove(copied);
    run(QStringLiteral("sync"), {});

    const QString target = dir.filePath(QStringLiteral("backup.FDB"));
    QElapsedTimer timer;
    timer.start();
    maintenance::backUp(db, target, {});
    const double backup = bench::seconds(timer);
    if (QFileInfo(target).size() < size / 2)
        qFatal("the backup is too small");

    bench::figure(QStringLiteral("database size"), double(size) / (1024 * 1024), QStringLiteral("MB"));
    bench::figure(QStringLiteral("backup while connected"), backup, QStringLiteral("s"));
    bench::figure(QStringLiteral("cp"), cp, QStringLiteral("s"));
    bench::figure(QStringLiteral("cp and sync"), cpSync, QStringLiteral("s"));
    bench::figure(QStringLiteral("backup / cp"), backup / cp, QStringLiteral("x"));
    bench::figure(QStringLiteral("backup / (cp and sync)"), backup / cpSync, QStringLiteral("x"));
    return 0;
}
