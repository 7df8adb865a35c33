// The main window on a real display, for a test that drags and clicks in it with the
// desktop's own pointer. Argument: the database. Prints "pos KEY X Y" (the middle of each
// shown item's text, on the screen) four times a second, each round ended by "places",
// "selected KEY" for each selection and "dragging" once a drag is over the tree. The confirmation of a move is a real message box,
// answered "确定" after a moment as a user would.

#include "scriptedprompts.h"
#include "store/database.h"
#include "tree/documenttree.h"
#include "tree/workspace.h"
#include "ui/application.h"
#include "ui/documenttreemodel.h"
#include "ui/documenttreeview.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

class AnsweringPrompts : public ScriptedPrompts
{
public:
    bool confirm(const QString &caption, const QString &text, Icon) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        QTimer::singleShot(300, &box, [&box] { box.button(QMessageBox::Ok)->click(); });
        const bool ok = box.exec() == QMessageBox::Ok;
        std::printf("confirmed\n");
        std::fflush(stdout);
        return ok;
    }
};

// Says when a drag first moves over the tree.
struct DragWatcher : QObject
{
    bool told = false;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::DragMove && !told) {
            told = true;
            std::printf("dragging\n");
            std::fflush(stdout);
        } else if (event->type() == QEvent::Drop || event->type() == QEvent::DragLeave) {
            told = false;
        }
        return false;
    }
};

struct Reporter : tree::WorkspaceListener
{
    TfrmMain *window = nullptr;

    void report()
    {
        auto *view = window->findChild<DocumentTreeView *>(QStringLiteral("TreeView"));
        view->expandAll();
        const DocumentTreeModel &model = window->treeModel();
        tree::Workspace &ws = window->workspace();
        std::vector<tree::Node *> nodes{ws.tree().root()};
        while (!nodes.empty()) {
            tree::Node *node = nodes.back();
            nodes.pop_back();
            for (auto &child : node->children)
                nodes.push_back(child);
            if (node == ws.tree().root())
                continue;
            const QRect cell = view->visualRect(model.indexOf(node));
            if (!cell.isValid())
                continue;
            const QPoint at = view->viewport()->mapToGlobal(QPoint(cell.left() + view->iconSize().width() + 12,
                                                                   cell.center().y()));
            std::printf("pos %s %d %d\n", qPrintable(ws.keyOf(node)), at.x(), at.y());
        }
        std::printf("places\n");
        std::fflush(stdout);
    }
    void selectionChanged(tree::Node *node) override
    {
        if (node) {
            std::printf("selected %s\n", qPrintable(window->workspace().keyOf(node)));
            std::fflush(stdout);
        }
    }
};

}

int main(int argc, char **argv)
{
    Application app(argc, argv);
    if (argc != 2)
        return 2;
    AnsweringPrompts prompts;
    ScriptedShell shell;
    app.setPrompts(&prompts);
    users::CurrentUser user{QStringLiteral("admin"), QStringLiteral("管理员"), true};
    store::Database db;
    db.open(QString::fromLocal8Bit(argv[1]));
    TfrmMain window(db, prompts, shell, user);
    Reporter reporter;
    reporter.window = &window;
    window.workspace().addListener(&reporter);
    window.resize(900, 700);
    window.show();
    DragWatcher drags;
    window.findChild<DocumentTreeView *>(QStringLiteral("TreeView"))->viewport()->installEventFilter(&drags);
    // The places are told again and again: a move changes them without a new selection.
    QTimer places;
    QObject::connect(&places, &QTimer::timeout, [&reporter] { reporter.report(); });
    places.start(250);
    const int code = app.exec();
    window.workspace().removeListener(&reporter);
    return code;
}
