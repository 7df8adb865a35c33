// The cached data set through the item data set, against a real embedded database:
// reading, the states, settling an edit on a move, new rows and their keys, deletions,
// writing back, bookmarks, stored values and the data-changed event.

#include "store/clientdataset.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/query.h"
#include "tempdatabase.h"
#include "testmain.h"

#include <QSet>

#include <algorithm>
#include <utility>

using store::CachedDataSet;
using store::ClientDataSet;
using store::Database;
using store::DatabaseError;
using store::Query;
using store::Value;
using State = CachedDataSet::State;
using Bookmark = CachedDataSet::Bookmark;

namespace {

// The ways of leaving the current row.
enum class Move { First, Next, Prior, Last, MoveTo, GotoBookmark, Append, Insert, Apply };

}

// Lets the Move enum be a QTest data column: both QTest::addColumn<Move> in moveCases and
// QFETCH(Move, how) in the two leaving tests depend on this registration.
Q_DECLARE_METATYPE(Move)

namespace {

// Writes one DOCUMENT row straight into the database with temp.exec, outside any data set, so a
// set opened later reads it as stored. PARENTCODE is always the text '0'. The title goes between
// single quotes exactly as given, and every caller here passes a title with no quote in it.
void addItem(TempDatabase &temp, qint64 key, const QString &title, int layer, int sortId)
{
    temp.exec(QStringLiteral("insert into DOCUMENT (KINDCODE, TITLE, PARENTCODE, LAYER, SORTID) "
                             "values (%1, '%2', '0', %3, %4)")
                  .arg(key)
                  .arg(title)
                  .arg(layer)
                  .arg(sortId));
}

// A, B, C in row order (by layer, then sort number), put in out of that order. The
// keys are far above the generator's first values.
void threeItems(TempDatabase &temp)
{
    // C is added first but sits in layer 2, so it sorts after both layer-1 rows. A (sort 0) comes
    // before B (sort 5). The keys therefore go in as 103, 101, 102, yet the rows read back as A,
    // B, C.
    addItem(temp, 103, QStringLiteral("C"), 2, 0);
    addItem(temp, 101, QStringLiteral("A"), 1, 0);
    addItem(temp, 102, QStringLiteral("B"), 1, 5);
}

// Every test opens its data sets this way: the user "admin" with the flag true is set first, then
// open reads the rows.
void openAll(ClientDataSet &items)
{
    items.setUser(QStringLiteral("admin"), true);
    items.open();
}

QString text(const Value &value)
{
    // A short name for store::toText, which turns every stored or cached value compared below into
    // text.
    return store::toText(value);
}

// Titles of the cached rows in row order.
QStringList titles(const ClientDataSet &items)
{
    // Reads with valueAt, so the result is the cache as posted. An edit that is not yet posted
    // does not show here.
    QStringList result;
    for (int i = 0; i < items.rowCount(); ++i)
        result << text(items.valueAt(i, items.title));
    return result;
}

// "KEY VALUE" of every stored item, by key.
QStringList stored(Database &db, const QString &column = QStringLiteral("TITLE"))
{
    // Uses its own Query on the given connection, so it sees only what has been written, whatever
    // the data set holds. Rows come back in numeric KINDCODE order, so 502 sorts after 103. An
    // empty MEMO shows as the key plus a space, for example "101 ".
    Query query(db);
    query.setSql(QStringLiteral("select KINDCODE, %1 from DOCUMENT order by KINDCODE").arg(column));
    query.open();
    QStringList result;
    while (query.next())
        result << text(query.value(0)) + QLatin1Char(' ') + text(query.value(1));
    return result;
}

// Rows of stored() put in its order, for lists that hold a generated key.
QStringList byKey(QStringList rows)
{
    // The first word of each row is read as a number and the rows are sorted on it, matching
    // stored(). A generated key can fall before or after 101 to 103; for example "101 A2", "502
    // B2", "K D" sorts by wherever K lands.
    const auto key = [](const QString &row) { return row.section(QLatin1Char(' '), 0, 0).toLongLong(); };
    std::sort(rows.begin(), rows.end(), [&](const QString &x, const QString &y) { return key(x) < key(y); });
    return rows;
}

// Fills the required fields of a new row.
void fillNew(ClientDataSet &items, const QString &title)
{
    // Title and parent code must have values before a post can succeed (see
    // requiredFieldsMustHaveValues). The key is not set here because a new row already holds a
    // generated one.
    items.setValue(items.title, title);
    items.setValue(items.parentCode, QStringLiteral("0"));
}

void move(ClientDataSet &items, Move how, Bookmark target)
{
    // Only GotoBookmark uses target. MoveTo always goes to row 0. Apply counts as leaving the row
    // because applyUpdates has to settle the current edit before it writes.
    switch (how) {
    case Move::First: items.first(); break;
    case Move::Next: items.next(); break;
    case Move::Prior: items.prior(); break;
    case Move::Last: items.last(); break;
    case Move::MoveTo: items.moveTo(0); break;
    case Move::GotoBookmark: items.gotoBookmark(target); break;
    case Move::Append: items.append(); break;
    case Move::Insert: items.insert(); break;
    case Move::Apply: items.applyUpdates(); break;
    }
}

// Each move starts on B (row 1) of A, B, C; the bookmark move goes to A. "landing" is the
// current row afterwards, "startsNew" whether the move leaves a new row being inserted.
void moveCases()
{
    // landing is an index into the cache after the move, so it counts any row the move itself
    // adds.
    QTest::addColumn<Move>("how");
    QTest::addColumn<int>("landing");
    QTest::addColumn<bool>("startsNew");

    // Starting from B at index 1 of A, B, C: next lands on C (2) and prior on A (0). Append adds a
    // fourth row after C (3). Insert puts the new row at 1 and pushes B to 2. Apply leaves B
    // current (1).
    QTest::newRow("first") << Move::First << 0 << false;
    QTest::newRow("next") << Move::Next << 2 << false;
    QTest::newRow("prior") << Move::Prior << 0 << false;
    QTest::newRow("last") << Move::Last << 2 << false;
    QTest::newRow("moveTo") << Move::MoveTo << 0 << false;
    QTest::newRow("gotoBookmark") << Move::GotoBookmark << 0 << false;
    QTest::newRow("append") << Move::Append << 3 << true;
    QTest::newRow("insert") << Move::Insert << 1 << true;
    QTest::newRow("applyUpdates") << Move::Apply << 1 << false;
}

QString stateName(State state)
{
    // Converts the data set's state into the word EventLog records, so a whole sequence of changes
    // can be compared as a list of strings.
    switch (state) {
    case State::Inactive: return QStringLiteral("inactive");
    case State::Browse: return QStringLiteral("browse");
    case State::Edit: return QStringLiteral("edit");
    case State::Insert: return QStringLiteral("insert");
    }
    // The empty string covers any value outside the four named states.
    return {};
}

// The data set's events in the order they came.
struct EventLog
{
    // One entry per callback, in the order the callbacks fired: "scroll", "data" or a state name.
    QStringList events;

