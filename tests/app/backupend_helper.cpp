// Backs up a local database through the real main window while the program's own ending
// on signals is in place, so that a test can end it in the middle. Arguments: the
// database, the backup's path. The copy goes slowly (a pause at each block). Prints
// "backing up" as the backup starts, "saved" once items were saved by another connection
// while the database is locked for the backup, and "ended" when the program is over.

#include "app/ending.h"
#include "scriptedprompts.h"
#include "store/database.h"
#include "store/progress.h"
#include "store/query.h"
#include "ui/application.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

void slowly()
{
    QThread::msleep(100);
}

void say(const char *what)
{
    std::puts(what);
    std::fflush(stdout);
}

}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc != 3)
        return 2;
    const QString database = QString::fromLocal8Bit(argv[1]);
    ScriptedPrompts prompts;
    ScriptedShell shell;
    app.setPrompts(&prompts);
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    store::Database db;
    db.open(database);
    app::EndOnSignals endOnSignals;
    store::setProgressHook(slowly);
    TfrmMain window(db, prompts, shell, user);
    window.show();
    prompts.answerFile(QString::fromLocal8Bit(argv[2]));
    // Once the lock is on (its delta file is there), five items are saved through a
    // connection of their own, each committed (the backup's wait keeps the events going).
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QFile::exists(database + QStringLiteral(".delta")))
            return;
        watch.stop();
        store::Database other;
        other.open(database);
        store::Query insert(other);
        insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                                     "values (:Key, '0', 1, :Key, :Title, 0)"));
        for (int key = 100; key < 105; ++key) {
            insert.bind(QStringLiteral("Key"), key);
            insert.bind(QStringLiteral("Title"), QStringLiteral("saved meanwhile %1").arg(key));
            insert.execute();
            other.commitRetaining();
        }
        other.close();
        say("saved");
    });
    watch.start(10);
    QTimer::singleShot(0, [&window] {
        say("backing up");
        window.mainActions().ActBackUp->trigger();
    });
    const int code = app.exec();
    db.close();
    say("ended");
    return code;
}
