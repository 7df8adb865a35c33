// The main window at the keyboard and between starts: the shortcuts of the actions (and
// nothing where an action is not available), F2 and Enter to rename, Ctrl+Up to move,
// the Delete key, double-click, whole titles in tooltips, drag feedback, the window
// remembered per user and database, and a small window still usable.

#include "modalanswer.h"
#include "storedvalues.h"
#include "testmain.h"
#include "ui/documenttreemodel.h"
#include "ui/documenttreeview.h"
#include "ui/mainactions.h"
#include "windowfixture.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolTip>

namespace {

// Types text as a keyboard (or an input method) does, whatever its characters.
void typeText(QWidget *widget, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

// Three items at the top; the first a folder with two children.
const QStringList Items = {QStringLiteral("1|0|1|0|合同"), QStringLiteral("2|1|2|0|采购合同"),
                           QStringLiteral("3|1|2|1|销售合同"), QStringLiteral("4|0|1|1|发票"),
                           QStringLiteral("5|0|1|2|报告")};

struct Fixture : WindowFixture
{
    explicit Fixture(const QString &userId = QStringLiteral("admin"), const QStringList &rights = {})
    {
        insertItems(temp, Items);
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
        if (userId != QLatin1String("admin")) {
            user = {userId, userId, false};
            temp.exec(QStringLiteral("insert into MSysUsers values ('%1', '013', '%1', null)").arg(userId));
            for (const QString &right : rights)
                temp.exec(QStringLiteral("insert into SaleGroup (GroupID, UserID) values ('%1', '%2')").arg(right, userId));
            for (int key = 1; key <= 5; ++key)
                temp.exec(QStringLiteral("insert into Roles (KindCode, UserID, DocRole) values (%1, '%2', 1)").arg(key).arg(userId));
        }
    }
    DocumentTreeView *tree() const { return child<DocumentTreeView>("TreeView"); }
    QLineEdit *title() const { return child<QLineEdit>("DBEdit1"); }
    QString stored(qint64 key) { return storedColumn(temp.db(), key, QStringLiteral("Title")).trimmed(); }
    void activate()
    {
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
};

QWidget *focusTarget(Fixture &f, const QString &where)
{
    if (where == QLatin1String("search"))
        return f.child<QLineEdit>("Edit1");
    if (where == QLatin1String("title"))
        return f.title();
    return f.tree();
}

}

class TestKeyboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortcuts_data();
    void shortcuts();
    void keyWhileAModalWindowIsOpen();
    void menusFromTheKeyboard_data();
    void menusFromTheKeyboard();
    void renameMoveAndDeleteFromTheKeyboard();
    void doubleClickRenames();
    void memoTabMovesOn();
    void rememberedAcrossStarts();
    void tooltipShowsACutTitle();
    void dragShowsWhereItLands();
    void usableWhenSmall();
    void deepRowsShowTheirTitles();
};

void TestKeyboard::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("rights"); // empty: the administrator
    QTest::addColumn<QString>("expected");    // the action triggered, or "" for none
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const QStringList admin;
    QTest::newRow("F2 edits") << int(Qt::Key_F2) << none << "tree" << admin << "ActEdit";
    QTest::newRow("Insert adds") << int(Qt::Key_Insert) << none << "tree" << admin << "ActAdd";
    QTest::newRow("Ctrl+Insert adds a child") << int(Qt::Key_Insert) << ctrl << "tree" << admin << "ActAdd2";
    QTest::newRow("Ctrl+Up moves up") << int(Qt::Key_Up) << ctrl << "tree" << admin << "ActUp";
    QTest::newRow("Ctrl+Down moves down") << int(Qt::Key_Down) << ctrl << "tree" << admin << "ActDown";
    QTest::newRow("Delete in the tree deletes") << int(Qt::Key_Delete) << none << "tree" << admin << "ActDel";
    QTest::newRow("Delete in the search box") << int(Qt::Key_Delete) << none << "search" << admin << "";
    QTest::newRow("Delete without the delete right")
        << int(Qt::Key_Delete) << none << "tree" << QStringList{QStringLiteral("增加文档")} << "";
    QTest::newRow("F2 without the add right") << int(Qt::Key_F2) << none << "tree" << QStringList{} << "";
    QTest::newRow("Ctrl+S while not editing") << int(Qt::Key_S) << ctrl << "tree" << admin << "";
    QTest::newRow("Esc while not editing") << int(Qt::Key_Escape) << none << "tree" << admin << "";
}