    void watch(CachedDataSet &set)
    {
        // Assigns the three callbacks directly, which replaces any set before. The lambdas capture
        // this, so the log must stay alive for as long as the set can fire them.
        set.afterScroll = [this] { events << QStringLiteral("scroll"); };
        set.dataChanged = [this] { events << QStringLiteral("data"); };
        // The state is read inside the callback, so each entry is the state just entered, not the
        // one that was left.
        set.stateChanged = [this, &set] { events << stateName(set.state()); };
    }
    qsizetype count(const QString &event) const { return events.count(event); }
    // Removes the scroll and data entries so only the sequence of state changes is left. Any other
    // word added to events by hand is kept.
    QStringList states() const
    {
        QStringList result;
        for (const QString &e : events) {
            if (e != QLatin1String("scroll") && e != QLatin1String("data"))
                result << e;
        }
        return result;
    }
};

}

// Every test creates its own TempDatabase, so no test sees another test's rows or keys.
class TestCachedDataSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openReadsEveryRowInOrder();
    void editNeedsARow();
    void editPostAndCancel();
    void beforePostRunsFirstAndMayRefuse();
    void requiredFieldsMustHaveValues_data();
    void requiredFieldsMustHaveValues();
    void stateChangedOnEachChange();

    void leavingAChangedRowPostsIt_data();
    void leavingAChangedRowPostsIt();
    void leavingAnUntouchedRowCancelsIt_data();
    void leavingAnUntouchedRowCancelsIt();

    void newRowTakesGeneratedKey_data();
    void newRowTakesGeneratedKey();
    void generatedKeysNeverRepeat();
    void cancelOfInsertRemovesTheRow_data();
    void cancelOfInsertRemovesTheRow();

    void removeMarksTheRowDeleted_data();
    void removeMarksTheRowDeleted();
    void removingANewRowWritesNothing();

    void applyWritesEveryKindOfChange();
    void changedKeyUpdatesTheStoredRow();
    void failedApplyLeavesTheRowBeingEdited_data();
    void failedApplyLeavesTheRowBeingEdited();
    void lockedRowComesBack();
    void rowDeletedElsewhere_data();
    void rowDeletedElsewhere();

    void bookmarksSurviveChanges();
    void storedValueIsNotPending();
    void rowsContainingMatchesWholeCharacters_data();
    void rowsContainingMatchesWholeCharacters();
    void rowsContainingFollowsChangedRows();
    void forgettingABranchOfRows();
    void disabledControlsRaiseDataChangedOnce();
};

void TestCachedDataSet::openReadsEveryRowInOrder()
{
    // Opens over A, B, C, which were stored in key order 103, 101, 102, with the log watching from
    // before the open.
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    EventLog log;
    log.watch(items);
    openAll(items);

    QCOMPARE(titles(items), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The first row in row order becomes current, and its key is 101 even though 103 was stored
    // first.
    QCOMPARE(items.currentIndex(), 0);
    QCOMPARE(items.asInt(store::item::KindCode), 101);
    QVERIFY(!items.eof());
    QCOMPARE(items.state(), State::Browse);
    // Opening produces exactly one state change, to browse, and exactly one scroll event.
    QCOMPARE(log.states(), QStringList{QStringLiteral("browse")});
    QCOMPARE(log.count(QStringLiteral("scroll")), 1);

    // Nothing to read: no current row, and still a scroll event for bound views.
    TempDatabase empty;
    // A second, empty database: the open still succeeds and still enters browse.
    ClientDataSet none(empty.db());
    EventLog noneLog;
    noneLog.watch(none);
    openAll(none);
    QCOMPARE(none.rowCount(), 0);
    // With no rows the current index is -1 and eof is true.
    QCOMPARE(none.currentIndex(), -1);
    QVERIFY(none.eof());
    QCOMPARE(none.state(), State::Browse);
    QCOMPARE(noneLog.count(QStringLiteral("scroll")), 1);
}

void TestCachedDataSet::editNeedsARow()
{
    TempDatabase temp;
    ClientDataSet items(temp.db());
    // The log starts watching after the open, so the events list holds only what edit itself would
    // raise.
    openAll(items);
    EventLog log;
    log.watch(items);

    // edit returns false when there is no row. The state stays browse and no event fires.
    QVERIFY(!items.edit());
    QCOMPARE(items.state(), State::Browse);
    QCOMPARE(items.rowCount(), 0);
    QVERIFY(log.events.isEmpty());
    // With no row being edited, setValue throws instead of changing anything.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.setValue(items.title, QStringLiteral("x")));

    // The same once the last row is gone.
    addItem(temp, 101, QStringLiteral("A"), 1, 0);
    // Opening again reads the row just stored. Removing it brings the cache back to zero rows.
    openAll(items);
    items.remove();
    QVERIFY(!items.edit());
    QCOMPARE(items.rowCount(), 0);
    QCOMPARE(items.state(), State::Browse);
}

void TestCachedDataSet::editPostAndCancel()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);

    // Calling setValue in browse throws and leaves the current value unchanged.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.setValue(items.title, QStringLiteral("A2")));
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("A"));

    QVERIFY(items.edit());
    QCOMPARE(items.state(), State::Edit);
    // Setting a field to the value it already holds does not mark the row modified.
    items.setValue(items.title, QStringLiteral("A"));
    QVERIFY(!items.isModified());
    items.setValue(items.title, QStringLiteral("A2"));
    QVERIFY(items.isModified());
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("A2"));
    // The cache holds the row as it was until the post.
    QCOMPARE(text(items.valueAt(0, items.title)), QStringLiteral("A"));

    // cancel returns to browse with the row as cached. Because nothing was posted, nothing is
    // pending.
    items.cancel();
    QCOMPARE(items.state(), State::Browse);
    QVERIFY(!items.isModified());
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("A"));
    QVERIFY(!items.hasPendingUpdates());

    QVERIFY(items.edit());
    items.setValue(items.memo, QStringLiteral("note"));
    // post moves the edit into the cache and leaves it pending. The database still holds the empty
    // memo until an apply.
    items.post();
    QCOMPARE(items.state(), State::Browse);
    QVERIFY(!items.isModified());
    QCOMPARE(text(items.valueAt(0, items.memo)), QStringLiteral("note"));
    QVERIFY(items.hasPendingUpdates());
    QCOMPARE(stored(temp.db(), QStringLiteral("MEMO")).first(), QStringLiteral("101 "));
}

