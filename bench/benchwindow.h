#pragma once

#include "benchprompts.h"
#include "store/database.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

// The main window over a database as after a login of "admin", shown offscreen, its
// dialogs answered by BenchPrompts and its errors ending the run. The background index
// is held back: a benchmark measures one road at a time, and starts once the whole tree
// is in.
struct BenchWindow
{
    BenchPrompts prompts;
    DesktopShell shell;
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    TfrmMain window;

    BenchWindow(Application &app, store::Database &db)
        : window(db, prompts, shell, user)
    {
        app.setPrompts(&prompts);
        window.setBackgroundIndexing(false);
        window.show();
        QApplication::processEvents();
        while (window.workspace().loading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};
