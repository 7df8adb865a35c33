// The recycle bin through the main window: a user deletes by mistake and gets the item
// back where it was; who may restore, and who may delete for good.

#include "modalanswer.h"
#include "storedvalues.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "windowfixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// 合同(甲, 乙, 丙) and 其他; 乙 holds a file; bob sees 合同, 甲, 乙 and 丙.
struct BinFixture : WindowFixture
{
    explicit BinFixture(const QString &userId, const QStringList &rights)
    {
        insertItems(temp, {"1|0|1|1|合同", "2|1|2|1|甲", "3|1|2|2|乙", "4|1|2|3|丙", "5|0|1|2|其他"});
        temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (3, 'contract')"));
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
        for (int key : {1, 2, 3, 4})
            temp.exec(QStringLiteral("insert into Roles values ('bob', %1, 1)").arg(key));
        for (const QString &right : rights)
            temp.exec(QStringLiteral("insert into SaleGroup (GroupID, UserID) values ('%1', 'bob')").arg(right));
        user.userId = userId;
        user.userName = userId;
        show();
    }
    QString stored(const QString &sql) { return storedValue(temp.db(), sql); }
};

QStringList rowsOf(QWidget *dialog)
{
    QStringList rows;
    auto *list = childOf<QTreeWidget>(dialog, "lstEntries");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = list->topLevelItem(i);
        rows << QStringLiteral("%1|%2|%3").arg(row->text(0), row->text(1), row->text(2));
    }
    return rows;
}

}

class TestRecycleBinWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A user with the delete right deletes 乙 by mistake and restores it from the bin: it
    // is back between 甲 and 丙, with its file and its grant.
    void deletedByMistakeAndBack()
    {
        BinFixture f(QStringLiteral("bob"), {QStringLiteral("删除文档")});
        f.select(3);
        f.prompts.answerConfirm(true);
        f.run(f.actions().ActDel);
        QCOMPARE(f.shownTree(), QStringLiteral("合同(甲,丙)"));

        QStringList rows;
        bool purgeShown = true;
        whenModal([&](QWidget *dialog) {
            rows = rowsOf(dialog);
            purgeShown = childOf<QPushButton>(dialog, "btnPurge")->isVisible();
            childOf<QTreeWidget>(dialog, "lstEntries")->topLevelItem(0)->setSelected(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnRestore"), Qt::LeftButton);
            QVERIFY(rowsOf(dialog).isEmpty());
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActRecycleBin);
        QCOMPARE(rows, QStringList{QStringLiteral("乙|合同|bob")});
        QVERIFY(!purgeShown);
        QCOMPARE(f.prompts.messages(), QStringList());
        QCOMPARE(f.shownTree(), QStringLiteral("合同(甲,乙,丙)"));
        QCOMPARE(f.window->workspace().currentKey(), qint64(3));
        QCOMPARE(f.stored(QStringLiteral("select count(*) from BlobFile where KindCode=3")), QStringLiteral("1"));
        QCOMPARE(f.stored(QStringLiteral("select count(*) from Roles where KindCode=3 and UserID='bob'")),
                 QStringLiteral("1"));
    }

    // In a tree that comes in parts, a restore whose parent is gone says where it went as
    // stored, and the item is selected once its part is in.
    void restoreInATreeLoadedInParts()
    {
        tree::Workspace::setRowsPerPart(1, 1);
        const auto back = qScopeGuard([] { tree::Workspace::setRowsPerPart(20000, 16384); });
        BinFixture f(QStringLiteral("admin"), {});
        insertItems(f.temp, {"6|3|3|1|附件"});
        f.restart();
        QTRY_VERIFY(!f.window->workspace().loading());
        for (qint64 key : {6, 3}) {
            f.select(key);
            f.prompts.answerConfirm(true);
            f.run(f.actions().ActDel);
        }
        whenModal([&](QWidget *dialog) {
            auto *list = childOf<QTreeWidget>(dialog, "lstEntries");
            // 乙 goes for good; then 附件 comes back.
            list->topLevelItem(0)->setSelected(true);
            f.prompts.answerConfirm(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnPurge"), Qt::LeftButton);
            list->topLevelItem(0)->setSelected(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnRestore"), Qt::LeftButton);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActRecycleBin);
        QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("原来的位置已不存在，已还原到：合同")});
        QTRY_VERIFY(!f.window->workspace().loading());
        QCOMPARE(f.window->workspace().currentKey(), qint64(6));
        QCOMPARE(f.shownTree(), QStringLiteral("合同(甲,丙,附件),其他"));
    }

    // Without the delete right nothing is restored; the administrator alone deletes for
    // good, after a confirmation, and sets how long the bin keeps things.
    void whoMayDoWhat()
    {
        BinFixture admin(QStringLiteral("admin"), {});
        for (qint64 key : {3, 5}) {
            admin.select(key);
            admin.prompts.answerConfirm(true);
            admin.run(admin.actions().ActDel);
        }
        const auto as = [&admin](const char *userId) {
            admin.window.reset();
            admin.user.userId = QLatin1String(userId);
            admin.show();
        };
        as("bob");
        bool restoreEnabled = true;
        bool daysEnabled = true;
        QStringList rows;
        whenModal([&](QWidget *dialog) {
            rows = rowsOf(dialog);
            childOf<QTreeWidget>(dialog, "lstEntries")->topLevelItem(0)->setSelected(true);
            restoreEnabled = childOf<QPushButton>(dialog, "btnRestore")->isEnabled();
            daysEnabled = childOf<QSpinBox>(dialog, "spnDays")->isEnabled();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        admin.run(admin.actions().ActRecycleBin);
        // bob never saw 其他: its deletion is not his to see.
        QCOMPARE(rows, QStringList{QStringLiteral("乙|合同|admin")});
        QVERIFY(!restoreEnabled);
        QVERIFY(!daysEnabled);

        as("admin");
        QStringList said;
        whenModal([&](QWidget *dialog) {
            QCOMPARE(rowsOf(dialog).size(), 2);
            childOf<QLineEdit>(dialog, "edtFilter")->setText(QStringLiteral("其"));
            QCOMPARE(rowsOf(dialog), QStringList{QStringLiteral("其他|（顶层）|admin")});
            childOf<QTreeWidget>(dialog, "lstEntries")->topLevelItem(0)->setSelected(true);
            admin.prompts.answerConfirm(false);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnPurge"), Qt::LeftButton);
            QCOMPARE(rowsOf(dialog).size(), 1);
            childOf<QTreeWidget>(dialog, "lstEntries")->topLevelItem(0)->setSelected(true);
            admin.prompts.answerConfirm(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnPurge"), Qt::LeftButton);
            childOf<QLineEdit>(dialog, "edtFilter")->clear();
            QCOMPARE(rowsOf(dialog).size(), 1);
            auto *days = childOf<QSpinBox>(dialog, "spnDays");
            const qsizetype asked = admin.prompts.shown.size();
            days->setValue(14);
            admin.prompts.answerConfirm(false);
            Q_EMIT days->editingFinished();
            QCOMPARE(days->value(), 30);
            days->setValue(14);
            admin.prompts.answerConfirm(true);
            // The box takes the focus from the number: its editing finishes again meanwhile.
            admin.prompts.whileShown = [days] { Q_EMIT days->editingFinished(); };
            Q_EMIT days->editingFinished();
            admin.prompts.whileShown = nullptr;
            QCOMPARE(admin.prompts.shown.size() - asked, 2);
            admin.prompts.answerConfirm(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnEmpty"), Qt::LeftButton);
            QVERIFY(rowsOf(dialog).isEmpty());
            said = admin.prompts.messages();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        admin.run(admin.actions().ActRecycleBin);
        QCOMPARE(said, QStringList());
        QCOMPARE(admin.stored(QStringLiteral("select INTVALUE from HJ_SETTING where NAME='BIN_DAYS'")), QStringLiteral("14"));
        QCOMPARE(admin.stored(QStringLiteral("select count(*) from BlobFile")), QStringLiteral("0"));
        QCOMPARE(admin.stored(QStringLiteral("select count(*) from BIN_DOCUMENT")), QStringLiteral("0"));
    }
};

HUIJIAN_TEST_MAIN(TestRecycleBinWindow)
#include "tst_recyclebinwindow.moc"
