#pragma once

#include "store/actionrecord.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "tree/documenttree.h"
#include "tree/nodeindex.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace tree {

class ItemReader;
class TreeAssembly;

// Told what the workspace does, so that windows can show it.
class WorkspaceListener
{
public:
    virtual ~WorkspaceListener() = default;
    // The current item changed while the viewer follows the item data set (the
    // viewer-refresh flag is set): show its stored file.
    virtual void currentItemChanged() {}
    // Another node is selected (or none).
    virtual void selectionChanged(Node *) {}
    // The item data set went to browse, edit or insert state.
    virtual void stateChanged() {}
    // Values of the current row changed, or another row became current: editors show it.
    virtual void valuesChanged() {}
    // A part of the tree came in while it loads: rows first to first + count - 1 of the
    // item data set are new. Then whether the load goes on.
    virtual void rowsArrived(int /*first*/, int /*count*/) {}
    virtual void loadingChanged(bool /*loading*/) {}
    // A step that needs the whole tree waits for the rest of it (true), then goes on.
    virtual void waitingForTree(bool) {}
    // The rest of the tree could not be read: what went wrong.
    virtual void loadFailed(const std::exception_ptr &) {}
};

// What the content side makes of an attached file (the object it stores); it goes
// when the attached file goes.
class AttachedObject
{
public:
    virtual ~AttachedObject() = default;
};

// A file attached to an item and not yet stored. It belongs to that item alone, whose
// EXT and FILENAME it changed from the values kept here.
struct AttachedFile
{
    qint64 owner = 0;
    QString path;
    store::Value extBefore;
    store::Value fileNameBefore;
    QString titleGiven; // the title attaching gave the item; empty when it kept its own
    std::unique_ptr<AttachedObject> object;
};

// What the search remembers between presses.
struct SearchState
{
    QString text;
    // The mode the text was searched in (the search's own numbering); -1 before any.
    int mode = -1;
    // The item last found, by key: the next press goes on after wherever its node is
    // now; 0 (or an item gone since) starts from the top.
    qint64 lastFound = 0;
    std::vector<qint64> found; // keys of the items whose content matched, sorted
    QString indexAt;           // where the index stood when they were looked up
    // The rows whose titles hold the text, as the item data set stood at its change count.
    std::vector<store::CachedDataSet::Bookmark> titleRows;
    quint64 titleRowsAt = ~quint64(0);
};

// What the main window shares between its parts: the item data set, the document tree
// with its index, the flags and the search state. The tree and the
// item data set move together: selecting a node makes its row current, and every arrival
// at a row is the current item changing (shown while the viewer-refresh flag is set).
// The rules of tree/ and content/ work on it; windows listen to it.
class Workspace
{
public:
    explicit Workspace(store::Database &db);
    ~Workspace();
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;

    void addListener(WorkspaceListener *listener);
    void removeListener(WorkspaceListener *listener);

    store::Database &db() { return m_db; }
    store::ClientDataSet &items() { return ClientDataSet; }
    const store::ClientDataSet &items() const { return ClientDataSet; }
    DocumentTree &tree() { return m_tree; }
    tree::NodeIndex &index() { return NodeIndex; }

    // Builds the tree of every item the user may see and selects the first node; from
    // then on the viewer follows the item data set. The first part of the rows (the top
    // levels) is in when this returns; the rest comes in the background, a part at a
    // time, as the event loop turns.
    void load(const QString &userId, bool administrator);
    // Whether rows of the tree are still to come.
    bool loading() const { return m_reader != nullptr; }
    // For a step that needs every node (a search, a move among siblings, a branch): takes
    // the rest of the tree in now. Throws when it could not be read.
    void awaitWholeTree();
    // How many rows a part of the load holds (the first part and the others); for tests
    // that load a small tree in many parts.
    static void setRowsPerPart(int first, int others);
    // Whether a part of the load may come in now; unset, always. The window holds the
    // parts back while a step of its own turns the event loop.
    std::function<bool()> mayTakePart;
    // The user the tree was loaded for, and whether that is the administrator.
    QString userId() const { return m_userId; }
    bool isAdministrator() const { return m_administrator; }

