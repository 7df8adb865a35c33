// Deletes a branch to the recycle bin, or restores an entry, so that a test can kill the
// process in the middle of it. Arguments: the database, "delete" and an item's key, or
// "restore" and an entry's id. Prints "working" just before it starts and "done" after.

#include "store/database.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    store::Database db;
    db.open(QString::fromLocal8Bit(argv[1]));
    tree::Workspace ws(db);
    ws.load(QStringLiteral("admin"), true);
    const qint64 id = QByteArray(argv[3]).toLongLong();
    tree::RecycleBin bin(ws);
    std::puts("working");
    std::fflush(stdout);
    if (qstrcmp(argv[2], "delete") == 0)
        bin.moveToBin(ws.nodeOf(id));
    else
        bin.restore(id);
    std::puts("done");
    std::fflush(stdout);
    return 0;
}
