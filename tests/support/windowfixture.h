#pragma once

#include "scriptedprompts.h"
#include "tempdatabase.h"
#include "users/currentuser.h"

#include <QStringList>

#include <memory>

class MainActions;
class QAction;
class TfrmMain;
namespace store {
class ClientDataSet;
}
namespace tree {
struct Node;
}

class ServerDatabase;

// Items put in with plain SQL, one per "key|parent|layer|sort|title".
void insertItems(TempDatabase &temp, const QStringList &rows);
void insertItems(ServerDatabase &server, const QStringList &rows);

// A tree written as "A(B,C),D": titles in sibling order, children in brackets.
QString treeShape(const tree::Node *parent);

// The main window over a new database, shown as after a login of "admin", with the
// dialogs answered by script and the errors of handlers shown as the program shows them.
struct WindowFixture
{
    TempDatabase temp;
    ScriptedPrompts prompts;
    ScriptedShell shell;
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    std::unique_ptr<TfrmMain> window;
    // The background indexer writes on an attachment of its own: only the tests of the
    // index start it.
    bool indexing = false;

    WindowFixture();
    virtual ~WindowFixture();

    // Creates and shows the window (the tree loads); restart() does it again.
    void show();
    void restart();

    store::ClientDataSet &items() const;
    MainActions &actions() const;
    tree::Node *node(qint64 key) const;
    void select(qint64 key);
    // Triggers an action as a click would: an error escaping it goes to the error box.
    void run(QAction *action);
    QString shownTree() const;

    template<typename T>
    T *child(const char *name) const;
};

#include "ui/tfrmmain.h"

template<typename T>
T *WindowFixture::child(const char *name) const
{
    return window->findChild<T *>(QLatin1String(name));
}