void TestCachedDataSet::beforePostRunsFirstAndMayRefuse()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);

    bool refuse = true;
    // beforePost can refuse a post by throwing. When it runs it comes before the required-field
    // check, so it can also fill in a value that is missing.
    items.beforePost = [&] {
        if (refuse)
            throw DatabaseError(QStringLiteral("refused"));
        // Fills a required field the editor left empty: the check comes after this.
        if (store::isNull(items.value(items.parentCode)))
            items.setValue(items.parentCode, QStringLiteral("9"));
    };
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("A2"));
    // Clears a required field. Only the hook's fill-in of "9" lets the second post pass.
    items.setValue(items.parentCode, Value());
    // The refused post leaves the row in Edit with the edited values. The cached row is still "A"
    // and nothing is pending.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.post());
    QCOMPARE(items.state(), State::Edit);
    QVERIFY(items.isModified());
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("A2"));
    QCOMPARE(text(items.valueAt(0, items.title)), QStringLiteral("A"));
    QVERIFY(!items.hasPendingUpdates());

    refuse = false;
    // With refuse false, the hook sets parent code "9" and the post succeeds, so both the title
    // and the filled-in parent code reach the cache.
    items.post();
    QCOMPARE(items.state(), State::Browse);
    QCOMPARE(text(items.valueAt(0, items.title)), QStringLiteral("A2"));
    QCOMPARE(text(items.valueAt(0, items.parentCode)), QStringLiteral("9"));
}

void TestCachedDataSet::requiredFieldsMustHaveValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("required");

    // Title, parent code and the key are each required. Memo is the one field that may be empty.
    QTest::newRow("title") << store::item::Title << true;
    QTest::newRow("parent") << store::item::ParentCode << true;
    QTest::newRow("key") << store::item::KindCode << true;
    QTest::newRow("memo may be empty") << store::item::Memo << false;
}

void TestCachedDataSet::requiredFieldsMustHaveValues()
{
    QFETCH(QString, field);
    QFETCH(bool, required);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    // Makes B current, so the edit below changes B and the later append adds a row after C.
    items.moveTo(1);

    // Edited rows and new rows alike.
    QVERIFY(items.edit());
    // Changes memo first so the row is modified even in the memo case, where clearing changes
    // nothing.
    items.setValue(items.memo, QStringLiteral("x"));
    items.setValue(field, Value());
    if (required) {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, items.post());
        QCOMPARE(items.state(), State::Edit);
        QVERIFY(!items.hasPendingUpdates());
        // Returns to browse before append, which would otherwise have to settle the refused edit
        // first.
        items.cancel();
    } else {
        items.post();
        QCOMPARE(items.state(), State::Browse);
    }

    items.append();
    fillNew(items, QStringLiteral("N"));
    // Clears the field on a new row. For the key case this wipes out the generated key, and the
    // post fails just as it does for title and parent.
    items.setValue(field, Value());
    if (required) {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, items.post());
        QCOMPARE(items.state(), State::Insert);
        QVERIFY(!items.hasPendingUpdates());
    } else {
        items.post();
        QCOMPARE(items.state(), State::Browse);
    }
}

void TestCachedDataSet::stateChangedOnEachChange()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    EventLog log;
    log.watch(items);
    openAll(items);

    // Traced: open gives browse, the first edit gives edit, the second edit gives nothing, post
    // gives browse, append gives insert, cancel gives browse, insert gives insert, next posts and
    // gives browse, close gives inactive. That is eight entries.
    QVERIFY(items.edit());
    QVERIFY(items.edit()); // already editing: no change
    items.setValue(items.title, QStringLiteral("A2"));
    items.post();
    items.append();
    items.cancel();
    items.insert();
    fillNew(items, QStringLiteral("N"));
    items.next(); // posts
    items.close();

    QCOMPARE(log.states(), (QStringList{QStringLiteral("browse"), QStringLiteral("edit"), QStringLiteral("browse"),
                                        QStringLiteral("insert"), QStringLiteral("browse"), QStringLiteral("insert"),
                                        QStringLiteral("browse"), QStringLiteral("inactive")}));
}

void TestCachedDataSet::leavingAChangedRowPostsIt_data()
{
    moveCases();
}

