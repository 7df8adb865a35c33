// The main window on a real database: tree loading on first show, the editors, the
// state rule, menus and toolbar, rights, F3 and the wheel.

#include "store/clientdataset.h"
#include "store/query.h"
#include "heldrows.h"
#include "storedvalues.h"
#include "windowfixture.h"
#include "testmain.h"
#include "tree/nodeicons.h"
#include "ui/documenttreemodel.h"
#include "ui/documenttreeview.h"
#include "ui/errorbox.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QInputMethodEvent>
#include <QWheelEvent>

using State = store::CachedDataSet::State;

namespace {

// A database with a few items (A with children A1, A2; B) or none, and the main
// window over it.
struct MainFixture : WindowFixture
{
    // With withItems false, no rows are inserted, for the empty-tree tests. userId sets the
    // signed-in user, whose name is always Tester.
    explicit MainFixture(bool withItems = true, const QString &userId = QStringLiteral("admin"))
    {
        if (withItems) {
            // Only the row with KindCode 1 (A, as firstShowLoadsTheTree confirms) gets a remark.
            // The others, such as A2, show an empty memo.
            insertItems(temp, {"1|0|1|0|A", "2|0|1|1|B", "3|1|2|0|A1", "4|1|2|1|A2"});
            temp.exec(QStringLiteral("update Document set Memo='甲的备注' where KindCode=1"));
        }
        // The user is set here but read only when the window is first shown, so a test may still
        // replace it before show(), as userWithoutGrantsIsToldWhy does.
        user.userId = userId;
        user.userName = QStringLiteral("Tester");
    }

    // Looks up the window's widgets by their object names. These names are also what
    // f3PressesSearch puts in its focus column.
    QTreeView *treeView() const { return child<QTreeView>("TreeView"); }
    QLineEdit *title() const { return child<QLineEdit>("DBEdit1"); }
    QPlainTextEdit *memo() const { return child<QPlainTextEdit>("DBMemo1"); }

    // Depth-first, parent before children, from the workspace tree's root. Each child is checked
    // before its subtree, so with duplicate titles the first one in tree order wins. Returns
    // nullptr when no node matches.
    tree::Node *nodeTitled(const QString &text, tree::Node *parent = nullptr) const
    {
        if (!parent)
            parent = window->workspace().tree().root();
        for (auto &child : parent->children) {
            if (child->text == text)
                return child;
            if (tree::Node *found = nodeTitled(text, child))
                return found;
        }
        return nullptr;
    }

    // Reads the Title column straight from the database rather than from the window's data set, so
    // a test sees what was actually written.
    QString storedTitle(int key) { return storedColumn(temp.db(), key, QStringLiteral("Title")); }
};

// Chinese arrives through the input method, committed text at a time.
void typeCommitted(QWidget *editor, const QString &text)
{
    // Sends one QInputMethodEvent per QChar, so a limit on the box is checked character by
    // character. For example, 41 × 中 typed into an 80-byte title stops after 40, and the 41st is
    // refused rather than cutting the whole commit.
    for (const QChar c : text) {
        QInputMethodEvent event;
        event.setCommitString(QString(c));
        QApplication::sendEvent(editor, &event);
    }
}

// Separators become an em dash, so a menu's layout compares as one flat list that also fixes where
// each separator sits.
QStringList entryTexts(const QList<QAction *> &entries)
{
    QStringList texts;
    for (QAction *entry : entries)
        texts << (entry->isSeparator() ? QStringLiteral("—") : entry->text());
    return texts;
}

}

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads its columns with QFETCH.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstShowLoadsTheTree();
    void emptyTreeStillSetsViewerRefresh();
    void userWithoutGrantsIsToldWhy_data();
    void userWithoutGrantsIsToldWhy();
    void stateRule_data();
    void stateRule();
    void typingIntoRemarkStartsEditing();
    void typingWithoutAnyItemDoesNothing();
    void titleHoldsAtMost80Bytes();
    void pastedTitleIsOneLine();
    void pasteKeepsWhatFits_data();
    void pasteKeepsWhatFits();
    void remarkKeepsWindowsLineBreaks_data();
    void remarkKeepsWindowsLineBreaks();
    void leavingAChangedItemSavesIt();
    void closingAsksAboutAnUnsavedEdit_data();
    void closingAsksAboutAnUnsavedEdit();
    void leavingAnItemThatCannotBeSavedStaysOnIt();
    void nodePictures();
    void menusToolbarAndPopup();
    void hiddenActionHiddenEverywhere();
    void rights_data();
    void rights();
    void f3PressesSearch_data();
    void f3PressesSearch();
    void wheelScrollsTheViewer();
    void searchWalksTheTitles();
    void statusBarSaysAndKeeps();
};

