// The workspace and the item rules without any window: what listeners hear, and the
// rules driven directly.

#include "content/attaching.h"
#include "content/viewfolder.h"
#include "fixturefiles.h"
#include "store/clientdataset.h"
#include "tempdatabase.h"
#include "testmain.h"
#include "tree/itemediting.h"
#include "tree/itemmoves.h"
#include "tree/itemremoval.h"
#include "tree/workspace.h"
#include "windowfixture.h"

#include <QDir>

using Insertion = tree::ItemEditing::Insertion;
using State = store::CachedDataSet::State;

namespace {

// Writes each listener call as a short line of text, so a test can compare exactly what was heard
// and in what order. valuesChanged is heard but never written down.
struct Heard : tree::WorkspaceListener
{
    QStringList events;
    // Read by currentItemChanged to name the shown key. It must be set before the workspace can
    // call back, so it stays null only until the fixture fills it in.
    tree::Workspace *ws = nullptr;

    void currentItemChanged() override { events << QStringLiteral("show %1").arg(ws->currentKey()); }
    void selectionChanged(tree::Node *node) override
    {
        // A selection cleared to no node is written as "-".
        events << QStringLiteral("select %1").arg(node ? node->text : QStringLiteral("-"));
    }
    void stateChanged() override { events << QStringLiteral("state"); }
    void valuesChanged() override {}
};

struct Fixture
{
    TempDatabase temp;
    tree::Workspace ws{temp.db()};
    Heard heard;

    explicit Fixture(const QStringList &rows)
    {
        insertItems(temp, rows);
        // With the generator at 100, the first item inserted gets key 101, which is the "show 101"
        // that eachRuleShowsTheCurrentItemOnce expects.
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
        // Set before the listener is added and before load, since load already sends events that
        // read the current key.
        heard.ws = &ws;
        ws.addListener(&heard);
        ws.load(QStringLiteral("admin"), true);
    }
    // The destructor body runs before heard and ws are destroyed, so the workspace never keeps a
    // pointer to a Heard that is gone.
    ~Fixture() { ws.removeListener(&heard); }

    // Returns the events heard since the last take and starts afresh, so each check sees only what
    // its own step caused.
    QStringList take()
    {
        QStringList events = heard.events;
        heard.events.clear();
        return events;
    }
    QString shape() const { return treeShape(const_cast<tree::Workspace &>(ws).tree().root()); }
};

}

class TestWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void viewerFollowsOnlyWhileRefreshIsSet();
    void eachRuleShowsTheCurrentItemOnce();
    void attachedObjectGoesWithItsFile();
};

void TestWorkspace::viewerFollowsOnlyWhileRefreshIsSet()
{
    Fixture f({"1|0|1|0|A", "2|0|1|1|B"});
    // The first node is selected while the flag is still clear: nothing is shown yet.
    QCOMPARE(f.take(), (QStringList{"state", "select A"}));
    // The flag is set by the end of load; only the first selection, made before that, showed
    // nothing.
    QVERIFY(f.ws.viewerRefresh());

    f.ws.select(f.ws.nodeOf(2));
    QCOMPARE(f.take(), (QStringList{"select B", "show 2"}));
    // Selecting the node that is already selected is not heard at all.
    f.ws.select(f.ws.nodeOf(2));
    QCOMPARE(f.take(), QStringList());

    // While the pause lives, a selection is still heard and moves the current key, but the item is
    // not shown.
    const tree::Workspace::ViewerPause pause(f.ws);
    f.ws.select(f.ws.nodeOf(1));
    QCOMPARE(f.take(), QStringList{"select A"});
    QCOMPARE(f.ws.currentKey(), 1);
}

// Every rule ends with the current item shown once: no apply, shift or renumbering
// fetches it again.
void TestWorkspace::eachRuleShowsTheCurrentItemOnce()
{
    // X0 and X1 sort at 5 and 9, so an insertion after X0 falls between them.
    Fixture f({"1|0|1|0|P", "2|1|2|5|X0", "3|1|2|9|X1", "4|0|1|1|Q"});
    tree::ItemEditing editing(f.ws);
    tree::ItemMoves moves(f.ws);
    tree::ItemRemoval removal(f.ws);
    f.ws.select(f.ws.nodeOf(2));
    f.take();

    editing.insert(Insertion::Below);
    QCOMPARE(f.shape(), QStringLiteral("P(X0,New Item,X1),Q"));
    QCOMPARE(f.ws.items().state(), State::Edit);
    // Only the "show" lines are compared; "state" and "select" lines may come in any number.
    QCOMPARE(f.take().filter(QStringLiteral("show")), (QStringList{"show 3", "show 101"}));

    f.ws.items().setValue(store::item::Title, QStringLiteral("Report"));
    editing.save();
    QCOMPARE(f.ws.selected()->text, QStringLiteral("Report"));
    QCOMPARE(f.take().filter(QStringLiteral("show")), QStringList{"show 101"});

    moves.moveUp();
    QVERIFY(moves.canDrop());
    moves.drop(f.ws.nodeOf(4));
    QCOMPARE(f.shape(), QStringLiteral("P(X0,X1),Q(Report)"));
    // Moving up and dropping under Q keep the same current item, so nothing is shown again.
    QCOMPARE(f.take().filter(QStringLiteral("show")), QStringList());

    QVERIFY(removal.canRemoveSelected());
    removal.removeSelected();
    QCOMPARE(f.shape(), QStringLiteral("P(X0,X1),Q"));
    // After removal the selection falls on Q, key 4, which is shown once.
    QCOMPARE(f.take().filter(QStringLiteral("show")), QStringList{"show 4"});
    QCOMPARE(f.ws.selected(), f.ws.nodeOf(4));
}

// The object made of an attached document lives as long as the attachment: dropped with
// it, and stored with it.
void TestWorkspace::attachedObjectGoesWithItsFile()
{
    Fixture f({"1|0|1|0|A", "2|0|1|1|B"});
    content::ViewFolder folder;
    content::Attaching attaching(f.ws, folder);
    const QString path = f.temp.folder() + QStringLiteral("/plan.docx");
    fixtures::writeBytes(path, QByteArray(3000, 'p'));
    // Counts the object files the attachment puts in the view folder.
    auto objects = [&folder] { return QDir(folder.path()).entryList({QStringLiteral("object-*")}, QDir::Files); };

    QVERIFY(attaching.canAttach());
    const content::Attaching::Preview preview = attaching.attach(path);
    QVERIFY(preview.object);
    QCOMPARE(objects().size(), 1);
    f.ws.select(f.ws.nodeOf(2));
    // Leaving the item drops the unsaved attachment along with its object file.
    QVERIFY(!f.ws.pendingFile());
    QCOMPARE(objects().size(), 0);

    attaching.attach(path);
    attaching.attach(path);
    // A second attach replaces the first one's object, so only one file remains.
    QCOMPARE(objects().size(), 1);
    attaching.save();
    QVERIFY(!f.ws.pendingFile());
    // Saving stores the attachment, clears the pending file and removes its object, leaving the
    // stored extension as "docx".
    QCOMPARE(objects().size(), 0);
    QCOMPARE(f.ws.items().asText(store::item::Ext), QStringLiteral("docx"));
}

HUIJIAN_TEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