void TestCachedDataSet::leavingAChangedRowPostsIt()
{
    QFETCH(Move, how);
    QFETCH(int, landing);
    QFETCH(bool, startsNew);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    // a marks A, and b marks B so it can be found after insert moves it from index 1 to 2.
    const Bookmark a = items.bookmark();
    items.moveTo(1);
    const Bookmark b = items.bookmark();

    int posts = 0;
    bool refuse = true;
    // Counts each attempt to post, so the test can show that each move posts once before it
    // leaves.
    items.beforePost = [&] {
        ++posts;
        if (refuse)
            throw DatabaseError(QStringLiteral("refused"));
    };
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("B2"));

    // A refused post keeps the row where it is, still being edited.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, move(items, how, a));
    // Even append and insert tried to post first and stopped there: the row count is still 3.
    QCOMPARE(posts, 1);
    QCOMPARE(items.state(), State::Edit);
    QCOMPARE(items.currentIndex(), 1);
    QCOMPARE(items.rowCount(), 3);
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("B2"));
    // The cache still holds B, and the database still holds "102 B".
    QCOMPARE(text(items.valueAt(1, items.title)), QStringLiteral("B"));
    QVERIFY(stored(temp.db()).contains(QStringLiteral("102 B")));

    refuse = false;
    // The same move now posts, then leaves. posts reaches 2.
    move(items, how, a);
    QCOMPARE(posts, 2);
    QCOMPARE(items.currentIndex(), landing);
    QCOMPARE(items.state(), startsNew ? State::Insert : State::Browse);
    // B is looked up through its bookmark because insert moved it to index 2.
    QCOMPARE(text(items.valueAt(items.indexOf(b), items.title)), QStringLiteral("B2"));
    // Only applyUpdates writes "102 B2" to the database. Every other move leaves the post pending
    // in the cache.
    const bool applied = how == Move::Apply;
    QCOMPARE(items.hasPendingUpdates(), !applied);
    QCOMPARE(stored(temp.db()).contains(QStringLiteral("102 B2")), applied);
}

void TestCachedDataSet::leavingAnUntouchedRowCancelsIt_data()
{
    moveCases();
}

void TestCachedDataSet::leavingAnUntouchedRowCancelsIt()
{
    QFETCH(Move, how);
    QFETCH(int, landing);
    QFETCH(bool, startsNew);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    const Bookmark a = items.bookmark();
    int posts = 0;
    // Any post at all would bump this counter. The test expects it to stay at 0.
    items.beforePost = [&] { ++posts; };
    // Values set for a new row do not count as a change by the user.
    items.onNewRecord = [&] { fillNew(items, QStringLiteral("N")); };
    // Changed behind the data set's back: an apply that wrote anything would undo it.
    temp.exec(QStringLiteral("update DOCUMENT set MEMO = 'outside'"));

    // A new row nobody changed disappears; B is current again, so each move starts there.
    items.moveTo(1);
    // Inserting at index 1 makes four rows, and the new row is current.
    items.insert();
    const Bookmark added = items.bookmark();
    QCOMPARE(items.rowCount(), 4);
    // Leaving the untouched new row drops it, so its bookmark is no longer valid. Three rows
    // remain, or four when the move itself started another new row.
    move(items, how, a);
    QVERIFY(!items.bookmarkValid(added));
    QCOMPARE(items.rowCount(), startsNew ? 4 : 3);
    QCOMPARE(items.currentIndex(), landing);
    QCOMPARE(items.state(), startsNew ? State::Insert : State::Browse);
    // Cancels the row that append or insert started, so the titles are A, B, C again.
    if (startsNew)
        items.cancel();
    QCOMPARE(titles(items), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // An edit without a change ends as if it never started.
    items.moveTo(1);
    QVERIFY(items.edit());
    // Sets B's title to its own value, which is not a change, so leaving the row cancels the edit
    // and does not post it.
    items.setValue(items.title, QStringLiteral("B"));
    move(items, how, a);
    QCOMPARE(items.currentIndex(), landing);
    if (startsNew)
        items.cancel();

    // No post, nothing pending, and every memo still reads "outside", so no move wrote anything.
    QCOMPARE(posts, 0);
    QVERIFY(!items.hasPendingUpdates());
    QCOMPARE(stored(temp.db(), QStringLiteral("MEMO")),
             (QStringList{QStringLiteral("101 outside"), QStringLiteral("102 outside"), QStringLiteral("103 outside")}));
}

void TestCachedDataSet::newRowTakesGeneratedKey_data()
{
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("rows");

    // append places N at 3, after C. insert places N at 1, before B. The post keeps N where it was
    // created.
    QTest::newRow("append") << true << 3
                            << QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                           QStringLiteral("N")};
    QTest::newRow("insert") << false << 1
                            << QStringList{QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("B"),
                                           QStringLiteral("C")};
}

void TestCachedDataSet::newRowTakesGeneratedKey()
{
    QFETCH(bool, atEnd);
    QFETCH(int, position);
    QFETCH(QStringList, rows);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    items.moveTo(1);

    EventLog log;
    log.watch(items);
    Value keySeen;
    // Runs while the new row is being set up. The key it reads must already be the generated one,
    // and its fill-in values must not count as a change.
    items.onNewRecord = [&] {
        keySeen = items.value(items.kindCode);
        log.events << QStringLiteral("new");
        fillNew(items, QStringLiteral("N"));
    };
    // Either way starts a new row, depending on the data row.
    atEnd ? items.append() : items.insert();

    QCOMPARE(items.state(), State::Insert);
    QCOMPARE(items.currentIndex(), position);
    QVERIFY(!store::isNull(keySeen));
    QCOMPARE(items.asInt(store::item::KindCode), store::toInt(keySeen));
    QVERIFY(!items.isModified());
    QVERIFY(log.events.contains(QStringLiteral("new")));
    // Some scroll event must come after "new", so views are told about the row only once its
    // values are filled in. On failure the whole log is printed.
    QVERIFY2(log.events.lastIndexOf(QStringLiteral("scroll")) > log.events.indexOf(QStringLiteral("new")),
             qPrintable(log.events.join(QLatin1Char(' '))));

    // The post keeps N at the same index, and the cached key is the one the callback saw.
    items.post();
    QCOMPARE(items.state(), State::Browse);
    QCOMPARE(items.currentIndex(), position);
    QCOMPARE(titles(items), rows);
    QCOMPARE(store::toInt(items.valueAt(position, items.kindCode)), store::toInt(keySeen));
}

void TestCachedDataSet::generatedKeysNeverRepeat()
{
    TempDatabase temp;
    threeItems(temp);
    QSet<qint64> keys;
    int made = 0;
    // Each call records the current row's key. Four keys are collected in all, and keys.size()
    // equal to made proves no two were the same.
    auto take = [&](ClientDataSet &items) {
        keys << items.asInt(store::item::KindCode);
        ++made;
    };

    ClientDataSet items(temp.db());
    openAll(items);
    items.append();
    take(items);
    // The key from this cancelled append is still in keys, so no later row may be given it again.
    items.cancel(); // a key handed out is gone even when its row is
    items.insert();
    take(items);
    fillNew(items, QStringLiteral("N1"));
    // N1 was changed by fillNew, so append posts it before it adds the next row.
    items.append(); // posts N1
    take(items);
    fillNew(items, QStringLiteral("N2"));
    // Writes N1 and N2, then a fresh data set over the same database asks for a new key. That key
    // must also differ from every earlier one.
    items.applyUpdates();

    ClientDataSet again(temp.db());
    openAll(again);
    again.append();
    take(again);
    QCOMPARE(keys.size(), made);
}

