// One workstation as a process of its own, for tests that end it, cut its network or kill
// it. Arguments: the database name, then "scripted" or "desktop" prompts (the desktop's
// message boxes wait for a user). Reads commands from its standard input, one a line:
//   edit KEY          selects the item and starts editing it (its row is locked)
//   save KEY PATH     attaches the file to the item and saves it
// Prints "ready" once the window is up, "saving" as a save starts, "asking" as a message
// box opens, "done" after each command, "ended" at the end.

#include "app/ending.h"
#include "scriptedprompts.h"
#include "store/database.h"
#include "tree/workspace.h"
#include "ui/application.h"
#include "ui/desktopprompts.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void say(const char *word)
{
    std::puts(word);
    std::fflush(stdout);
}

// The desktop's boxes, which wait for a user, told as they open.
class SayingPrompts : public DesktopPrompts
{
public:
    void message(const QString &caption, const QString &text, Icon icon) override
    {
        say("asking");
        DesktopPrompts::message(caption, text, icon);
    }
    bool confirm(const QString &caption, const QString &text, Icon icon) override
    {
        say("asking");
        return DesktopPrompts::confirm(caption, text, icon);
    }
    int choose(const QString &caption, const QString &text, const QStringList &buttons, Icon icon) override
    {
        say("asking");
        return DesktopPrompts::choose(caption, text, buttons, icon);
    }
};

}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc != 3)
        return 2;
    ScriptedPrompts scripted;
    SayingPrompts desktop;
    Prompts &prompts = qstrcmp(argv[2], "desktop") == 0 ? static_cast<Prompts &>(desktop) : scripted;
    ScriptedShell shell;
    app.setPrompts(&prompts);
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    store::Database db;
    db.open(QString::fromLocal8Bit(argv[1]));
    app::EndOnSignals endOnSignals;
    TfrmMain window(db, prompts, shell, user);
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            return;
        }
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '));
        tree::Workspace &ws = window.workspace();
        reportErrors(prompts, [&] {
            ws.select(ws.nodeOf(words.value(1).toLongLong()));
            if (words.value(0) == QLatin1String("edit")) {
                window.mainActions().ActEdit->trigger();
            } else if (words.value(0) == QLatin1String("save")) {
                scripted.answerFile(words.value(2));
                window.findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
                say("saving");
                window.mainActions().ActPost->trigger();
            }
        });
        say("done");
    });
    QTimer::singleShot(0, [] { say("ready"); });
    const int code = app.exec();
    reportErrors(prompts, [&db] { db.close(); });
    say("ended");
    return code;
}