// The tree is built only on first show. The first top-level node, A, is selected, and the item
// data set and both editors follow it.
void TestMainWindow::firstShowLoadsTheTree()
{
    MainFixture f;
    f.show();
    tree::Node *a = f.nodeTitled(QStringLiteral("A"));
    QVERIFY(a);
    QCOMPARE(a->childCount(), 2);
    QCOMPARE(a->child(0)->text, QStringLiteral("A1"));
    QCOMPARE(f.window->workspace().selected(), a);
    QCOMPARE(f.items().asInt(store::item::KindCode), 1);
    QCOMPARE(f.title()->text(), QStringLiteral("A"));
    QCOMPARE(f.memo()->toPlainText(), QStringLiteral("甲的备注"));
    // Focus starts in the tree, not in an editor, so typing after startup goes nowhere until the
    // user picks a box.
    QCOMPARE(QApplication::focusWidget(), f.treeView());
    QVERIFY(f.window->workspace().viewerRefresh());
    QVERIFY(!f.window->workspace().pendingFile());
    // The index holds all four inserted rows, including A1 and A2 under the still collapsed A.
    QCOMPARE(f.window->workspace().index().size(), 4);
    // Browse state right after loading: adding is offered, saving is not.
    QCOMPARE(f.items().state(), State::Browse);
    QVERIFY(f.actions().ActAdd->isEnabled());
    QVERIFY(!f.actions().ActPost->isEnabled());

    // Selecting a node moves the item data set and the editors with it.
    f.window->workspace().select(f.nodeTitled(QStringLiteral("A2")));
    // Selecting A2 repositions the data set on KindCode 4. Its memo is empty because only KindCode
    // 1 was given a remark.
    QCOMPARE(f.items().asInt(store::item::KindCode), 4);
    QCOMPARE(f.title()->text(), QStringLiteral("A2"));
    QCOMPARE(f.memo()->toPlainText(), QString());
}

void TestMainWindow::emptyTreeStillSetsViewerRefresh()
{
    // No rows at all: nothing gets selected and the editors stay blank, yet viewerRefresh is still
    // set after show.
    MainFixture f(false);
    f.show();
    QVERIFY(f.window->workspace().tree().isEmpty());
    QVERIFY(!f.window->workspace().selected());
    QVERIFY(f.window->workspace().viewerRefresh());
    QCOMPARE(f.title()->text(), QString());
}

// A user who may see nothing finds a word in the empty tree saying why; the
// administrator's empty tree is simply empty.
void TestMainWindow::userWithoutGrantsIsToldWhy_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("said");
    // Only a non-admin user with no grant gets this sentence. A granted user sees rows, and an
    // admin over an empty table gets an empty tree with no text.
    QTest::newRow("a new user") << "bob" << false << "没有可以查看的项目，请联系管理员分配权限";
    QTest::newRow("a user with grants") << "bob" << true << "";
    QTest::newRow("the administrator, nothing stored") << "admin" << false << "";
}

void TestMainWindow::userWithoutGrantsIsToldWhy()
{
    QFETCH(QString, user);
    QFETCH(bool, granted);
    QFETCH(QString, said);
    // The bob rows build the fixture with items so that the grant alone decides what bob sees. The
    // admin row builds it without items, giving a truly empty table.
    MainFixture f(user != QLatin1String("admin"));
    if (user != QLatin1String("admin")) {
        // Registers bob and, for the granted row, adds one Roles row for him. Both happen before
        // show(), since grants are only read when the tree loads.
        f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
        if (granted)
            f.temp.exec(QStringLiteral("insert into Roles values ('bob', 1, 1)"));
        // Replaces the whole user record, not just the id, before the first show.
        f.user = {QStringLiteral("bob"), QStringLiteral("Bob"), true};
    }
    f.show();
    auto *tree = f.child<DocumentTreeView>("TreeView");
    const bool empty = f.window->workspace().tree().isEmpty();
    QCOMPARE(empty, !granted);
    // emptyText is only compared for an empty tree. For a filled tree the said column is empty, so
    // comparing against QString() keeps the row uniform.
    QCOMPARE(empty ? tree->emptyText() : QString(), said);
    // Painted in the tree where a row would be.
    const QImage shown = tree->viewport()->grab().toImage();
    // The bottom-right pixel is taken as the background. Then the top 40 pixel rows are scanned
    // for any other colour, which catches either drawn rows or the painted empty text.
    const QRgb background = shown.pixel(shown.width() - 1, shown.height() - 1);
    bool drawn = false;
    for (int y = 0; y < 40 && !drawn; ++y) {
        for (int x = 0; x < shown.width() && !drawn; ++x)
            drawn = shown.pixel(x, y) != background;
    }
    // Worked rows: bob granted draws rows, so true. Bob without a grant draws the message, so
    // true. Admin with nothing stored draws nothing and says nothing, so false.
    QCOMPARE(drawn, !said.isEmpty() || granted);
}

void TestMainWindow::stateRule_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("browsing");
    // The state is carried as int because the data column is typed int. stateRule casts it back to
    // State.
    QTest::newRow("browse") << int(State::Browse) << true;
    QTest::newRow("edit") << int(State::Edit) << false;
    QTest::newRow("insert") << int(State::Insert) << false;
}

void TestMainWindow::stateRule()
{
    QFETCH(int, state);
    QFETCH(bool, browsing);
    MainFixture f;
    f.show();
    // Edit must be entered through edit(), whose success is checked. Insert uses append(). The
    // browse row changes nothing.
    if (State(state) == State::Edit)
        QVERIFY(f.items().edit());
    else if (State(state) == State::Insert)
        f.items().append();
    // Confirms the data set really reached the intended state before any action is inspected.
    QCOMPARE(int(f.items().state()), state);

    MainActions &a = f.actions();
    // Add, add-child, delete and edit are enabled only while browsing. Post and cancel are enabled
    // only in Edit or Insert.
    for (QAction *action : {a.ActAdd, a.ActAdd2, a.ActDel, a.ActEdit})
        QVERIFY2(action->isEnabled() == browsing, qPrintable(action->objectName()));
    for (QAction *action : {a.ActPost, a.ActCancel})
        QVERIFY2(action->isEnabled() == !browsing, qPrintable(action->objectName()));
    // Nothing else follows the state.
    for (QAction *action : {a.ActUpInsert, a.ActDownInsert, a.ActUp, a.ActDown, a.ActExportFile,
                            a.ActImportDirectory, a.ActClose, a.ActRole})
        QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));

    // Cancelling from any of the three states returns to browsing, which must flip add back on and
    // post off.
    f.items().cancel();
    QVERIFY(a.ActAdd->isEnabled());
    QVERIFY(!a.ActPost->isEnabled());
}

