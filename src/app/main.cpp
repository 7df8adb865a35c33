/*
 * Builds the application with desktop prompts and a desktop shell, then returns whatever app::run
 * returns as the exit code.
 */
#include "app/startup.h"
#include "ui/application.h"
#include "ui/desktopprompts.h"
#include "ui/desktopshell.h"
#include "ui/errorbox.h"

int main(int argc, char **argv)
{
    Application application(argc, argv);
    application.setApplicationName(QStringLiteral("huijian"));
    DesktopPrompts prompts;
    DesktopShell shell;
    application.setPrompts(&prompts);
    return app::run(prompts, shell);
}
