#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class DocumentTreeModel;
class QMainWindow;
class QSplitter;
class QTreeView;
namespace tree {
class Workspace;
}

// How a user left the main window over one database: its size and place, the splitter,
// the expanded folders and the selected item. Kept in the user's configuration folder
// (QSettings), by database and user; never in Config.ini, which the program only reads.
struct DeskState
{
    QByteArray geometry;
    QByteArray splitter;
    std::vector<qint64> expanded;
    qint64 selected = 0;
};

DeskState readDeskState(const QString &database, const QString &user);
void writeDeskState(const QString &database, const QString &user, const DeskState &state);

// The main window's desk: restored once its tree is loaded, remembered when it goes. The
// database and user it belongs to are fixed at the restore: the connection may be closed
// by the time the window goes (a signal ends the program).
class Desk
{
public:
    Desk(QMainWindow *window, QSplitter *splitter, QTreeView *view, const DocumentTreeModel &model,
         tree::Workspace &workspace);

    // Items gone meanwhile or no longer the user's are skipped. Items of a tree still
    // loading are opened and selected as they come in (arrived()); the selection only
    // while the user has not moved it meanwhile.
    void restore(const QString &database, const QString &user);
    // Selects an item now, or as soon as it comes in while the user stays where he is.
    void selectWhenIn(qint64 key);
    // More of the tree came in.
    void arrived();
    // The tree is whole: what was not found is not looked for any more.
    void loadEnded();
    // Nothing before a restore. Folders remembered and not yet in stay remembered.
    void remember() const;

private:
    QMainWindow *m_window;
    QSplitter *m_splitter;
    QTreeView *m_view;
    const DocumentTreeModel &m_model;
    tree::Workspace &m_workspace;
    QString m_database;
    QString m_user;
    std::vector<qint64> m_awaitedFolders;
    qint64 m_awaitedSelection = 0;
    const void *m_selectedAtRestore = nullptr;
};