void TestMainWindow::typingIntoRemarkStartsEditing()
{
    MainFixture f;
    f.show();
    // One keystroke into the remark in browse state starts editing by itself and carries the typed
    // text into the Memo field.
    f.memo()->setFocus();
    QTest::keyClicks(f.memo(), QStringLiteral("x"));
    QCOMPARE(f.items().state(), State::Edit);
    QVERIFY(f.actions().ActPost->isEnabled());
    QVERIFY(f.actions().ActCancel->isEnabled());
    QVERIFY(!f.actions().ActEdit->isEnabled());
    QVERIFY(f.items().asText(store::item::Memo).contains(QLatin1Char('x')));
    // Insert-above and move-down stay enabled while editing, unlike add, which follows the state.
    QVERIFY(f.actions().ActUpInsert->isEnabled());
    QVERIFY(f.actions().ActDown->isEnabled());
}

void TestMainWindow::typingWithoutAnyItemDoesNothing()
{
    MainFixture f(false);
    f.show();
    // With no item to edit, keystrokes into either box are refused. The editors stay empty and the
    // data set stays in Browse.
    QTest::keyClicks(f.title(), QStringLiteral("abc"));
    QTest::keyClicks(f.memo(), QStringLiteral("def"));
    QCOMPARE(f.items().state(), State::Browse);
    QVERIFY(f.items().isEmpty());
    QCOMPARE(f.title()->text(), QString());
    QCOMPARE(f.memo()->toPlainText(), QString());
    QVERIFY(!f.actions().ActPost->isEnabled());
}

void TestMainWindow::titleHoldsAtMost80Bytes()
{
    MainFixture f;
    f.show();
    f.title()->clear();
    // One hundred Latin letters at one byte each stop at the 80-byte limit, giving 80 characters.
    QTest::keyClicks(f.title(), QString(100, QLatin1Char('a')));
    QCOMPARE(f.title()->text().size(), 80);

    // Selecting everything first lets the Chinese text replace the 80 letters instead of being
    // refused by a full box.
    f.title()->selectAll();
    typeCommitted(f.title(), QString(41, QChar(0x4E2D)));
    // 中 counts two bytes, so 40 of them fill the 80 bytes. The 41st is dropped, and both the box
    // and the Title field hold 40.
    QCOMPARE(f.title()->text(), QString(40, QChar(0x4E2D)));
    QCOMPARE(f.items().asText(store::item::Title), QString(40, QChar(0x4E2D)));

    // A character the database cannot hold is not taken.
    typeCommitted(f.title(), QStringLiteral("€"));
    // The box is already full at this point, and the text stays exactly the 40 characters.
    QCOMPARE(f.title()->text(), QString(40, QChar(0x4E2D)));
}

