// What keeping the record costs an action, and how fast a record of a million rows opens.
//
// An item's title changed and committed, 200 times each way, alternately: the statement
// alone, and the statement with its record row, both in one durable commit as the program
// does them; the same for a file of 1 MB stored; then the program's own save of a title
// (which reads the row first, and records). Then a record of 1,000,000 rows (or the number given): its first page newest
// first, the first page of one user's rows, of one item's, of a branch's, and the next page.

#include "benchsupport.h"

#include "store/actionrecord.h"
#include "store/database.h"
#include "store/query.h"
#include "store/recordquery.h"
#include "store/schema.h"
#include "tree/itemediting.h"
#include "tree/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// Title changes per mode; the file stores and the program's saves run a quarter of this, 50 each.
constexpr int Saves = 200;

// Sorts a copy and takes the element at size/2: of 200 values the 101st smallest, the upper of the
// two middle ones; needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times one title change of item 2 up to its commit; i makes each title new, and the record row
// names i - 1 as the title before, with item 2's ancestors as /1/.
double rename(store::Database &db, int i, bool record)
{
    QElapsedTimer timer;
    timer.start();
    store::Query update(db);
    update.setSql(QStringLiteral("update Document set Title=:Title where KindCode=2"));
    update.bind(QStringLiteral("Title"), QStringLiteral("标题 %1").arg(i));
    update.execute();
    if (record)
        store::record(db, store::Act::Rename, {2, QStringLiteral("标题 %1").arg(i), QStringLiteral("/1/")},
                      QStringLiteral("原标题：标题 %1").arg(i - 1));
    // One commitRetaining makes the update and its record row durable together, so both modes pay
    // exactly one commit.
    db.commitRetaining();
    return bench::seconds(timer);
}

// A file of 1 MB stored in item 2, as an attach stores it, recorded or not.
double storeFile(store::Database &db, const QByteArray &bytes, bool record)
{
    QElapsedTimer timer;
    timer.start();
    store::Query update(db);
    update.setSql(QStringLiteral("update BlobFile set FileContent=:File where KindCode=2"));
    update.bindBlob(QStringLiteral("File"), bytes);
    update.execute();
    if (record)
        store::record(db, store::Act::Replace, {2, QStringLiteral("B"), QStringLiteral("/1/")}, QStringLiteral("a.pdf"));
    db.commitRetaining();
    return bench::seconds(timer);
}

