// Saves one item with a large attached file through the real main window, so that a test
// can kill the process in the middle of it. Arguments: the database, the item's key, the
// file. Prints "saving" just before the save starts and "saved" after it.

#include "scriptedprompts.h"
#include "store/database.h"
#include "ui/application.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QToolButton>

#include <cstdio>

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc != 4)
        return 2;
    ScriptedPrompts prompts;
    ScriptedShell shell;
    app.setPrompts(&prompts);
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    store::Database db;
    db.open(QString::fromLocal8Bit(argv[1]));
    TfrmMain window(db, prompts, shell, user);
    window.show();
    window.workspace().select(window.workspace().index().find(QString::fromLocal8Bit(argv[2])));
    prompts.answerFile(QString::fromLocal8Bit(argv[3]));
    window.findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    std::puts("saving");
    std::fflush(stdout);
    window.mainActions().ActPost->trigger();
    std::puts(prompts.shown.isEmpty() ? "saved" : "failed");
    std::fflush(stdout);
    return 0;
}