// A title pasted from several lines is one line: its breaks and tabs become blanks.
void TestMainWindow::pastedTitleIsOneLine()
{
    MainFixture f;
    f.show();
    f.window->workspace().select(f.nodeTitled(QStringLiteral("B")));
    // The clipboard text holds a CR LF pair and a tab. The expected title shows each of them
    // turned into a single blank, with CR LF becoming one space rather than two.
    QGuiApplication::clipboard()->setText(QStringLiteral("第一行文字\r\n第二行\t完"));
    f.title()->setFocus();
    f.title()->selectAll();
    QTest::keyClick(f.title(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.title()->text(), QStringLiteral("第一行文字 第二行 完"));
    // Saving the one-line title raises no message. The node is renamed and row 2, which is B,
    // holds the new title.
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(f.nodeTitled(QStringLiteral("第一行文字 第二行 完")));
    QCOMPARE(f.storedTitle(2), QStringLiteral("第一行文字 第二行 完"));
}

// A paste of more than a box holds keeps what fits, at the caret, and says the rest was
// cut; a character typed into a full box is refused as before.
void TestMainWindow::pasteKeepsWhatFits_data()
{
    QTest::addColumn<bool>("remark");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    // Each 中 is two bytes, so 600 of them make 1200 bytes, more than either box holds.
    const QString many(600, QChar(0x4E2D)); // 中 × 600: 1200 bytes
    // Two bytes of "ab" are already there, so only 78 of the 100 one-byte letters fit within 80
    // bytes.
    QTest::newRow("title, Latin") << false << "ab" << QString(100, QLatin1Char('x'))
                                  << "ab" + QString(78, QLatin1Char('x'));
    // An empty title takes 40 of the 600, since 40 × 2 bytes is 80.
    QTest::newRow("title, Chinese") << false << "" << many << QString(40, QChar(0x4E2D));
    // After 一 and a line break, the remark keeps 498 pasted characters, which is 996 bytes of 中.
    // The paste lands after the existing text.
    QTest::newRow("remark, Chinese") << true << "一\n" << many << "一\n" + QString(498, QChar(0x4E2D));
}

void TestMainWindow::pasteKeepsWhatFits()
{
    QFETCH(bool, remark);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    MainFixture f;
    f.show();
    f.window->workspace().select(f.nodeTitled(QStringLiteral("B")));
    // The ternary needs one common type, so the memo is cast to QWidget to sit beside the
    // QLineEdit.
    QWidget *box = remark ? static_cast<QWidget *>(f.memo()) : f.title();
    box->setFocus();
    // Text is set directly and the caret is put at the end, so the paste is inserted after the
    // existing text. Calling end(false) moves the caret without selecting.
    if (remark) {
        f.memo()->setPlainText(before);
        f.memo()->moveCursor(QTextCursor::End);
    } else {
        f.title()->setText(before);
        f.title()->end(false);
    }
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(remark ? f.memo()->toPlainText() : f.title()->text(), after);
    // Status panel 1 must mention the cut. The panel text is printed if the check fails.
    QVERIFY2(f.window->statusPanelText(1).contains(QStringLiteral("已截去")), qPrintable(f.window->statusPanelText(1)));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    // The stored memo is trimmed and its CR LF pairs are turned into LF, so it compares to the
    // editor's text, which breaks lines with \n.
    QCOMPARE(remark ? store::trimmed(storedColumn(f.temp.db(), 2, QStringLiteral("Memo"))).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    : f.storedTitle(2),
             after);

    // Full: one more character is refused, the note says why and nothing was cut.
    f.window->setStatusPanelText(1, QString());
    if (remark)
        QTest::keyClicks(f.memo(), QStringLiteral("z"));
    else
        QTest::keyClicks(f.title(), QStringLiteral("z"));
    // A full box takes no further character. The note is not empty, but it is not the cut note,
    // since nothing was pasted.
    QCOMPARE(remark ? f.memo()->toPlainText() : f.title()->text(), after);
    QVERIFY(!f.window->statusPanelText(1).isEmpty());
    QVERIFY(!f.window->statusPanelText(1).contains(QStringLiteral("已截去")));
}

// Remarks are stored with Windows line breaks, which every workstation shows as breaks.
void TestMainWindow::remarkKeepsWindowsLineBreaks_data()
{
    // stored is the Memo placed in row 2 before the window opens. saved is the raw column expected
    // after typing X, Return and Y at the end.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("saved");
    QTest::newRow("written elsewhere with CR LF") << "one\r\ntwo" << "one\r\ntwoX\r\nY";
    // A remark written with bare LF is still written back with CR LF between every line.
    QTest::newRow("written with LF alone") << "one\ntwo" << "one\r\ntwoX\r\nY";
    // An empty stored value means a null Memo, so the saved text holds only the newly typed lines.
    QTest::newRow("new") << "" << "X\r\nY";
}

void TestMainWindow::remarkKeepsWindowsLineBreaks()
{
    QFETCH(QString, stored);
    QFETCH(QString, saved);
    MainFixture f;
    // The update runs on its own query and is committed before show(), so the first load already
    // reads the new remark.
    store::Query update(f.temp.db());
    update.setSql(QStringLiteral("update Document set Memo=:Memo where KindCode=2"));
    // An empty stored column binds a null Value rather than an empty string.
    update.bind(QStringLiteral("Memo"), stored.isEmpty() ? store::Value() : store::Value(stored));
    update.execute();
    f.temp.db().commitRetaining();
    f.show();
    f.window->workspace().select(f.nodeTitled(QStringLiteral("B")));
    if (!stored.isEmpty())
        QCOMPARE(f.memo()->document()->blockCount(), 2);
    f.memo()->setFocus();
    f.memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.memo(), QStringLiteral("X"));
    QTest::keyClick(f.memo(), Qt::Key_Return);
    QTest::keyClicks(f.memo(), QStringLiteral("Y"));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    store::Query query(f.temp.db());
    query.setSql(QStringLiteral("select Memo from Document where KindCode=2"));
    query.open();
    QVERIFY(query.next());
    // The column is compared raw, without trimming, so the exact line-break bytes are checked.
    QCOMPARE(query.asText(QStringLiteral("MEMO")), saved);
}

// Closing with an item changed and not saved asks "是否保存修改？": 是 saves it and
// closes, 否 drops it and closes, 取消 (or the box closed) keeps the window and the edit.
// A save that is refused keeps the window open too. Without changes nothing is asked.
void TestMainWindow::closingAsksAboutAnUnsavedEdit_data()
{
    // Rules for the columns: an empty typed string means nothing is changed, and a single blank
    // means the title is only cleared. An answer of -2 queues no reply and expects no question, -1
    // means the box was closed, and 0, 1 and 2 pick 是, 否 and 取消.
    QTest::addColumn<QString>("typed"); // empty: no change
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("nothing changed") << "" << -2 << true << "B";
    QTest::newRow("是") << "B2" << 0 << true << "B2";
    QTest::newRow("否") << "B2" << 1 << true << "B";
    QTest::newRow("取消") << "B2" << 2 << false << "B";
    QTest::newRow("box closed") << "B2" << -1 << false << "B";
    // Answering 是 over an emptied title asks for a save that is refused, so the window stays open
    // and B is still stored.
    QTest::newRow("是, but the title is emptied") << " " << 0 << false << "B";
}