void TestCachedDataSet::cancelOfInsertRemovesTheRow_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("atEnd");
    QTest::addColumn<int>("landing");

    // Start is the current row before the new one. Landing is where the cancel returns: the row
    // before an appended row (C at 2), or the row an inserted row pushed down (B at 1, A at 0). On
    // an empty set there is none, so -1.
    QTest::newRow("appended after C") << false << 1 << true << 2;
    QTest::newRow("inserted before B") << false << 1 << false << 1;
    QTest::newRow("inserted before A") << false << 0 << false << 0;
    QTest::newRow("only row") << true << -1 << false << -1;
}

void TestCachedDataSet::cancelOfInsertRemovesTheRow()
{
    QFETCH(bool, empty);
    QFETCH(int, start);
    QFETCH(bool, atEnd);
    QFETCH(int, landing);
    TempDatabase temp;
    if (!empty)
        threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    const int rows = items.rowCount();
    if (start >= 0)
        items.moveTo(start);
    // The neighbour's bookmark is taken before the new row shifts the indexes. An empty set has no
    // neighbour, so NoBookmark is expected.
    const Bookmark neighbour = landing < 0 ? CachedDataSet::NoBookmark : items.bookmarkAt(landing);

    atEnd ? items.append() : items.insert();
    const Bookmark added = items.bookmark();
    fillNew(items, QStringLiteral("N"));
    // Watching starts after the new row was filled, so only the cancel's own events are counted:
    // one browse and one scroll.
    EventLog log;
    log.watch(items);
    items.cancel();

    QCOMPARE(items.state(), State::Browse);
    // Cancelling drops the new row completely. The count is back to where it was and nothing is
    // pending.
    QCOMPARE(items.rowCount(), rows);
    QCOMPARE(items.currentIndex(), landing);
    QCOMPARE(items.bookmark(), neighbour);
    QCOMPARE(items.eof(), empty);
    QVERIFY(!items.bookmarkValid(added));
    QVERIFY(!items.hasPendingUpdates());
    QCOMPARE(log.states(), QStringList{QStringLiteral("browse")});
    QCOMPARE(log.count(QStringLiteral("scroll")), 1);
}

void TestCachedDataSet::removeMarksTheRowDeleted_data()
{
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("landing");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("left");

    // The row after the removed one becomes current (first: B at 0; middle: C at 1). When the last
    // row is removed there is no row after, so the row before it is current (B at 1).
    QTest::newRow("first") << 0 << 0 << QStringLiteral("B")
                           << QStringList{QStringLiteral("102 B"), QStringLiteral("103 C")};
    QTest::newRow("middle") << 1 << 1 << QStringLiteral("C")
                            << QStringList{QStringLiteral("101 A"), QStringLiteral("103 C")};
    QTest::newRow("last") << 2 << 1 << QStringLiteral("B")
                          << QStringList{QStringLiteral("101 A"), QStringLiteral("102 B")};
}

void TestCachedDataSet::removeMarksTheRowDeleted()
{
    QFETCH(int, removed);
    QFETCH(int, landing);
    QFETCH(QString, current);
    QFETCH(QStringList, left);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    items.moveTo(removed);
    const Bookmark gone = items.bookmark();

    EventLog log;
    log.watch(items);
    // remove takes the row out of the cache at once and fires one scroll. The deletion stays
    // pending, so the database still has all three rows.
    items.remove();
    QCOMPARE(items.rowCount(), 2);
    QCOMPARE(items.currentIndex(), landing);
    QCOMPARE(items.asText(store::item::Title), current);
    QCOMPARE(log.count(QStringLiteral("scroll")), 1);
    QVERIFY(!items.bookmarkValid(gone));
    QVERIFY(items.hasPendingUpdates());
    QCOMPARE(stored(temp.db()).size(), 3);

    // The apply deletes the stored row and keeps the same current row.
    items.applyUpdates();
    QCOMPARE(stored(temp.db()), left);
    QCOMPARE(items.asText(store::item::Title), current);
    QVERIFY(!items.hasPendingUpdates());
}

void TestCachedDataSet::removingANewRowWritesNothing()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);

    // The generated key is kept so a row with that same key can be stored behind the data set's
    // back later on.
    items.append();
    const qint64 key = items.asInt(store::item::KindCode);
    fillNew(items, QStringLiteral("N"));
    items.post();
    QVERIFY(items.hasPendingUpdates());
    // The posted new row was never written, so removing it clears its pending insert and nothing
    // is left to apply.
    items.remove();
    QCOMPARE(items.rowCount(), 3);
    QVERIFY(!items.hasPendingUpdates());

    // Removing a row still being inserted is its cancel.
    items.insert();
    fillNew(items, QStringLiteral("M"));
    // M was never posted. Removing it acts as a cancel and ends in browse.
    items.remove();
    QCOMPARE(items.state(), State::Browse);
    QCOMPARE(titles(items), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // A row with the removed row's key, written by someone else, must survive the apply.
    addItem(temp, key, QStringLiteral("theirs"), 3, 0);
    // The apply has no deletion for this key, so the outside row with the same key stays and four
    // rows are stored.
    items.applyUpdates();
    QVERIFY(stored(temp.db()).contains(QString::number(key) + QStringLiteral(" theirs")));
    QCOMPARE(stored(temp.db()).size(), 4);
}

