// Imports a folder through the real main window while the program's own ending on signals
// is in place, so that a test can end it in the middle. Arguments: the database, the
// folder. Prints "importing" as the import starts, "committed" once a first part of it is
// in the database for every connection to see, and "ended" when the program is over.

#include "app/ending.h"
#include "scriptedprompts.h"
#include "store/database.h"
#include "store/query.h"
#include "ui/application.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc != 3)
        return 2;
    ScriptedPrompts prompts;
    ScriptedShell shell;
    app.setPrompts(&prompts);
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    store::Database db;
    db.open(QString::fromLocal8Bit(argv[1]));
    app::EndOnSignals endOnSignals;
    TfrmMain window(db, prompts, shell, user);
    window.show();
    prompts.answerFile(QString::fromLocal8Bit(argv[2]));
    // Looked at through a connection of its own while the import runs (its popup keeps
    // the events going).
    store::Database watcher;
    watcher.open(QString::fromLocal8Bit(argv[1]));
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        store::Query count(watcher);
        count.setSql(QStringLiteral("select count(*) from Document where Title starting with 'f'"));
        count.open();
        if (count.next() && store::toInt(count.value(0)) > 0) {
            watch.stop();
            std::puts("committed");
            std::fflush(stdout);
        }
        count.close();
        watcher.commitRetaining();
    });
    watch.start(20);
    QTimer::singleShot(0, [&window] {
        std::puts("importing");
        std::fflush(stdout);
        window.mainActions().ActImportDirectory->trigger();
    });
    const int code = app.exec();
    watch.stop();
    watcher.close();
    db.close();
    std::puts("ended");
    std::fflush(stdout);
    return code;
}