void TestMainWindow::closingAsksAboutAnUnsavedEdit()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    MainFixture f;
    f.show();
    f.window->workspace().select(f.nodeTitled(QStringLiteral("B")));
    if (!typed.isEmpty()) {
        f.title()->selectAll();
        // Backspace over the selected title empties it. Only real text is then typed, so the blank
        // row leaves the title empty while in Edit.
        QTest::keyClick(f.title(), Qt::Key_Backspace);
        if (typed != QLatin1String(" "))
            QTest::keyClicks(f.title(), typed);
    }
    // Only rows that expect the question queue an answer to it.
    if (answer >= -1)
        f.prompts.answerChoice(answer);
    // QWidget::close() reports whether the close was accepted. That, the window's visibility and
    // the stored title must all agree with the row.
    const bool accepted = f.window->close();
    QCOMPARE(accepted, closed);
    QCOMPARE(f.window->isVisible(), !closed);
    QCOMPARE(f.storedTitle(2), stored);
    QStringList asked;
    // Only "choose" prompts are collected. Their text joins the question and the button labels
    // with |.
    for (const auto &shown : f.prompts.shown) {
        if (shown.kind == QLatin1String("choose"))
            asked << shown.text;
    }
    QCOMPARE(asked, answer >= -1 ? QStringList{QStringLiteral("是否保存修改？|是|否|取消")} : QStringList{});
    // A window kept open keeps the unsaved edit in Edit state, so the user can go on with it.
    if (!closed)
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
}

// Leaving a changed item saves it at once, as "保存" does: stored, the node renamed, the
// lock let go. Another workstation's later change of it is then never overwritten by an old
// copy waiting in the cache.
void TestMainWindow::leavingAChangedItemSavesIt()
{
    MainFixture f;
    f.show();
    f.title()->selectAll();
    // Replacing A's title through the input method puts the data set into Edit.
    typeCommitted(f.title(), QStringLiteral("改过"));
    QCOMPARE(f.items().state(), State::Edit);

    // Moving the view's current index is enough to leave A. The save happens with no prompt, the
    // data set returns to Browse on B, and A's new title is both stored and shown in its node.
    f.treeView()->setCurrentIndex(f.window->treeModel().indexOf(f.nodeTitled(QStringLiteral("B"))));
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.items().state(), State::Browse);
    QCOMPARE(f.title()->text(), QStringLiteral("B"));
    QCOMPARE(f.storedTitle(1), QStringLiteral("改过"));
    QVERIFY(f.nodeTitled(QStringLiteral("改过")));
    // No pending updates remain in the cache, so nothing of A is left to be written later.
    QVERIFY(!f.items().hasPendingUpdates());

    // Another workstation retitles it; a move and a save here leave its title alone.
    changeElsewhere(f.temp.path(), QStringLiteral("update Document set Title='别处' where KindCode=1"));
    // Moving, editing and saving here touch only B. A still reads 别处 afterwards, so no stale copy
    // of A was written back.
    f.run(f.actions().ActDown);
    f.run(f.actions().ActEdit);
    f.items().setValue(store::item::Memo, QStringLiteral("乙的备注"));
    f.run(f.actions().ActPost);
    QVERIFY(f.prompts.messages().isEmpty());
    QCOMPARE(f.storedTitle(1), QStringLiteral("别处"));
}

// A change that cannot be saved keeps the user on the item, with the error box.
void TestMainWindow::leavingAnItemThatCannotBeSavedStaysOnIt()
{
    MainFixture f;
    f.show();
    tree::Node *a = f.nodeTitled(QStringLiteral("A"));
    f.title()->selectAll();
    // Delete over the selected title empties it, which is enough to enter Edit.
    QTest::keyClick(f.title(), Qt::Key_Delete);
    QCOMPARE(f.items().state(), State::Edit);
    // The tree move runs inside reportErrors, so a failed save shows up as a message in prompts
    // instead of escaping the test.
    reportErrors(f.prompts, [&] {
        f.treeView()->setCurrentIndex(f.window->treeModel().indexOf(f.nodeTitled(QStringLiteral("B"))));
    });
    // Lets queued work finish before the selection is checked.
    QApplication::processEvents();
    // The empty title is refused with one message. Both the workspace and the view stay on A,
    // still in Edit with key 1, and the database still holds A.
    QCOMPARE(f.prompts.messages(), QStringList{"标题不能为空！"});
    QCOMPARE(f.window->workspace().selected(), a);
    QCOMPARE(f.window->treeModel().node(f.treeView()->currentIndex()), a);
    QCOMPARE(f.items().state(), State::Edit);
    QCOMPARE(f.items().asInt(store::item::KindCode), qint64(1));
    QCOMPARE(f.storedTitle(1), QStringLiteral("A"));
}