void TestCachedDataSet::applyWritesEveryKindOfChange()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);

    // Builds one of each change: A's title is edited; next posts it; B's key and title are edited;
    // last posts them; C is removed; D is appended and posted. B ends up current.
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("A2"));
    items.next();
    QVERIFY(items.edit());
    items.setValue(items.kindCode, qint64(502));
    items.setValue(items.title, QStringLiteral("B2"));
    items.last();
    items.remove();
    items.append();
    const qint64 key = items.asInt(store::item::KindCode);
    fillNew(items, QStringLiteral("D"));
    items.post();
    items.moveTo(1);
    const Bookmark b = items.bookmark();

    EventLog log;
    log.watch(items);
    // The apply writes everything pending and keeps B current through its bookmark. It fires no
    // scroll event.
    items.applyUpdates();
    QVERIFY(!items.hasPendingUpdates());
    QCOMPARE(items.bookmark(), b);
    QCOMPARE(items.currentIndex(), 1);
    // The row stays current: no move, so nothing shown is fetched again.
    QCOMPARE(log.count(QStringLiteral("scroll")), 0);
    // D's key is generated, so the expected list is put into stored() order with byKey.
    const QStringList expected = byKey(
        {QStringLiteral("101 A2"), QStringLiteral("502 B2"), QString::number(key) + QStringLiteral(" D")});
    QCOMPARE(stored(temp.db()), expected);

    // Commits so that a second connection to the same file reads the written rows.
    temp.db().commitRetaining();
    Database other;
    other.open(temp.path());
    QCOMPARE(stored(other), expected);

    // Nothing is read again, and with nothing pending nothing is written.
    temp.exec(QStringLiteral("update DOCUMENT set TITLE = 'outside' where KINDCODE = 101"));
    items.applyUpdates();
    QCOMPARE(text(items.valueAt(0, items.title)), QStringLiteral("A2"));
    QVERIFY(stored(temp.db()).contains(QStringLiteral("101 outside")));
    QCOMPARE(items.rowCount(), 3);
}

void TestCachedDataSet::changedKeyUpdatesTheStoredRow()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    items.moveTo(1);

    // Two edits before an apply: the row is still found by the key it was read with.
    QVERIFY(items.edit());
    items.setValue(items.kindCode, qint64(502));
    items.post();
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("B2"));
    items.post();
    items.applyUpdates();
    QCOMPARE(stored(temp.db()),
             (QStringList{QStringLiteral("101 A"), QStringLiteral("103 C"), QStringLiteral("502 B2")}));

    // After an apply, by the key it was written with.
    QVERIFY(items.edit());
    items.setValue(items.kindCode, qint64(702));
    items.post();
    items.applyUpdates();
    QCOMPARE(stored(temp.db()),
             (QStringList{QStringLiteral("101 A"), QStringLiteral("103 C"), QStringLiteral("702 B2")}));

    // A row changed, then removed, is deleted by the key it was read with.
    items.last();
    QVERIFY(items.edit());
    items.setValue(items.kindCode, qint64(903));
    items.post();
    items.remove();
    items.applyUpdates();
    QCOMPARE(stored(temp.db()), (QStringList{QStringLiteral("101 A"), QStringLiteral("702 B2")}));
}

void TestCachedDataSet::failedApplyLeavesTheRowBeingEdited_data()
{
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<QStringList>("written");

    // "K" stands for the key the row ends up with.
    QTest::newRow("new row") << true
                             << QStringList{QStringLiteral("101 A"), QStringLiteral("102 B"), QStringLiteral("103 C"),
                                            QStringLiteral("K N")};
    QTest::newRow("changed key") << false
                                 << QStringList{QStringLiteral("101 A"), QStringLiteral("103 C"), QStringLiteral("K B")};
}

void TestCachedDataSet::failedApplyLeavesTheRowBeingEdited()
{
    QFETCH(bool, newRow);
    QFETCH(QStringList, written);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);

    // 900 is the new key for the changed-key case. The new-row case uses the generated key
    // instead.
    qint64 key = 900;
    if (newRow) {
        items.append();
        key = items.asInt(store::item::KindCode);
        fillNew(items, QStringLiteral("N"));
    } else {
        items.moveTo(1);
        QVERIFY(items.edit());
        items.setValue(items.kindCode, key);
    }
    items.post();

    // Stores an outside row under the very key the pending change will write, so the apply fails
    // on it.
    addItem(temp, key, QStringLiteral("blocker"), 3, 0);
    // The failure puts the row back into Insert or Edit with its changes and its key. The cache
    // holds nothing pending, so nothing will fail the same way again.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.applyUpdates());
    // The row is being edited again with its changes; nothing waits in the cache to fail again.
    QVERIFY(!items.hasPendingUpdates());
    QCOMPARE(items.state(), newRow ? State::Insert : State::Edit);
    QVERIFY(items.isModified());
    QCOMPARE(items.asInt(store::item::KindCode), key);

    // Once the blocking row is gone, the apply settles the row still being edited and then writes
    // it.
    temp.exec(QStringLiteral("delete from DOCUMENT where KINDCODE = %1").arg(key));
    items.applyUpdates();
    QVERIFY(!items.hasPendingUpdates());
    // Replaces the K placeholder with the real key, for example "K B" becomes "900 B".
    written.replaceInStrings(QStringLiteral("K "), QString::number(key) + QLatin1Char(' '));
    QCOMPARE(stored(temp.db()), byKey(written));
}

void TestCachedDataSet::lockedRowComesBack()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    items.last();
    // C is removed from the cache, and its deletion waits for the apply.
    items.remove();

    // Another user's unfinished change holds the row.
    Database other;
    // A second connection updates C and does not commit, so the row stays held for as long as that
    // change is open.
    other.open(temp.path());
    Query theirs(other);
    theirs.setSql(QStringLiteral("update DOCUMENT set TITLE = 'theirs' where KINDCODE = 103"));
    theirs.execute();
    // The deletion fails. C is back in the cache in its place and nothing is left pending.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.applyUpdates());
    // The row is back where it was; nothing waits in the cache to fail again.
    QVERIFY(!items.hasPendingUpdates());
    QCOMPARE(titles(items), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    // Rolling back releases the row. Removing C again then applies cleanly.
    other.rollbackRetaining();
    items.last();
    items.remove();
    items.applyUpdates();
    QVERIFY(!items.hasPendingUpdates());
    QCOMPARE(stored(temp.db()), (QStringList{QStringLiteral("101 A"), QStringLiteral("102 B")}));
}