// Times one read of up to 200 rows; before 0 starts at the newest, a row id continues past that
// row. An empty result stops the run, so a filter that matches nothing cannot pass for a fast one.
double firstPage(store::Database &db, const store::RecordFilter &filter, qint64 before = 0)
{
    QElapsedTimer timer;
    timer.start();
    const std::vector<store::RecordRow> rows = store::readRecords(db, filter, before, 200);
    const double took = bench::seconds(timer);
    if (rows.empty())
        qFatal("no rows");
    return took;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    db.setActor(QStringLiteral("admin"));
    {
        store::Query setup(db);
        setup.setSql(QStringLiteral("insert into Document (KindCode, Title, ParentCode, Property, Layer, SortID) "
                                    "values (1, 'A', '0', 0, 1, 1)"));
        setup.execute();
        setup.setSql(QStringLiteral("insert into Document (KindCode, Title, ParentCode, Property, Layer, SortID) "
                                    "values (2, 'B', '1', 0, 2, 1)"));
        setup.execute();
        // An empty BlobFile row for item 2 gives storeFile's update a row to change.
        setup.setSql(QStringLiteral("insert into BlobFile (KindCode) values (2)"));
        setup.execute();
        db.commitRetaining();
    }

    std::vector<double> bare;
    std::vector<double> recorded;
    // Bare and recorded alternate in one loop so drift in disk or cache falls on both alike;
    // titles 2i and 2i + 1 run 0, 1, 2, … so no update repeats the stored title.
    for (int i = 0; i < Saves; ++i) {
        bare.push_back(rename(db, 2 * i, false));
        recorded.push_back(rename(db, 2 * i + 1, true));
    }

    const QByteArray megabyte(1 << 20, 'x');
    std::vector<double> bareFiles;
    std::vector<double> recordedFiles;
    for (int i = 0; i < Saves / 4; ++i) {
        bareFiles.push_back(storeFile(db, megabyte, false));
        recordedFiles.push_back(storeFile(db, megabyte, true));
    }

    tree::Workspace ws(db);
    ws.load(QStringLiteral("admin"), true);
    // Item 2 is selected so the edits below apply to it.
    ws.select(ws.nodeOf(2));
    std::vector<double> saves;
    for (int i = 0; i < Saves / 4; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each pass times the whole of the program's path: opening the edit, setting the title and
        // saving it.
        tree::ItemEditing editing(ws);
        editing.edit();
        ws.items().setValue(store::item::Title, QStringLiteral("窗口 %1").arg(i));
        editing.save();
        saves.push_back(bench::seconds(timer));
    }

    // The record filled server side, a row a second going back, five users, one item in
    // a hundred under item 1.
    QElapsedTimer filling;
    filling.start();
    {
        // Row i is dated (rows - i) seconds before now, so i = 0 is oldest; users run user0 to
        // user4, keys 1000 to 5999 (key 1234 on each i with i mod 5000 = 234, 200 rows in a
        // million), and every hundredth row has ancestors /1/.
        store::Query fill(db);
        fill.setSql(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < %1) do begin "
            "insert into ACTION_RECORD (RECORDID, DONEAT, USERID, WORKSTATION, ACT, KINDCODE, TITLE, ANCESTORS, DETAIL) "
            "values (gen_id(ACTION_RECORD_SEQ, 1), dateadd(-(%1 - :i) second to current_timestamp), "
            "'user' || mod(:i, 5), 'pc', 'view', 1000 + mod(:i, 5000), '文档 ' || :i, "
            "iif(mod(:i, 100) = 0, '/1/', '/7/'), ''); i = i + 1; end end")
                         .arg(rows));
        fill.execute();
        db.commitRetaining();
    }
    const double filled = bench::seconds(filling);

    store::RecordFilter all;
    store::RecordFilter user;
    user.userId = QStringLiteral("user3");
    store::RecordFilter item;
    item.key = 1234;
    store::RecordFilter branch;
    branch.key = 1;
    branch.branch = true;
    // With a row a second, the last day holds the newest 86,400 filled rows.
    store::RecordFilter lastDay;
    lastDay.from = QDateTime::currentDateTime().addDays(-1);
    const double newest = firstPage(db, all);
    const std::vector<store::RecordRow> page = store::readRecords(db, all, 0, 200);
    // The next page starts below the id of the first page's last row.
    const double next = firstPage(db, all, page.back().id);

    QTextStream out(stdout);
    out << Saves << " renames each way, alternately, each one durable commit" << Qt::endl;
    bench::figure(QStringLiteral("rename alone (median)"), median(bare) * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("rename with its record row (median)"), median(recorded) * 1000, QStringLiteral("ms"));
    // The goal is a recorded rename at most 5% slower than a bare one.
    bench::figure(QStringLiteral("ratio (goal <= 1.05)"), median(recorded) / median(bare), QString());
    bench::figure(QStringLiteral("the program's save of a title, recorded (median)"), median(saves) * 1000,
                  QStringLiteral("ms"));
    bench::figure(QStringLiteral("a 1 MB file stored alone (median of 50)"), median(bareFiles) * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("the same with its record row"), median(recordedFiles) * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("ratio (goal <= 1.05)"), median(recordedFiles) / median(bareFiles), QString());
    out << "record of " << rows << " rows, filled in " << QString::number(filled, 'f', 1) << " s" << Qt::endl;
    bench::figure(QStringLiteral("first page, newest first"), newest * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("next page"), next * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("first page of one user of five"), firstPage(db, user) * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("first page of the last day"), firstPage(db, lastDay) * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("first page of one item"), firstPage(db, item) * 1000, QStringLiteral("ms"));
    bench::figure(QStringLiteral("first page of a branch (one row in a hundred)"), firstPage(db, branch) * 1000,
                  QStringLiteral("ms"));
    // The count includes the rows the timed recorded steps wrote, not only the filled ones.
    bench::figure(QStringLiteral("rows counted"), double(store::countRecords(db)), QString());
    return 0;
}
