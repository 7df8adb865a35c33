// Imports a folder through the real main window while the program's own ending on signals
// is in place, so that a test can end it in the middle. Arguments: the database, the
// folder. Prints "importing" as the import starts and "ended" when the program is over.

#include "app/ending.h"
#include "scriptedprompts.h"
#include "store/database.h"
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
    QTimer::singleShot(0, [&window] {
        std::puts("importing");
        std::fflush(stdout);
        window.actions().ActImportDirectory->trigger();
    });
    const int code = app.exec();
    db.close();
    std::puts("ended");
    std::fflush(stdout);
    return code;
}
