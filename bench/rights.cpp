// Grants and withdraws a branch of 10,000 items for 20 users through the rights window
// over the real main window (offscreen), each compared with the same rows written by
// set-based SQL: per user one update and one insert … select over the branch's keys.

#include "benchsupport.h"
#include "benchwindow.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "store/statements.h"
#include "ui/application.h"
#include "ui/tfrmpower.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

constexpr int BranchItems = 10000;
constexpr int Users = 20;

// A top-level item with 10,000 items below it over four levels, one more top-level item,
// and 20 users besides the administrator.
void fill(store::Database &db)
{
    store::Query insert(db);
    insert.setSql(QString::fromLatin1(store::sql::InsertItem));
    qint64 next = 1;
    // Keys are handed out 1, 2, 3, … in insertion order, so the branch is exactly keys 1 to 10,000
    // and the extra top-level item is 10,001.
    auto add = [&](qint64 parent, int layer, int sort) {
        const qint64 key = next++;
        insert.bind(QStringLiteral("KINDCODE"), key);
        insert.bind(QStringLiteral("TITLE"), QStringLiteral("文档 %1").arg(key));
        insert.bind(QStringLiteral("PARENTCODE"), QString::number(parent));
        insert.bind(QStringLiteral("PROPERTY"), 0);
        insert.bind(QStringLiteral("LAYER"), layer);
        insert.bind(QStringLiteral("SORTID"), sort);
        insert.execute();
        return key;
    };
    const qint64 root = add(0, 1, 0);
    int count = 1;
    // Each level-2 item takes 10 level-3 items of 9 children each, 101 items in all; after the
    // root, 9,999 items fill 99 such groups exactly, and count stops every loop at 10,000.
    for (int a = 0; count < BranchItems; ++a) {
        const qint64 level2 = add(root, 2, a);
        ++count;
        for (int b = 0; b < 10 && count < BranchItems; ++b) {
            const qint64 level3 = add(level2, 3, b);
            ++count;
            for (int c = 0; c < 9 && count < BranchItems; ++c, ++count)
                add(level3, 4, c);
        }
    }
    add(0, 1, 1);
    store::Query user(db);
    user.setSql(QString::fromLatin1(store::sql::InsertUser));
    for (int i = 1; i <= Users; ++i) {
        // User ids user01 to user20, zero-padded to two digits.
        user.bind(QStringLiteral("USERID"), QStringLiteral("user%1").arg(i, 2, 10, QLatin1Char('0')));
        user.bind(QStringLiteral("POSITIONID"), QStringLiteral("013"));
        user.bind(QStringLiteral("USERNAME"), QStringLiteral("用户%1").arg(i));
        user.execute();
    }
    db.commitRetaining();
}

// The same rows by set-based SQL, committed; the time it took.
double setBased(store::Database &db, int role)
{
    const QString branch = QStringLiteral("KindCode between 1 and %1").arg(BranchItems);
    // Per user the update turns rows holding the opposite right and the insert adds rows for
    // branch keys the user lacks, so each user ends with one row per item set to role; coalesce
    // counts a null right as 0, so for role 1 it matches null or 0.
    store::Query update(db);
    update.setSql(QStringLiteral("update Roles set DocRole=:Role where UserID=:UserID and coalesce(DocRole,0)=1-:Role and ")
                  + branch);
    store::Query insert(db);
    // The casts give a type to the parameters in the select list.
    insert.setSql(QStringLiteral("insert into Roles(KindCode,UserID,DocRole) select KindCode,cast(:UserID as varchar(10)),"
                                 "cast(:Role as integer) from Document d where ")
                  + branch
                  + QStringLiteral(" and not exists (select * from Roles r where r.UserID=:UserID and "
                                   "r.KindCode=d.KindCode)"));
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= Users; ++i) {
        const QString user = QStringLiteral("user%1").arg(i, 2, 10, QLatin1Char('0'));
        for (store::Query *query : {&update, &insert}) {
            query->bind(QStringLiteral("UserID"), user);
            query->bind(QStringLiteral("Role"), role);
            query->execute();
        }
    }
    // All 40 statements share one commit, inside the timing.
    db.commitRetaining();
    return bench::seconds(timer);
}

// Counts non-admin rows with the given right; a full grant or withdraw gives 10,000 × 20 =
// 200,000.
qint64 rowsWith(store::Database &db, int role)
{
    store::Query count(db);
    count.setSql(QStringLiteral("select count(*) from Roles where DocRole=:Role and UserID<>'admin'"));
    count.bind(QStringLiteral("Role"), role);
    count.open();
    count.next();
    return store::toInt(count.value(0));
}

// OK in the rights window of the first item, every user ticked or unticked.
double throughWindow(TfrmMain &main, bool ticked)
{
    // The window opens over the workspace, on the item main selected.
    TFrmPower window(main.workspace(), &main);
    auto *list = window.findChild<QListWidget *>(QStringLiteral("CheckListBox1"));
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    window.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
    // Only the click on SpeedButton2 is timed, not building the window or ticking the users.
    QElapsedTimer timer;
    timer.start();
    window.findChild<QPushButton *>(QStringLiteral("SpeedButton2"))->click();
    return bench::seconds(timer);
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    // Two databases filled alike, so that neither road meets the other's old row versions.
    QTemporaryDir dir;
    const QString sqlPath = dir.filePath(QStringLiteral("SQL.FDB"));
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    double grantSql = 0;
    double withdrawSql = 0;
    {
        store::createDatabase(sqlPath);
        store::Database db;
        db.open(sqlPath);
        fill(db);
        // Withdraw follows grant so it has rows with right 1 to turn back to 0.
        grantSql = setBased(db, 1);
        withdrawSql = setBased(db, 0);
        db.close();
    }
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    fill(db);

    BenchWindow bench(app, db);
    TfrmMain &window = bench.window;
    // Item 1, the branch's root, is selected so the window works on it.
    window.workspace().select(window.workspace().nodeOf(1));
    const double grant = throughWindow(window, true);
    // The count checks that the window wrote every row before its time is reported; for the
    // withdraw, 200,000 rows with right 0 means rows are kept with 0, as the update in setBased
    // also does.
    if (rowsWith(db, 1) != qint64(BranchItems) * Users)
        qFatal("the branch was not granted to every user");
    const double withdraw = throughWindow(window, false);
    if (rowsWith(db, 0) != qint64(BranchItems) * Users)
        qFatal("the branch was not withdrawn from every user");

    bench::figure(QStringLiteral("grant branch of 10000 to 20 users (window)"), grant, QStringLiteral("s"));
    bench::figure(QStringLiteral("grant branch of 10000 to 20 users (set-based SQL)"), grantSql, QStringLiteral("s"));
    // A ratio of 1 means the window is as fast as the set-based statements; above 1 it is slower
    // by that factor.
    bench::figure(QStringLiteral("grant / SQL"), grant / grantSql, QStringLiteral("x"));
    bench::figure(QStringLiteral("withdraw branch of 10000 from 20 users (window)"), withdraw, QStringLiteral("s"));
    bench::figure(QStringLiteral("withdraw branch of 10000 from 20 users (set-based SQL)"), withdrawSql,
                  QStringLiteral("s"));
    bench::figure(QStringLiteral("withdraw / SQL"), withdraw / withdrawSql, QStringLiteral("x"));
    return 0;
}