    Node *selected() const { return m_selected; }
    Node *nodeOf(qint64 kindCode) const { return NodeIndex.find(kindCode); }
    // Selects a node and makes its row current. A changed item being edited is saved
    // first (through saveOnLeave, or as ItemEditing saves); when its save is refused (the
    // title check, the database) the error reaches the caller and nothing moves.
    void select(Node *node);
    // How a changed item is saved when it is left: as "保存" saves it, its attached file too.
    std::function<void()> saveOnLeave;
    // Whether the node's row is the one being edited.
    bool isBeingEdited(const Node *node) const;
    // Whether the selected item is being edited with changes not yet saved (its fields or
    // a file attached to it).
    bool hasUnsavedChanges() const;
    // Saves the selected item when it is being edited and changed, as leaving it does.
    void saveBeforeLeaving();
    // Selects a node without moving the item data set, for rules that move it themselves.
    void selectOnly(Node *node);

    // Reads an item's row again, locked without waiting: another workstation editing it
    // makes this fail at once with the database's text, and one that deleted it makes
    // the node go and this fail with store::item::Gone. The fresh values replace the
    // cached ones, unless the row is being edited. The lock lasts until the next commit.
    void lock(Node *node);
    // Throws when the user the tree was loaded for has been removed since, or (unless he
    // is the administrator) no longer sees the item: rights withdrawn while he works
    // take effect at his next step, not at his next start.
    void checkStillAllowed(const Node *node);
    // Takes a node out whose item is no longer stored, selecting the neighbour the tree
    // would choose; the viewer follows once.
    void forgetNode(Node *node);
    // Takes out a new item whose row never got stored (its step failed): its node, its
    // index entry and its row go, and the selection goes back to the node given.
    void dropNewItem(Node *node, Node *selectAfter);
    // Commits the work done; an item still being edited keeps its lock.
    void commit();

    // The key of a node's item as its children name it ("0" for the root), its depth.
    QString keyOf(const Node *node) const;
    // The item as the record names it: key, title, its parents' keys.
    store::RecordSubject subjectOf(const Node *node) const;
    // Records that the current item's stored file was shown (see store::recordView).
    void recordView();
    int layerOf(const Node *node) const;
    // The key of the current row, 0 without one.
    qint64 currentKey() const;

    bool viewerRefresh() const { return m_viewerRefresh; }
    // Rests the viewer while a long rule walks the rows (a row passed is not shown), and
    // gives it back as it was whatever ends the rule; showAfter then shows the current item.
    class ViewerPause
    {
    public:
        explicit ViewerPause(Workspace &ws, bool showAfter = false);
        // A failure to show the item reaches the caller, unless the rule's own failure
        // is already on its way (see store::Afterwards).
        ~ViewerPause() noexcept(false);
        ViewerPause(const ViewerPause &) = delete;
        ViewerPause &operator=(const ViewerPause &) = delete;

    private:
        Workspace &m_ws;
        bool m_was;
        bool m_showAfter;
        int m_failures;
    };
    // Tells the listeners to show the current item, as an arrival at its row does.
    void showCurrentItem();

    bool pendingFile() const { return m_pendingFile; }
    const AttachedFile &attachedFile() const { return m_attached; }
    // The file becomes the current item's pending file; its fields were set by the caller.
    void setAttachedFile(AttachedFile file);
    // Forgets the pending file; a row still being edited gets its EXT and FILENAME back.
    void dropAttachedFile();

    SearchState &search() { return m_search; }

private:
    // Takes one part of the load in; false when none was ready.
    bool takePart(bool wait);
    // From the reader's thread: a part is ready. One part is taken per turn of the event
    // loop, so that the window paints and answers in between.
    void partReady();
    void offerPart();
    void endLoad();

    // Takes the node's row as lock() does, without asking about rights.
    void takeRow(Node *node);
    void keepEditLock();
    void afterScroll();
    void beforeLeave();
    template<typename Event, typename... Args>
    void tell(Event event, Args... args);

    store::Database &m_db;
    QString m_userId;
    bool m_administrator = false;
    store::ClientDataSet ClientDataSet;
    DocumentTree m_tree;
    tree::NodeIndex NodeIndex;
    Node *m_selected = nullptr;
    bool m_viewerRefresh = false;
    bool m_pendingFile = false;
    AttachedFile m_attached;
    SearchState m_search;
    std::vector<WorkspaceListener *> m_listeners;
    QObject m_relay; // where the reader's word arrives, on the window's thread
    std::atomic<bool> m_partPosted{false};
    quint64 m_loads = 0; // loads begun
    bool m_firstPart = false;
    std::unique_ptr<ItemReader> m_reader;
    std::unique_ptr<TreeAssembly> m_assembly;
    std::exception_ptr m_loadFailure;
};

}