void TestKeyboard::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(QStringList, rights);
    QFETCH(QString, expected);
    const bool admin = QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("without")) == false;
    Fixture f(admin ? QStringLiteral("admin") : QStringLiteral("bob"), rights);
    f.show();
    f.activate();
    f.select(4);
    QWidget *target = focusTarget(f, focus);
    target->setFocus();
    std::vector<std::pair<QAction *, std::unique_ptr<QSignalSpy>>> spies;
    for (QAction *action : f.actions().all())
        spies.emplace_back(action, std::make_unique<QSignalSpy>(action, &QAction::triggered));
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QStringList triggered;
    for (const auto &[action, spy] : spies) {
        if (!spy->isEmpty())
            triggered << action->objectName();
    }
    QCOMPARE(triggered, expected.isEmpty() ? QStringList{} : QStringList{expected});
    QVERIFY2(f.prompts.messages().isEmpty(), qPrintable(f.prompts.messages().join(QLatin1Char('\n'))));
}

// A key meant for the main window does nothing while the user window is open over it.
void TestKeyboard::keyWhileAModalWindowIsOpen()
{
    Fixture f;
    f.show();
    f.activate();
    f.select(4);
    QSignalSpy edits(f.actions().ActEdit, &QAction::triggered);
    bool seen = false;
    whenModal([&](QWidget *modal) {
        seen = true;
        QTest::keyClick(modal, Qt::Key_F2);
        QTest::keyClick(f.tree(), Qt::Key_Delete);
        modal->close();
    });
    f.run(f.actions().ActUser);
    QVERIFY(seen);
    QCOMPARE(edits.count(), 0);
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
}

// F2 selects the whole title, typing replaces it, Enter saves; Ctrl+Up moves the item
// up; Delete with its confirmation deletes another; Esc gives up an edit.
// Alt+F opens the 文件 menu, F10 the first menu, as in any desktop program.
void TestKeyboard::menusFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier);
    QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier);
}

