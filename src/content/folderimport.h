#pragma once

#include <QString>
#include <QStringList>

class QFileInfo;

#include <functional>
#include <vector>

namespace tree {
struct Node;
class Workspace;
}

namespace content {

class GroupedCommit;
class ViewFolder;

// Turning folders and files from disk into a branch of items, entry by entry: a folder
// becomes an item with its entries below it, a file an item holding the file.
class FolderImport
{
public:
    struct Entry
    {
        QString path;
        QString name;
        int parent = -1; // index of the enclosing folder's entry; -1: under the target
        bool folder = false;
        qint64 size = 0;         // a file's size when the plan was made: no more is read
        bool unreadable = false; // a folder that cannot be listed
    };
    // What one walk over the sources found: the entries depth first, each folder's sorted
    // by name as a file manager sorts them, without those whose name begins with "."
    // (hidden ones), without links to folders and without the database in use; and the
    // names the database cannot hold.
    // Names on disk that are not UTF-8 (from older Windows archives) are read as GBK;
    // one that is not GBK either comes under a readable replacement, listed in renamed
    // ("name as it was → name given").
    struct Plan
    {
        std::vector<Entry> entries;
        QStringList unstorable;
        QStringList renamed;
    };

    // Reports each entry before it is imported; returning false stops after the ones done.
    using Progress = std::function<bool(int done, int total, const QString &name)>;
    // How a run ended: the entries imported, and for a run stopped before its end the
    // path of the first entry not imported.
    struct Outcome
    {
        int done = 0;
        int total = 0;
        QString stoppedBefore;
        bool stopped() const { return done < total; }
    };

    FolderImport(tree::Workspace &ws, ViewFolder &folder);

    Plan plan(const QStringList &sources) const;
    // An import starts only while no item is being edited.
    bool canStart() const;

    // Imports the entries as items under a node (null: the top level), each written whole
    // with its content and committed in groups (a quarter of a second or 32 MB, and
    // whatever ends the run: the end, a stop, a failure): a file whose name has a "." gets its
    // extension (what follows the last ".") and stores its bytes as they
    // were when planned, and an object made from them unless it is a picture. The node
    // is read again before it takes an entry: one deleted elsewhere ends the run. Names the database cannot
    // hold have those characters replaced by "_" when replaceUnstorable is set. The viewer
    // is left alone meanwhile. A failure removes the entry it happened in (a folder that
    // cannot be read too) and names its file; the entries done before stay. The selection
    // ends on the last item made, which the viewer then shows. Says how far it got.
    Outcome run(const Plan &plan, tree::Node *under, bool replaceUnstorable, const Progress &progress);

private:
    void add(const QFileInfo &info, const QString &name, int parent, Plan &plan) const;
    void walk(const QString &folder, int parent, Plan &plan) const;
    // A path the program can read an entry named in bytes that are not UTF-8 by: a link
    // with the name given, in the view folder.
    QString linkTo(const QByteArray &target, const QString &name) const;
    Outcome importEntries(const Plan &plan, tree::Node *under, bool replaceUnstorable, const Progress &progress,
                          GroupedCommit &group);
    void importEntry(const Entry &entry, tree::Node *parent, bool replaceUnstorable, tree::Node *&made);
    void storeFile(qint64 key, const Entry &entry, const QString &ext);

    tree::Workspace &m_ws;
    ViewFolder &m_folder;
};

}