// Another connection deleted the row and committed: saving a change to it or deleting it
// says so with the gone text and stores nothing of the step; nothing is left pending.
void TestCachedDataSet::rowDeletedElsewhere_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("save a change") << false;
    QTest::newRow("delete") << true;
}

void TestCachedDataSet::rowDeletedElsewhere()
{
    QFETCH(bool, deleting);
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    // Another connection deletes B and commits before this data set writes anything.
    Database other;
    other.open(temp.path());
    Query remove(other);
    remove.setSql(QStringLiteral("delete from DOCUMENT where KINDCODE = 102"));
    remove.execute();
    other.commitRetaining();

    // A's change is a valid one that comes before the failing step in the same apply.
    items.first();
    items.edit();
    items.setValue(items.title, QStringLiteral("A2"));
    items.post();
    items.next();
    if (deleting) {
        items.remove();
    } else {
        items.edit();
        items.setValue(items.title, QStringLiteral("B2"));
    }
    // The apply must throw. If it returns, QFAIL ends the test. The error text is compared word
    // for word.
    try {
        items.applyUpdates();
        QFAIL("a row another connection deleted was written");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.text(), QStringLiteral("该项目已被其他用户删除"));
    }
    // Neither connection stores A2 either: the failed apply kept none of its writes, including the
    // valid change to A.
    QCOMPARE(stored(temp.db()), (QStringList{QStringLiteral("101 A"), QStringLiteral("103 C")}));
    QCOMPARE(stored(other), (QStringList{QStringLiteral("101 A"), QStringLiteral("103 C")}));
    // After a failed deletion the cache holds B again, and A2 is still in it.
    if (deleting)
        QCOMPARE(titles(items), (QStringList{QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("C")}));
}

void TestCachedDataSet::bookmarksSurviveChanges()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    const Bookmark a = items.bookmarkAt(0);
    const Bookmark b = items.bookmarkAt(1);
    const Bookmark c = items.bookmarkAt(2);
    // NoBookmark is never valid, even with rows open.
    QVERIFY(!items.bookmarkValid(CachedDataSet::NoBookmark));

    items.moveTo(1);
    // N is inserted before B and posted. first then goes to A, which is removed, leaving N at
    // index 0.
    items.insert();
    fillNew(items, QStringLiteral("N"));
    items.post();
    const Bookmark added = items.bookmark();
    items.first();
    items.remove();

    // Removed but not yet applied.
    QVERIFY(!items.bookmarkValid(a));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.gotoBookmark(a));
    items.gotoBookmark(c);
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("C"));
    QVERIFY(items.edit());
    items.setValue(items.memo, QStringLiteral("m"));
    items.post();

    // After the apply, the bookmarks of B and C and of the written new row N still lead to their
    // rows. A's bookmark stays invalid.
    items.applyUpdates();
    QVERIFY(!items.bookmarkValid(a));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, items.gotoBookmark(a));
    for (const auto &[mark, title] : {std::pair{b, QStringLiteral("B")}, std::pair{c, QStringLiteral("C")},
                                      std::pair{added, QStringLiteral("N")}}) {
        QVERIFY(items.bookmarkValid(mark));
        items.gotoBookmark(mark);
        QCOMPARE(items.bookmark(), mark);
        QCOMPARE(items.asText(store::item::Title), title);
    }
    QCOMPARE(titles(items), (QStringList{QStringLiteral("N"), QStringLiteral("B"), QStringLiteral("C")}));

    // Closing invalidates every bookmark.
    items.close();
    QVERIFY(!items.bookmarkValid(b));
}

void TestCachedDataSet::storedValueIsNotPending()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    const Bookmark a = items.bookmarkAt(0);
    const Bookmark b = items.bookmarkAt(1);

    // Changes the cached value without making it a change to write: the cache shows "shifted" and
    // nothing is pending.
    items.setStoredValue(a, items.memo, QStringLiteral("shifted"));
    QCOMPARE(text(items.valueAt(0, items.memo)), QStringLiteral("shifted"));
    QVERIFY(!items.hasPendingUpdates());

    // Applying another row leaves it alone.
    items.moveTo(1);
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("B2"));
    // Applying B's edit writes only B. A's stored memo stays empty even though the cache holds
    // "shifted".
    items.applyUpdates();
    QCOMPARE(stored(temp.db(), QStringLiteral("MEMO")),
             (QStringList{QStringLiteral("101 "), QStringLiteral("102 "), QStringLiteral("103 ")}));
    QCOMPARE(stored(temp.db()).at(1), QStringLiteral("102 B2"));

    // A later edit of the row itself writes only what it changed.
    items.first();
    // A's own edit writes only the title it changed. The cached memo still does not reach the
    // database.
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("A2"));
    items.applyUpdates();
    QCOMPARE(stored(temp.db(), QStringLiteral("MEMO")).first(), QStringLiteral("101 "));
    QCOMPARE(stored(temp.db()).first(), QStringLiteral("101 A2"));

    // While the row is being edited its edit follows, without counting as a change;
    // another row's value does not reach the edit.
    QVERIFY(items.edit());
    // A stored value set on the row being edited shows in its edit buffer without marking it
    // modified. A value set on B leaves A's edit alone.
    items.setStoredValue(a, items.sortId, qint64(7));
    items.setStoredValue(b, items.title, QStringLiteral("other"));
    QCOMPARE(items.asInt(store::item::SortId), 7);
    QCOMPARE(items.asText(store::item::Title), QStringLiteral("A2"));
    QVERIFY(!items.isModified());
    // The cancel throws away the edit but keeps 7, because the stored value was set in the cache
    // itself.
    items.cancel();
    QCOMPARE(items.asInt(store::item::SortId), 7);
    QVERIFY(!items.hasPendingUpdates());
}

void TestCachedDataSet::disabledControlsRaiseDataChangedOnce()
{
    TempDatabase temp;
    threeItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    EventLog log;
    log.watch(items);

    // While controls are disabled no data event fires, across edit, post, append, cancel and
    // remove. Scroll events still come.
    items.disableControls();
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("A2"));
    items.next();
    items.append();
    items.cancel();
    items.remove();
    QCOMPARE(log.count(QStringLiteral("data")), 0);
    QVERIFY(log.count(QStringLiteral("scroll")) > 0);

    // Enabling raises exactly one data event for everything held back.
    items.enableControls();
    QCOMPARE(log.count(QStringLiteral("data")), 1);

    // With controls enabled again, a single setValue raises one data event of its own.
    QVERIFY(items.edit());
    items.setValue(items.title, QStringLiteral("again"));
    QCOMPARE(log.count(QStringLiteral("data")), 2);
}

