// How fast the program gives way: the real program, logged in on its own display, ends on
// SIGTERM (the connection closed and committed first); and an item another connection
// holds is refused at once instead of waited for. The tests only check that both happen.

#include "benchsupport.h"
#include "benchwindow.h"
#include "realprogram.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schema.h"
#include "ui/application.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"

#include <QAction>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {

// Milliseconds from SIGTERM to the end of the process; negative when it did not start.
double endOnSignal()
{
    ProgramFolder folder;
    OwnDisplay display;
    QProcess program;
    if (!folder.prepare(QStringLiteral(HUIJIAN_PROGRAM), QString()) || !display.start()
        || !startLoggedIn(program, display, folder))
        return -1;
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(60000))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds "上移" takes to be refused while another connection holds the row.
double refusalOfHeldRow(Application &app)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NOTEPAD.FDB"));
    store::createDatabase(path);
    store::Database db;
    db.open(path);
    store::Query insert(db);
    insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                                 "values (:KindCode, '0', 1, :KindCode, 'x', 0)"));
    for (int key = 1; key <= 2; ++key) {
        insert.bind(QStringLiteral("KindCode"), key);
        insert.execute();
    }
    db.commitRetaining();
    BenchWindow bench(app, db);
    store::Database other;
    other.open(path);
    store::Query hold(other);
    hold.setSql(QStringLiteral("update Document set Memo='held' where KindCode=2"));
    hold.execute();
    bench.window.workspace().select(bench.window.workspace().nodeOf(2));
    QElapsedTimer timer;
    timer.start();
    bench.prompts.quiet = true;
    reportErrors(bench.prompts, [&bench] { bench.window.mainActions().ActUp->trigger(); });
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (bench.prompts.messages != 1)
        qFatal("the held item was not refused");
    other.rollbackRetaining();
    return ms;
}

}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    std::vector<double> endings;
    for (int i = 0; i < 3; ++i) {
        const double ms = endOnSignal();
        if (ms < 0)
            qFatal("the program did not start or did not end (needs Xvfb and xdotool)");
        endings.push_back(ms);
    }
    std::sort(endings.begin(), endings.end());
    const double refusal = refusalOfHeldRow(app);
    bench::figure(QStringLiteral("end on SIGTERM (median of 3)"), endings[1], QStringLiteral("ms"));
    bench::figure(QStringLiteral("refuse an item held elsewhere"), refusal, QStringLiteral("ms"));
    return 0;
}
