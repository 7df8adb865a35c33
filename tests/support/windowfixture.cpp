/*
 * Sets up a test's main window. The constructor hooks the fixture's ScriptedPrompts into the
 * Application, and the destructor unhooks them. show() builds TfrmMain over the temporary database
 * with the prompts, shell and user. items, actions, node, select and shownTree reach into that
 * window, so they need show() first. insertItems and treeShape help to set up and check rows.
 */
#include "windowfixture.h"

#include "serverdatabase.h"
#include "tree/documenttree.h"
#include "ui/application.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"

#include <QAction>
#include <QTest>

namespace {

// Shared by both database kinds, since each offers exec().
template<typename Database>
void insertRows(Database &db, const QStringList &rows)
{
    for (const QString &row : rows) {
        // Each row needs five fields: "2|1|2|0|Letters" gives values (2, '1', 2, 0, 'Letters', 0).
        const QStringList f = row.split(QLatin1Char('|'));
        db.exec(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                               "values (%1, '%2', %3, %4, '%5', 0)")
                    .arg(f[0], f[1], f[2], f[3], f[4]));
    }
}

}

void insertItems(TempDatabase &temp, const QStringList &rows)
{
    insertRows(temp, rows);
}

void insertItems(ServerDatabase &server, const QStringList &rows)
{
    insertRows(server, rows);
}

// Depth first: root children A (holding B and C) and D give "A(B,C),D".
QString treeShape(const tree::Node *parent)
{
    QStringList parts;
    for (const auto &child : parent->children) {
        QString part = child->text;
        if (child->hasChildren())
            part += QLatin1Char('(') + treeShape(child) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

WindowFixture::WindowFixture()
{
    static_cast<Application *>(qApp)->setPrompts(&prompts);
}

WindowFixture::~WindowFixture()
{
    // The window goes before the prompts are unhooked, so it never outlives the Application's link
    // to them.
    window.reset();
    static_cast<Application *>(qApp)->setPrompts(nullptr);
}

void WindowFixture::show()
{
    window = std::make_unique<TfrmMain>(temp.db(), prompts, shell, user);
    window->setBackgroundIndexing(indexing);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the main window was not exposed");
}

void WindowFixture::restart()
{
    // The old window is destroyed before a new one opens over the same connection.
    window.reset();
    show();
}

store::ClientDataSet &WindowFixture::items() const
{
    return window->workspace().items();
}

MainActions &WindowFixture::actions() const
{
    return window->mainActions();
}

tree::Node *WindowFixture::node(qint64 key) const
{
    return window->workspace().index().find(QString::number(key));
}

void WindowFixture::select(qint64 key)
{
    window->workspace().select(node(key));
}

void WindowFixture::run(QAction *action)
{
    reportErrors(prompts, [action] { action->trigger(); });
}

QString WindowFixture::shownTree() const
{
    return treeShape(window->workspace().tree().root());
}