void TestKeyboard::menusFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    f.show();
    f.activate();
    f.select(4);
    f.tree()->setFocus();
    QMenu *file = f.window->menuBar()->actions().first()->menu();
    QTest::keyClick(f.tree(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(file->isVisible());
    QCOMPARE(file->title(), QStringLiteral("文件(&F)"));
    QTest::keyClick(file, Qt::Key_Escape);
}

void TestKeyboard::renameMoveAndDeleteFromTheKeyboard()
{
    Fixture f;
    f.show();
    f.activate();
    f.select(5);
    f.tree()->setFocus();
    QTest::keyClick(f.tree(), Qt::Key_F2);
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
    QVERIFY(f.title()->hasFocus());
    QCOMPARE(f.title()->selectedText(), QStringLiteral("报告"));
    typeText(f.title(), QStringLiteral("年度报告"));
    QTest::keyClick(f.title(), Qt::Key_Return);
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    QCOMPARE(f.stored(5), QStringLiteral("年度报告"));
    QCOMPARE(f.node(5)->text, QStringLiteral("年度报告"));
    // Saved, the arrow keys walk the tree again; so after Ctrl+S in the remark.
    QVERIFY(f.tree()->hasFocus());
    QTest::keyClick(f.tree(), Qt::Key_F2);
    auto *memo = f.child<QPlainTextEdit>("DBMemo1");
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("x"));
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    QVERIFY(f.tree()->hasFocus());

    QTest::keyClick(f.tree(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(f.node(5)->row, 1);

    f.select(4);
    f.tree()->setFocus();
    QTest::keyClick(f.tree(), Qt::Key_F2);
    typeText(f.title(), QStringLiteral("不要了"));
    QTest::keyClick(f.title(), Qt::Key_Escape);
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    QCOMPARE(f.node(4)->text, QStringLiteral("发票"));

    f.prompts.answerConfirm(true);
    f.tree()->setFocus();
    QTest::keyClick(f.tree(), Qt::Key_Delete);
    QVERIFY(!f.node(4));
    QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from Document where KindCode=4")), QStringLiteral("0"));
}

void TestKeyboard::doubleClickRenames()
{
    Fixture f;
    f.show();
    f.activate();
    f.select(4);
    const QRect cell = f.tree()->visualRect(f.tree()->currentIndex());
    QTest::mouseDClick(f.tree()->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 30, cell.center().y()));
    QCOMPARE(f.items().state(), store::CachedDataSet::State::Edit);
    QCOMPARE(f.title()->selectedText(), QStringLiteral("发票"));
}

void TestKeyboard::memoTabMovesOn()
{
    Fixture f;
    f.show();
    f.activate();
    f.select(4);
    auto *memo = f.child<QPlainTextEdit>("DBMemo1");
    QVERIFY(memo->tabChangesFocus());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY2(memo->toPlainText().contains(QLatin1Char('\t')), qPrintable(memo->toPlainText()));
}

// The same user finds the window as left, without an item deleted meanwhile; another
// user of the same database does not find the first user's.
void TestKeyboard::rememberedAcrossStarts()
{
    Fixture f;
    f.show();
    f.window->resize(900, 650);
    f.child<QSplitter>("Splitter1")->setSizes({300, 600});
    f.tree()->expand(f.tree()->model()->index(0, 0));
    f.select(3);
    const QList<int> sizes = f.child<QSplitter>("Splitter1")->sizes();
    f.restart();
    QCOMPARE(f.window->size(), QSize(900, 650));
    QCOMPARE(f.child<QSplitter>("Splitter1")->sizes(), sizes);
    QVERIFY(f.tree()->isExpanded(f.tree()->model()->index(0, 0)));
    QCOMPARE(f.window->workspace().currentKey(), 3);

    f.window.reset();
    f.temp.exec(QStringLiteral("delete from Document where KindCode=3"));
    f.show();
    QVERIFY(f.prompts.messages().isEmpty());
    QVERIFY(f.window->workspace().currentKey() != 3);
    QVERIFY(f.tree()->isExpanded(f.tree()->model()->index(0, 0)));

    f.window.reset();
    f.user = {QStringLiteral("carol"), QStringLiteral("carol"), true};
    f.show();
    QVERIFY(!f.tree()->isExpanded(f.tree()->model()->index(0, 0)));
}

// A title the tree cuts shows whole, with what the item holds; a whole one shows none.
void TestKeyboard::tooltipShowsACutTitle()
{
    Fixture f;
    const QString longTitle = QStringLiteral("二零二六年度第四季度各部门采购合同汇总与审计意见");
    f.temp.exec(QStringLiteral("update Document set Title='%1' where KindCode=5").arg(longTitle));
    f.show();
    f.child<QSplitter>("Splitter1")->setSizes({160, 700});
    QApplication::processEvents();
    auto tipAt = [&f](int row) {
        const QRect cell = f.tree()->visualRect(f.tree()->model()->index(row, 0));
        return f.tree()->toolTipAt(cell.center());
    };
    QVERIFY2(tipAt(2).startsWith(longTitle), qPrintable(tipAt(2)));
    QCOMPARE(tipAt(1), QString());
    // Shown as a tooltip when the pointer rests on it.
    const QRect cell = f.tree()->visualRect(f.tree()->model()->index(2, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(), f.tree()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(f.tree()->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().startsWith(longTitle));
}

// The item itself and its descendants refuse a drop of it.
void TestKeyboard::dragShowsWhereItLands()
{
    Fixture f;
    f.show();
    f.select(1);
    DocumentTreeView *tree = f.tree();
    tree->expand(tree->model()->index(0, 0));
    const QModelIndex self = tree->model()->index(0, 0);
    const QModelIndex child = tree->model()->index(0, 0, self);
    const QModelIndex other = tree->model()->index(1, 0);
    QVERIFY(tree->acceptsNode);
    QVERIFY(!tree->acceptsNode(self));
    QVERIFY(!tree->acceptsNode(child));
    QVERIFY(tree->acceptsNode(other));
    QVERIFY(tree->hasAutoScroll());
}

// At 640 × 480 the search keeps its height and every control its smallest usable size.
void TestKeyboard::usableWhenSmall()
{
    Fixture f;
    f.show();
    f.window->resize(400, 300);
    QCOMPARE(f.window->size(), QSize(640, 480));
    QApplication::processEvents();
    auto *search = f.child<QGroupBox>("GroupBox1");
    QVERIFY2(search->height() >= search->layout()->totalMinimumSize().height(),
             qPrintable(QString::number(search->height())));
    for (const char *name : {"Edit1", "RadioTitle", "RadioContent", "DBEdit1", "DBMemo1", "TreeView"}) {
        auto *widget = f.child<QWidget>(name);
        QVERIFY2(widget->height() >= widget->minimumSizeHint().height(), name);
        QVERIFY2(widget->width() >= 40, name);
    }
}

// Rows far down a branch show their titles at the window's usual width: the tree scrolls
// sideways to them rather than leaving them blank.
void TestKeyboard::deepRowsShowTheirTitles()
{
    WindowFixture f;
    QStringList rows;
    for (int level = 1; level <= 12; ++level)
        rows << QStringLiteral("%1|%2|%1|0|第%1层的文件夹").arg(level).arg(level - 1);
    insertItems(f.temp, rows);
    f.show();
    auto *tree = f.child<DocumentTreeView>("TreeView");
    tree->expandAll();
    QApplication::processEvents();
    const QModelIndex deepest = f.window->treeModel().indexOf(f.node(12));
    tree->scrollTo(deepest);
    QApplication::processEvents();
    const QRect cell = tree->visualRect(deepest);
    // The start of its title is within reach: in the view, or once scrolled sideways.
    const int titleStart = cell.left() + tree->horizontalScrollBar()->value() + tree->iconSize().width() + 8;
    const int reach = tree->viewport()->width() + tree->horizontalScrollBar()->maximum();
    QVERIFY2(titleStart + tree->fontMetrics().horizontalAdvance(QStringLiteral("第12")) <= reach,
             qPrintable(QStringLiteral("%1 %2").arg(titleStart).arg(reach)));
    QVERIFY(tree->columnWidth(0) >= titleStart - tree->horizontalScrollBar()->value());
}

HUIJIAN_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