void TestMainWindow::nodePictures()
{
    MainFixture f;
    f.show();
    const auto &icons = DocumentTreeModel::nodeIcons();
    // Icons are compared by cacheKey, so a check passes only for the very icon taken from
    // nodeIcons, not for one that merely looks alike.
    auto pictureOf = [&f](const char *title) {
        const QModelIndex at = f.window->treeModel().indexOf(f.nodeTitled(QLatin1String(title)));
        return qvariant_cast<QIcon>(at.data(Qt::DecorationRole)).cacheKey();
    };
    // A is selected: a folder keeps the closed book while selected, expanded or not.
    QCOMPARE(pictureOf("A"), icons[tree::ClosedBook].cacheKey());
    f.treeView()->expand(f.window->treeModel().indexOf(f.nodeTitled(QStringLiteral("A"))));
    QCOMPARE(pictureOf("A"), icons[tree::ClosedBook].cacheKey());
    QCOMPARE(pictureOf("A1"), icons[tree::Page].cacheKey());

    // Once a child is selected, its expanded parent shows the open book. Collapsing the parent
    // brings back the closed book even though A1 is still selected.
    f.window->workspace().select(f.nodeTitled(QStringLiteral("A1")));
    QCOMPARE(pictureOf("A"), icons[tree::OpenBook].cacheKey());
    QCOMPARE(pictureOf("A1"), icons[tree::Page].cacheKey());
    f.treeView()->collapse(f.window->treeModel().indexOf(f.nodeTitled(QStringLiteral("A"))));
    QCOMPARE(pictureOf("A"), icons[tree::ClosedBook].cacheKey());
    // Every icon in the set must render at 16 × 16.
    for (const QIcon &icon : icons)
        QVERIFY(!icon.pixmap(16, 16).isNull());
}

void TestMainWindow::menusToolbarAndPopup()
{
    MainFixture f;
    f.show();
    QCOMPARE(f.window->windowTitle(), QStringLiteral("汇笺电子文档管理2.5"));

    const QList<QAction *> menus = f.window->menuBar()->actions();
    // The menu bar has exactly three menus. Each menu's entries are listed in order, with —
    // marking separators.
    QCOMPARE(entryTexts(menus), (QStringList{"文件(&F)", "系统维护(&Z)", "帮助(&Y)"}));
    QCOMPARE(entryTexts(menus[0]->menu()->actions()),
             (QStringList{"增加项目(&Z)", "增加子项目(&Y)", "—", "在上方插入项目 (&X)", "在下方插入项目 (&W)", "—",
                          "删除(&V)", "修改(&U)", "—", "保存(&T)", "取消(&S)", "—", "上移(&R)", "下移(&Q)", "—",
                          "扫描(&O)", "历史版本(&N)", "—", "退出(&P)"}));
    QCOMPARE(entryTexts(menus[1]->menu()->actions()),
             (QStringList{"用户管理(&Z)", "密码更改(&Y)", "数据备份(&X)", "数据恢复(&W)", "—", "回收站(&V)", "操作记录(&U)"}));
    QCOMPARE(entryTexts(menus[2]->menu()->actions()), (QStringList{"关于(&Z)", "演示(&Y)"}));

    QToolBar *toolBar = f.actions().toolBar();
    // The toolbar shows icons only, at 24 × 24. Its tooltips are listed with | for separators, and
    // some keep the trailing blank of their action text.
    QCOMPARE(toolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(toolBar->iconSize(), QSize(24, 24));
    QStringList tips;
    for (QAction *entry : toolBar->actions())
        tips << (entry->isSeparator() ? QStringLiteral("|") : entry->toolTip());
    QCOMPARE(tips, (QStringList{"增加项目", "增加子项目", "|", "在上方插入项目 ", "在下方插入项目 ", "|", "上移", "下移",
                                "|", "删除", "修改", "|", "保存", "取消", "|", "导出当前文档", "导出当前目录",
                                "导入目录", "|", "退出"}));

    // The popup menu lists its entries without any separators.
    QCOMPARE(entryTexts(f.actions().popupMenu()->actions()),
             (QStringList{"增加项目", "增加子项目", "在上方插入项目 ", "在下方插入项目 ", "删除", "上移", "下移",
                          "导入目录", "扫描", "历史版本", "导出当前文档", "导出当前目录", "权限", "回收站", "查看记录"}));

    // Every action's tooltip equals its text, and each icon must provide a real 24 × 24 size.
    for (QAction *action : f.actions().all()) {
        QCOMPARE(action->toolTip(), action->text());
        QVERIFY2(!action->icon().pixmap(24, 24).isNull(), qPrintable(action->objectName()));
        QVERIFY2(action->icon().availableSizes().contains(QSize(24, 24)), qPrintable(action->objectName()));
    }

    // A toolbar or menu entry runs its action.
    QSignalSpy closed(f.actions().ActClose, &QAction::triggered);
    // The last File entry is 退出. Triggering it must fire ActClose exactly once and hide the
    // window.
    menus[0]->menu()->actions().last()->trigger();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!f.window->isVisible());
}

void TestMainWindow::hiddenActionHiddenEverywhere()
{
    MainFixture f;
    f.show();
    // Indices 6 and 9 are the delete entries of the File menu and the toolbar. The text checks
    // just below confirm this, so a layout change fails there first.
    QAction *fileDelete = f.window->menuBar()->actions()[0]->menu()->actions()[6];
    QAction *toolDelete = f.actions().toolBar()->actions()[9];
    QCOMPARE(fileDelete->text(), QStringLiteral("删除(&V)"));
    QCOMPARE(toolDelete->toolTip(), QStringLiteral("删除"));
    // The menu and toolbar entries are separate QAction objects, and both follow ActDel's
    // visibility and enabled state.
    f.actions().ActDel->setVisible(false);
    QVERIFY(!fileDelete->isVisible());
    QVERIFY(!toolDelete->isVisible());
    f.actions().ActDel->setVisible(true);
    f.actions().ActDel->setEnabled(false);
    QVERIFY(fileDelete->isVisible());
    QVERIFY(!fileDelete->isEnabled());
    QVERIFY(!toolDelete->isEnabled());
}

