// Drags a branch of 10,000 items to a new parent and moves an item up among 5,000
// siblings through the real main window (offscreen); each is compared with a single
// SQL update of the same rows run directly.

#include "benchwindow.h"
#include "benchsupport.h"
#include "treedata.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QTemporaryDir>

namespace {

// 10,000 branch items and 5,000 siblings; the check after the move relies on Siblings, the moved
// item ending at row Siblings - 2.
constexpr int BranchItems = 10000;
constexpr int Siblings = 5000;

// Keys noted while filling, so the direct updates and the window both address the same rows.
struct Keys
{
    qint64 branchRoot = 0;
    qint64 branchLast = 0;
    qint64 target = 0;
    qint64 lastSibling = 0;
    qint64 beforeLast = 0;
};

// Top level: the branch's root (10,000 items in all, four levels), a target two levels
// deep, and a folder of 5,000 siblings.
Keys fill(store::Database &db)
{
    bench::ItemWriter add(db);
    Keys keys;
    keys.branchRoot = bench::fillBranch(BranchItems, add);
    // next() minus one is taken as the last key fillBranch used, so the branch is addressed as the
    // key range branchRoot to branchLast.
    keys.branchLast = add.next() - 1;
    const qint64 top = add(0, 1, 1, QStringLiteral("目标"));
    keys.target = add(top, 2, 0, QStringLiteral("目标子项"));
    const qint64 folder = add(0, 1, 2, QStringLiteral("同级"));
    // Positions 0 to 4999 under the folder; lastSibling keeps the key of the last one written, at
    // position 4999.
    for (int i = 0; i < Siblings; ++i)
        keys.lastSibling = add(folder, 2, i, QStringLiteral("文档 %1").arg(i));
    // The sibling before it is taken as the key just below, as the items are added one after
    // another.
    keys.beforeLast = keys.lastSibling - 1;
    db.commitRetaining();
    return keys;
}

double directUpdate(store::Database &db, const QString &sql)
{
    store::Query update(db);
    update.setSql(sql);
    QElapsedTimer timer;
    timer.start();
    update.execute();
    // Timing starts after setSql, so each figure covers executing the statement and committing it.
    db.commitRetaining();
    return bench::seconds(timer);
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    const Keys keys = fill(db);

    // The same rows written by one statement each (and put back).
    const QString branch = QStringLiteral("KindCode between %1 and %2").arg(keys.branchRoot).arg(keys.branchLast);
    // Layer rises by 2 because the target is two levels deep: the branch root moves from level 1
    // to level 3, its deepest items from 4 to 6; SortID=SortID writes that column too without
    // changing it.
    const double dragDirect =
        directUpdate(db, QStringLiteral("update Document set Layer=Layer+2, SortID=SortID where ") + branch);
    // Puts the levels back so the window below loads the tree as it was filled.
    directUpdate(db, QStringLiteral("update Document set Layer=Layer-2 where ") + branch);
    // Swaps the last two positions: lastSibling goes from 4999 to 4998 and beforeLast from 4998 to
    // 4999; the statement after swaps them back.
    const QString swap = QStringLiteral("update Document set SortID=case KindCode when %1 then %3 else %4 end "
                                        "where KindCode in (%1, %2)")
                             .arg(keys.lastSibling)
                             .arg(keys.beforeLast)
                             .arg(Siblings - 2)
                             .arg(Siblings - 1);
    const double upDirect = directUpdate(db, swap);
    directUpdate(db, QStringLiteral("update Document set SortID=case KindCode when %1 then %3 else %4 end "
                                    "where KindCode in (%1, %2)")
                         .arg(keys.lastSibling)
                         .arg(keys.beforeLast)
                         .arg(Siblings - 1)
                         .arg(Siblings - 2));

    // Built only after the direct updates are undone, so it loads the original tree.
    BenchWindow bench(app, db);
    TfrmMain &window = bench.window;
    auto node = [&window](qint64 key) { return window.workspace().index().find(QString::number(key)); };

    window.workspace().select(node(keys.branchRoot));
    QElapsedTimer timer;
    timer.start();
    // The branch root was selected just before, and the drop onto target moves that selection.
    window.TreeViewDragDrop(node(keys.target));
    const double drag = bench::seconds(timer);

    window.workspace().select(node(keys.lastSibling));
    timer.restart();
    window.mainActions().ActUp->trigger();
    const double up = bench::seconds(timer);
    // The item was at row 4999; anything but 4998 after ActUp means it did not move.
    if (node(keys.lastSibling)->row != Siblings - 2)
        qFatal("the item did not move up");

    bench::figure(QStringLiteral("drag branch of 10000 (window)"), drag, QStringLiteral("s"));
    bench::figure(QStringLiteral("drag branch of 10000 (one SQL update)"), dragDirect, QStringLiteral("s"));
    bench::figure(QStringLiteral("drag / SQL update"), drag / dragDirect, QStringLiteral("x"));
    bench::figure(QStringLiteral("move up among 5000 (window)"), up, QStringLiteral("s"));
    bench::figure(QStringLiteral("move up among 5000 (one SQL update)"), upDirect, QStringLiteral("s"));
    bench::figure(QStringLiteral("move up / SQL update"), up / upDirect, QStringLiteral("x"));
    return 0;
}
