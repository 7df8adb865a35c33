// Deletes a branch of 10,000 items holding 1 GB of files (or the megabytes given) to the
// recycle bin and restores it, against the delete of the same branch as it was done
// before the bin (its rows and files removed by plain statements); then stores a file in
// an item that holds one, keeping the old one as a version, against the same save
// without. Each on its own copy of one database.

#include "benchsupport.h"
#include "treedata.h"
#include "content/filestore.h"
#include "content/fileversions.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"
#include "ui/application.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int BranchItems = 10000;

// The branch (items 1 to 10,000, four levels under item 1), and a file of `megabytes`
// spread over its first items, one megabyte each.
void fill(store::Database &db, int megabytes)
{
    bench::ItemWriter add(db, QStringLiteral("pdf"));
    bench::fillBranch(BranchItems, add);
    add(0, 1, 1, QStringLiteral("其他"));
    db.commitRetaining();
    QByteArray megabyte(1024 * 1024, '\0');
    store::Query file(db);
    file.setSql(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (:KindCode, :F)"));
    for (int i = 0; i < megabytes; ++i) {
        megabyte[0] = char(i);
        file.bind(QStringLiteral("KindCode"), qint64(2 + i % (BranchItems - 1)));
        file.bindBlob(QStringLiteral("F"), megabyte);
        file.execute();
        if (i % 64 == 63)
            db.commitRetaining();
    }
    db.commitRetaining();
}

QString copyOf(const QString &path, const QString &name)
{
    const QString copy = QFileInfo(path).dir().filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        qFatal("cannot copy the database");
    return copy;
}

// The delete as it was: the branch's files and rows, by plain statements, one commit.
double deleteAsBefore(const QString &path)
{
    store::Database db;
    db.open(path);
    QElapsedTimer timer;
    timer.start();
    store::Query query(db);
    query.setSql(QStringLiteral("delete from BlobFile where KindCode between 1 and %1").arg(BranchItems));
    query.execute();
    query.setSql(QStringLiteral("delete from Roles where KindCode between 1 and %1").arg(BranchItems));
    query.execute();
    query.setSql(QStringLiteral("delete from Document where KindCode between 1 and %1").arg(BranchItems));
    query.execute();
    db.commitRetaining();
    return bench::seconds(timer);
}

// One save of a 10 MB file in item 10,001, which holds one: with the old file kept as a
// version, or without.
double save(store::Database &db, const QString &file, bool keepVersion)
{
    QElapsedTimer timer;
    timer.start();
    if (keepVersion)
        content::keepStoredFile(db, BranchItems + 1, QStringLiteral("old.pdf"), QStringLiteral("pdf"));
    content::storeContent(db, BranchItems + 1, file, nullptr);
    if (keepVersion) {
        content::stampStoredFile(db, BranchItems + 1, QStringLiteral("admin"));
        content::trimVersions(db, BranchItems + 1);
    }
    db.commitRetaining();
    return bench::seconds(timer);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    const int megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    {
        store::Database db;
        db.open(path);
        fill(db, megabytes);
    }
    const QString before = copyOf(path, QStringLiteral("before.FDB"));
    const double baseline = deleteAsBefore(before);
    QFile::remove(before);

    store::Database db;
    db.open(path);
    tree::Workspace ws(db);
    ws.load(QStringLiteral("admin"), true);
    QElapsedTimer timer;
    timer.start();
    tree::RecycleBin(ws).moveToBin(ws.nodeOf(1));
    const double toBin = bench::seconds(timer);
    const qint64 entry = tree::RecycleBin(ws).entries().at(0).id;
    timer.restart();
    tree::RecycleBin(ws).restore(entry);
    const double restore = bench::seconds(timer);

    // A save keeping a version, against one that does not, alternately.
    const QString file = dir.filePath(QStringLiteral("ten.pdf"));
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray(10 * 1024 * 1024, 'x'));
    }
    save(db, file, false);
    std::vector<double> plain;
    std::vector<double> versioned;
    for (int i = 0; i < 5; ++i) {
        plain.push_back(save(db, file, false));
        versioned.push_back(save(db, file, true));
    }

    QTextStream out(stdout);
    out << "branch: " << BranchItems << " items, " << megabytes << " MB of files" << Qt::endl;
    bench::figure(QStringLiteral("delete as before (bare statements)"), baseline, QStringLiteral("s"));
    bench::figure(QStringLiteral("delete to the bin"), toBin, QStringLiteral("s"));
    bench::figure(QStringLiteral("ratio to the delete before (goal <= 1.5)"), toBin / baseline, QString());
    bench::figure(QStringLiteral("restore (tree loaded again included)"), restore, QStringLiteral("s"));
    bench::figure(QStringLiteral("ratio to the delete to the bin (goal <= 1.5)"), restore / toBin, QString());
    bench::figure(QStringLiteral("save of 10 MB without a version (median of 5)"), median(plain), QStringLiteral("s"));
    bench::figure(QStringLiteral("save of 10 MB keeping the old as a version"), median(versioned), QStringLiteral("s"));
    bench::figure(QStringLiteral("ratio of the version's save"), median(versioned) / median(plain), QString());
    return 0;
}