void TestMainWindow::rights_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("exportFiles");

    // Rights are named by text. Each granted name becomes one SaleGroup row whose GroupID is that
    // name, for the row's user.
    const QString add = QStringLiteral("增加文档");
    const QString del = QStringLiteral("删除文档");
    const QString exp = QStringLiteral("导出文档");
    QTest::newRow("admin with every right") << "admin" << QStringList{add, del, exp} << true << true << true;
    // Even the admin loses add when the add right is missing, so admin status does not stand in
    // for these three rights.
    QTest::newRow("admin without the add right") << "admin" << QStringList{del, exp} << false << true << true;
    QTest::newRow("user without rights") << "bob" << QStringList{} << false << false << false;
    // The right name padded with blanks still grants add.
    QTest::newRow("user with the add right, padded") << "bob" << QStringList{QStringLiteral(" 增加文档 ")} << true
                                                     << false << false;
    QTest::newRow("user with delete and export") << "bob" << QStringList{del, exp} << false << true << true;
    // Names that match no right grant nothing, "admin" included.
    QTest::newRow("unknown right names count for nothing") << "bob" << QStringList{"增加", "admin"} << false << false
                                                           << false;
}

void TestMainWindow::rights()
{
    QFETCH(QString, userId);
    QFETCH(QStringList, rights);
    QFETCH(bool, add);
    QFETCH(bool, remove);
    QFETCH(bool, exportFiles);

    MainFixture f(true, userId);
    // Clears every SaleGroup row first, so only this row's rights are present.
    f.temp.exec(QStringLiteral("delete from SaleGroup"));
    f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
    for (const QString &right : rights) {
        store::Query insert(f.temp.db());
        insert.setSql(QStringLiteral("insert into SaleGroup (GroupID, UserID) values(:GroupID, :UserID)"));
        insert.bind(QStringLiteral("GroupID"), right);
        insert.bind(QStringLiteral("UserID"), userId);
        insert.execute();
    }
    f.temp.db().commitRetaining();
    f.show();

    MainActions &a = f.actions();
    const bool admin = userId == QLatin1String("admin");
    // The add right alone governs whether every editing action is visible, post and cancel
    // included, as well as two tool buttons.
    for (QAction *action : {a.ActAdd, a.ActAdd2, a.ActUpInsert, a.ActDownInsert, a.ActImportDirectory, a.ActScan,
                            a.ActEdit, a.ActUp, a.ActDown, a.ActPost, a.ActCancel})
        QVERIFY2(action->isVisible() == add, qPrintable(action->objectName()));
    QCOMPARE(f.child<QToolButton>("SpeedButton1")->isVisible(), add);
    QCOMPARE(f.child<QToolButton>("btnScan")->isVisible(), add);
    QCOMPARE(a.ActDel->isVisible(), remove);
    // Deleting does not hang on the add right.
    QCOMPARE(a.ActDel->isEnabled(), remove);
    QCOMPARE(a.ActExportFile->isVisible(), exportFiles);
    QCOMPARE(a.ActExportDirectory->isVisible(), exportFiles);
    // Users, backup, recovery and records are enabled only for admin, and roles and item records
    // are shown only to admin. User management stays visible and password change stays enabled for
    // everyone.
    QCOMPARE(a.ActUser->isEnabled(), admin);
    QCOMPARE(a.ActBackUp->isEnabled(), admin);
    QCOMPARE(a.ActRecovery->isEnabled(), admin);
    QVERIFY(a.ActUser->isVisible());
    QCOMPARE(a.ActRole->isVisible(), admin);
    QCOMPARE(a.ActRecord->isEnabled(), admin);
    QCOMPARE(a.ActItemRecord->isVisible(), admin);
    QVERIFY(a.ActUpdatePWD->isEnabled());

    // The toolbar shows no separator at an end nor two side by side.
    QStringList shown;
    // Builds the visible toolbar as names and | marks. For bob without rights, most entries are
    // hidden, and no leading, trailing or doubled separator may remain.
    for (QAction *entry : a.toolBar()->actions()) {
        if (entry->isVisible())
            shown << (entry->isSeparator() ? QStringLiteral("|") : entry->objectName());
    }
    const QString bar = shown.join(QLatin1Char(' '));
    QVERIFY2(!bar.startsWith(QLatin1Char('|')) && !bar.endsWith(QLatin1Char('|')) && !bar.contains(QLatin1String("| |")),
             qPrintable(bar));
}

