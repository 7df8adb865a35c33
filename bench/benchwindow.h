#pragma once

#include "benchprompts.h"
#include "store/database.h"
#include "ui/application.h"
#include "ui/desktopshell.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

// The main window over a database as after a login of "admin", shown offscreen, its
// dialogs answered by BenchPrompts and its errors ending the run.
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
        window.show();
        QApplication::processEvents();
    }
};