namespace {

// Titles whose stored bytes hold others' bytes across their characters: "中文" is D6D0
// CEC4, and D0CE is "形".
void titledItems(TempDatabase &temp)
{
    // All four rows share layer 1 with sort ids 0 to 3, so they read in key order 101 to 104 and
    // row 3 is ABC.
    addItem(temp, 101, QStringLiteral("中文"), 1, 0);
    addItem(temp, 102, QStringLiteral("形状"), 1, 1);
    // The blanks around this title are not matched: searches see the title without them, as the
    // trimmed-title cases show.
    addItem(temp, 103, QStringLiteral("  留空  "), 1, 2);
    addItem(temp, 104, QStringLiteral("ABC"), 1, 3);
}

QList<qint64> keysContaining(const ClientDataSet &items, const QString &text)
{
    QList<qint64> keys;
    // rowsContaining gives bookmarks. Each is turned into the row's key, and the keys are sorted
    // so the search's own order does not matter.
    for (const Bookmark b : items.rowsContaining(items.title, text))
        keys << store::toInt(items.valueOf(b, items.kindCode));
    std::sort(keys.begin(), keys.end());
    return keys;
}

}

void TestCachedDataSet::rowsContainingMatchesWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("keys");
    // Matches are whole characters and case-sensitive. Empty text, or a character the database
    // cannot hold, matches nothing.
    QTest::newRow("a character") << QStringLiteral("中") << QList<qint64>{101};
    QTest::newRow("bytes across two characters") << QStringLiteral("形") << QList<qint64>{102};
    QTest::newRow("trimmed title") << QStringLiteral("留空") << QList<qint64>{103};
    QTest::newRow("blank the trimmed title lacks") << QStringLiteral("留空 ") << QList<qint64>{};
    QTest::newRow("case counts") << QStringLiteral("bc") << QList<qint64>{};
    QTest::newRow("ASCII") << QStringLiteral("BC") << QList<qint64>{104};
    QTest::newRow("a character the database cannot hold") << QStringLiteral("€") << QList<qint64>{};
    QTest::newRow("nothing") << QString() << QList<qint64>{};
}

void TestCachedDataSet::rowsContainingMatchesWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QList<qint64>, keys);
    TempDatabase temp;
    titledItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    // Compares the sorted keys of the matching rows with the expected list for each case.
    QCOMPARE(keysContaining(items, text), keys);
}

// A row changed since it was read is searched as it stands, not as read.
void TestCachedDataSet::rowsContainingFollowsChangedRows()
{
    TempDatabase temp;
    titledItems(temp);
    ClientDataSet items(temp.db());
    openAll(items);
    // The stored value on row 3 (key 104) replaces ABC, so BC no longer matches and the new title
    // does.
    items.setStoredValue(items.bookmarkAt(3), items.title, QStringLiteral("改名"));
    items.moveTo(1);
    QVERIFY(items.edit());
    // The posted edit replaces 102's title, so the new title matches and the old character no
    // longer does.
    items.setValue(items.title, QStringLiteral("圆形"));
    items.post();
    QCOMPARE(keysContaining(items, QStringLiteral("BC")), QList<qint64>{});
    QCOMPARE(keysContaining(items, QStringLiteral("改名")), QList<qint64>{104});
    QCOMPARE(keysContaining(items, QStringLiteral("圆形")), QList<qint64>{102});
    QCOMPARE(keysContaining(items, QStringLiteral("状")), QList<qint64>{});
    // Unsaved changes of the row being edited are not searched.
    items.moveTo(0);
    QVERIFY(items.edit());
    // Not posted: the search still finds A by its cached title and not by the edit.
    items.setValue(items.title, QStringLiteral("新"));
    QCOMPARE(keysContaining(items, QStringLiteral("新")), QList<qint64>{});
    QCOMPARE(keysContaining(items, QStringLiteral("中")), QList<qint64>{101});
}

// A branch of rows forgotten at once: the others keep their order, and the current row
// stays, or gives way to the row after it as when rows are forgotten one by one.
void TestCachedDataSet::forgettingABranchOfRows()
{
    TempDatabase temp;
    // Keys 200 to 229 read in that order because each row's sort id equals its index.
    for (int i = 0; i < 30; ++i)
        addItem(temp, 200 + i, QStringLiteral("R%1").arg(i), 1, i);
    // A fresh data set for each current row, over the same database. One case is inside the
    // branch, one after it, and one on its last row.
    for (const int current : {12, 20, 14}) {
        ClientDataSet items(temp.db());
        openAll(items);
        items.moveTo(current);
        std::vector<Bookmark> branch;
        // The branch is rows 5 to 14, which is ten rows, so twenty remain and index 5 now holds
        // key 215.
        for (int row = 5; row <= 14; ++row)
            branch.push_back(items.bookmarkAt(row));
        items.forgetRows(branch);
        QCOMPARE(items.rowCount(), 20);
        QList<qint64> keys;
        for (int row = 0; row < items.rowCount(); ++row)
            keys << store::toInt(items.valueAt(row, items.kindCode));
        QCOMPARE(keys.first(), qint64(200));
        QCOMPARE(keys.at(5), qint64(215));
        QCOMPARE(keys.last(), qint64(229));
        // A current row inside the branch (12 or 14) gives way to the first row after it, key 215.
        // Row 20 is outside the branch and stays current, key 220.
        QCOMPARE(items.asInt(store::item::KindCode), qint64(current == 20 ? 220 : 215));
        for (const Bookmark b : branch)
            QVERIFY(!items.bookmarkValid(b));
    }
}

// Supplies main for this test class. The moc include that follows is needed because the Q_OBJECT
// class is declared in this source file.
HUIJIAN_TEST_MAIN(TestCachedDataSet)
#include "tst_cacheddataset.moc"