// A character of the title the database cannot hold is not taken, and the status bar
// says why; status tips never push the user's name out of the status bar.
void TestMainWindow::statusBarSaysAndKeeps()
{
    MainFixture f;
    f.show();
    // Panel 0 is set by hand so the later check can see whether the status tip replaced it.
    f.window->setStatusPanelText(0, QStringLiteral("   用户姓名：Tester"));
    f.title()->clear();
    // 〇 is not taken, so 二〇二四 leaves 二二四, and panel 1 names the refused character in quotation
    // marks.
    typeCommitted(f.title(), QStringLiteral("二〇二四"));
    QCOMPARE(f.title()->text(), QStringLiteral("二二四"));
    QVERIFY2(f.window->statusPanelText(1).contains(QStringLiteral("“〇”")), qPrintable(f.window->statusPanelText(1)));

    // The name label is the first QLabel under the status bar. value(0) yields null if there is
    // none, which the check then catches.
    auto *name = f.window->statusBar()->findChildren<QLabel *>().value(0);
    QVERIFY(name && name->isVisible());
    // A status tip sent to the toolbar must neither hide the name label nor show a temporary
    // message.
    QStatusTipEvent tip(QStringLiteral("增加项目"));
    QApplication::sendEvent(f.actions().toolBar(), &tip);
    QVERIFY(name->isVisible());
    QCOMPARE(f.window->statusPanelText(0), QStringLiteral("   用户姓名：Tester"));
    QVERIFY(f.window->statusBar()->currentMessage().isEmpty());
}

void TestMainWindow::f3PressesSearch_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("presses");
    // F3 clicks the search button once from the tree, from the remark and from the search box,
    // with or without Shift or Ctrl. F4 never clicks it.
    QTest::newRow("F3 in the tree") << int(Qt::Key_F3) << int(Qt::NoModifier) << "TreeView" << 1;
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << "TreeView" << 1;
    QTest::newRow("Ctrl+F3 in the remark box") << int(Qt::Key_F3) << int(Qt::ControlModifier) << "DBMemo1" << 1;
    QTest::newRow("F3 in the search box") << int(Qt::Key_F3) << int(Qt::NoModifier) << "Edit1" << 1;
    QTest::newRow("F4 does nothing") << int(Qt::Key_F4) << int(Qt::NoModifier) << "TreeView" << 0;
}

void TestMainWindow::f3PressesSearch()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(int, presses);
    MainFixture f;
    f.show();
    // Counts the clicked signals of the search button, whatever route the key takes to it.
    QSignalSpy searched(f.child<QToolButton>("SpeedButton3"), &QToolButton::clicked);
    auto *target = f.window->findChild<QWidget *>(focus);
    target->setFocus();
    // Confirms the target really holds focus before the key is sent.
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(searched.count(), presses);
}

// Typing a text and pressing "查询", then F3, walks through the titles holding it in
// tree order and starts over; the mode's hint follows the radio group.
void TestMainWindow::searchWalksTheTitles()
{
    MainFixture f;
    // Rows 2 and 4, which are B and A2, both get titles holding 合同.
    f.temp.exec(QStringLiteral("update Document set Title='合同甲' where KindCode in (2, 4)"));
    f.show();
    auto *label = f.child<QLabel>("Label3");
    // The label's starting hint differs from the hint shown after either radio button is clicked.
    QCOMPARE(label->text(), QStringLiteral("标题        (继续查找 F3)"));
    typeCommitted(f.child<QLineEdit>("Edit1"), QStringLiteral("合同"));
    // The first match in tree order is A2, key 4, under the still collapsed A, and it comes before
    // B. Focus then moves to the tree.
    QTest::mouseClick(f.child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(f.window->workspace().currentKey(), 4);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.treeView()));
    QList<qint64> keys;
    QStringList said;
    // Three F3 presses give B (2), then no further match so B stays (2), then A2 again (4). The
    // status text of each press is kept.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(f.treeView(), Qt::Key_F3);
        keys << f.window->workspace().currentKey();
        said << f.window->statusPanelText(1);
    }
    // The click found A2, under the collapsed A; then B, then nothing (B stays, and the
    // status bar says so), then A2 again.
    QCOMPARE(keys, (QList<qint64>{2, 2, 4}));
    // said[1] is the second press, the one that found nothing.
    QCOMPARE(said[1], QStringLiteral("未找到“合同”"));
    // Not finding anything opens no prompt.
    QVERIFY(f.prompts.shown.isEmpty());

    f.child<QRadioButton>("RadioContent")->click();
    QCOMPARE(label->text(), QStringLiteral("内容        (F3 继续查询)"));
    f.child<QRadioButton>("RadioTitle")->click();
    QCOMPARE(label->text(), QStringLiteral("标题        (F3 继续查询)"));
}

void TestMainWindow::wheelScrollsTheViewer()
{
    MainFixture f;
    f.show();
    auto *box = f.child<QScrollArea>("ScrollBox1");
    // A 5000-pixel-tall content widget forces a vertical scroll range. processEvents lets the
    // layout set that range.
    box->widget()->setMinimumHeight(5000);
    QApplication::processEvents();
    QScrollBar *bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);

    QWidget *viewport = f.treeView()->viewport();
    f.treeView()->setFocus();
    // Wheel events go to the tree's viewport while the tree has focus. A delta of 120 is one
    // standard notch, and timestamps increase by one millisecond per turn.
    auto turn = [viewport](int delta, ulong time) {
        const QPointF at(10, 10);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setTimestamp(time);
        QApplication::sendEvent(viewport, &wheel);
    };
    // Each notch down moves the viewer's scroll bar, not the tree, by one singleStep. The notch up
    // moves it back by one.
    turn(-120, 1000);
    QCOMPARE(bar->value(), bar->singleStep());
    turn(-120, 1001);
    QCOMPARE(bar->value(), 2 * bar->singleStep());
    turn(120, 1002);
    QCOMPARE(bar->value(), bar->singleStep());
}

HUIJIAN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
