// Earlier versions of stored files: a replaced file is kept, shown, exported and made
// current again; only the newest few are kept.

#include "content/fileversions.h"
#include "fixturefiles.h"
#include "modalanswer.h"
#include "store/apperror.h"
#include "store/clientdataset.h"
#include "store/query.h"
#include "storedvalues.h"
#include "testmain.h"
#include "tree/workspace.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "ui/containerview.h"
#include "ui/viewerpanel.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSpinBox>
#include <QFileInfo>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives the main window through the earlier versions of one item's file. The fixture inserts item
// 1 and selects it. store() attaches a file through the scripted file prompt and posts it.
// current() and versions() read back the stored bytes and the names of the kept versions from the
// database. Each test opens the versions window through whenModal, whose handler runs against the
// dialog while it is modal, so the handler is always registered before the action or button that
// opens the dialog.
struct VersionsFixture : WindowFixture
{
    VersionsFixture()
    {
        // Key 1 is the value that select(1), current() and fileVersions(..., 1) all use, so every
        // helper acts on this one item.
        insertItems(temp, {"1|0|1|1|合同"});
        show();
        // Every test begins with item 1 selected, so store() and the versions action both act on
        // it.
        select(1);
    }
    // Attaches a text file of that name and text, and saves.
    void store(const QString &name, const QString &text)
    {
        const QString path = temp.folder() + QLatin1Char('/') + name;
        fixtures::writeBytes(path, text.toUtf8());
        // The answer is queued before the click so that the file prompt raised by the attach
        // button takes this path.
        prompts.answerFile(path);
        QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
        // Posting stores the row and its file. A second store() on the same item replaces the
        // file, and that is when the earlier file becomes a version.
        run(actions().ActPost);
    }
    QString current()
    {
        // Reads the item's bytes straight from BlobFile and decodes them as UTF-8. An item with no
        // row gives an empty string.
        store::Query query(temp.db());
        query.setSql(QStringLiteral("select FileContent from BlobFile where KindCode=1"));
        query.open();
        return query.next() ? QString::fromUtf8(query.asBlob(QStringLiteral("FILECONTENT"))) : QString();
    }
    QStringList versions()
    {
        QStringList names;
        // Keeps only the file names, in the order fileVersions returns them, which the tests show
        // is newest first (v3 before v2).
        for (const content::FileVersion &version : content::fileVersions(temp.db(), 1))
            names << version.fileName;
        return names;
    }
};

}

// Each slot builds its own fixture and temporary database, so no state carries from one test to
// the next.
class TestVersions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first version of a contract, replaced by a second, is kept with its name; made
    // current again, the second is kept in its place; exported, its bytes are on disk.
    void replacedFileIsKeptAndComesBack()
    {
        VersionsFixture f;
        f.store(QStringLiteral("合同一.txt"), QStringLiteral("第一版"));
        // After the first store there is nothing earlier to keep, so the list is empty.
        QCOMPARE(f.versions(), QStringList());
        f.store(QStringLiteral("合同二.txt"), QStringLiteral("第二版"));
        QCOMPARE(f.current(), QStringLiteral("第二版"));
        // The second store kept the first file under its own name, while the second file's bytes
        // became current.
        QCOMPARE(f.versions(), QStringList{QStringLiteral("合同一.txt")});
        const std::vector<content::FileVersion> kept = content::fileVersions(f.temp.db(), 1);
        QCOMPARE(kept[0].ext, QStringLiteral("txt"));
        // bytes counts UTF-8 bytes, not characters: the three characters stored here take 3 bytes
        // each, so 9.
        QCOMPARE(kept[0].bytes, qint64(QStringLiteral("第一版").toUtf8().size()));
        // storedBy names the user who saved that version, which is admin for this fixture.
        QCOMPARE(kept[0].storedBy, QStringLiteral("admin"));

        // The export goes to a folder outside the fixture's folder, so its bytes can be read back
        // on their own.
        QTemporaryDir outside;
        const QString exported = outside.filePath(QStringLiteral("exported.txt"));
        QStringList rows;
        // While the dialog is modal, the handler reads the first row, exports that row, makes it
        // current, reads the first row again and closes the dialog.
        whenModal([&](QWidget *dialog) {
            auto *list = childOf<QTreeWidget>(dialog, "lstVersions");
            rows << list->topLevelItem(0)->text(0);
            list->topLevelItem(0)->setSelected(true);
            // The answer is queued before btnExport is clicked so that the export's save prompt
            // takes this path.
            f.prompts.answerFile(exported);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnExport"), Qt::LeftButton);
            // Making the selected version current swaps it with the current file, so the first row
            // then names the second file.
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnCurrent"), Qt::LeftButton);
            rows << list->topLevelItem(0)->text(0);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        // The dialog opens here, and the handler registered above runs inside it.
        f.run(f.actions().ActVersions);
        // The first row names the first file before btnCurrent and the second file after it.
        QCOMPARE(rows, (QStringList{QStringLiteral("合同一.txt"), QStringLiteral("合同二.txt")}));
        QCOMPARE(fixtures::readBytes(exported), QStringLiteral("第一版").toUtf8());
        QCOMPARE(f.current(), QStringLiteral("第一版"));
        QCOMPARE(f.versions(), QStringList{QStringLiteral("合同二.txt")});
        // The restored name shows in both the cached row and the stored row. endsWith is used
        // because FileName holds the full path.
        QVERIFY(f.items().asText(store::item::FileName).endsWith(QStringLiteral("合同一.txt")));
        QVERIFY(storedColumn(f.temp.db(), 1, QStringLiteral("FileName")).endsWith(QStringLiteral("合同一.txt")));
        // Restoring from the dialog leaves the dataset browsing, not in an edit waiting for a
        // post.
        QCOMPARE(f.items().state(), store::CachedDataSet::State::Browse);
    }

    // Only the newest versions stay: the administrator sets how many in the window, and a
    // save that drops the oldest says so as it happens; the window, opened from the
    // viewer's buttons, says the oldest went.
    void versionsAreBounded()
    {
        VersionsFixture f;
        f.store(QStringLiteral("v1.txt"), QStringLiteral("版本 1"));
        // The spin box starts at 10 and is enabled for this user. Lowering it to 2 asks for
        // confirmation, which is answered yes before the change is committed.
        whenModal([&](QWidget *dialog) {
            auto *kept = childOf<QSpinBox>(dialog, "spnKept");
            QVERIFY(kept->isEnabled());
            QCOMPARE(kept->value(), 10);
            kept->setValue(2);
            f.prompts.answerConfirm(true);
            // editingFinished is emitted by hand because setValue alone does not emit it, and the
            // new bound is applied on that signal.
            Q_EMIT kept->editingFinished();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActVersions);
        // The bound is read back from the database, not from the spin box.
        QCOMPARE(content::versionsKept(f.temp.db()), 2);
        // v1 was stored before the bound was lowered. Storing v2 and v3 leaves v1 and v2 as
        // versions, two in all, so nothing is dropped yet.
        for (int i = 2; i <= 3; ++i)
            f.store(QStringLiteral("v%1.txt").arg(i), QStringLiteral("版本 %1").arg(i));
        QVERIFY(!f.window->statusPanelText(1).contains(QStringLiteral("历史版本已被删除")));
        f.store(QStringLiteral("v4.txt"), QStringLiteral("版本 4"));
        // v4 pushes v3 into the versions, making three against a bound of two. The oldest, v1,
        // goes, and the status panel reports one.
        QVERIFY2(f.window->statusPanelText(1).contains(QStringLiteral("最早的 1 个历史版本已被删除")),
                 qPrintable(f.window->statusPanelText(1)));
        // Newest first: v3, then v2, with v4 current.
        QCOMPARE(f.versions(), (QStringList{QStringLiteral("v3.txt"), QStringLiteral("v2.txt")}));
        QString said;
        whenModal([&](QWidget *dialog) {
            said = childOf<QLabel>(dialog, "lblBound")->text();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        // This time the window is opened from the viewer's btnVersions tool button rather than
        // from the action.
        QTest::mouseClick(f.child<QToolButton>("btnVersions"), Qt::LeftButton);
        QVERIFY2(said.contains(QStringLiteral("最多保留 2 个")) && said.contains(QStringLiteral("最早的版本将被删除")),
                 qPrintable(said));
        // setVersionsKept itself rejects a bound of zero with an AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, content::setVersionsKept(f.temp.db(), 0));
    }

    // An earlier version exported or shown is recorded as the current file is, and refused
    // once the user's right to the item is withdrawn; an export asks before it replaces a
    // file, and its dialog opens where the user last chose. A text version shows its text.
    void versionsAreRecordedAndGuarded()
    {
        VersionsFixture f;
        // bob gets a user row, a role on the item and membership in two groups. Deleting his Roles
        // row later is what withdraws his right to the item.
        f.temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
        f.temp.exec(QStringLiteral("insert into Roles values ('bob', 1, 1)"));
        f.temp.exec(QStringLiteral("insert into SaleGroup (GroupID, UserID) values ('导出文档', 'bob')"));
        f.temp.exec(QStringLiteral("insert into SaleGroup (GroupID, UserID) values ('增加文档', 'bob')"));
        f.store(QStringLiteral("合同一.txt"), QStringLiteral("第一版"));
        f.store(QStringLiteral("合同二.txt"), QStringLiteral("第二版"));
        QTemporaryDir outside;
        const QString there = outside.filePath(QStringLiteral("there.txt"));
        // there.txt already exists with known bytes, so a declined overwrite can be checked.
        fixtures::writeBytes(there, "mine");
        // Selects the first row, the only version here (合同一.txt), and clicks btnExport. The file
        // and confirm answers are queued before each call.
        auto exportFirst = [&](QWidget *dialog) {
            childOf<QTreeWidget>(dialog, "lstVersions")->topLevelItem(0)->setSelected(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnExport"), Qt::LeftButton);
        };
        whenModal([&](QWidget *dialog) {
            f.prompts.answerFile(there);
            // Declining the overwrite prompt leaves the existing file as it was.
            f.prompts.answerConfirm(false);
            exportFirst(dialog);
            QCOMPARE(fixtures::readBytes(there), QByteArray("mine"));
            f.prompts.answerFile(there);
            // The second try confirms, so the version's bytes replace there.txt.
            f.prompts.answerConfirm(true);
            exportFirst(dialog);
            // btnShow puts the version's text in the viewer's container view.
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnShow"), Qt::LeftButton);
        });
        f.run(f.actions().ActVersions);
        QCOMPARE(fixtures::readBytes(there), QStringLiteral("第一版").toUtf8());
        QCOMPARE(f.window->viewer().containerView()->shownText(), QStringLiteral("第一版"));
        QStringList proposed;
        // Each save prompt's text holds the proposed path before its first '|'. The last proposed
        // path lies in the folder last chosen and carries the version's name.
        for (const ScriptedPrompts::Shown &shown : f.prompts.shown)
            if (shown.kind == QLatin1String("save"))
                proposed << shown.text.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(proposed.last(), outside.path() + QStringLiteral("/合同一.txt"));
        // Flattens the export and view records, in RECORDID order, into one string of ACT:DETAIL
        // entries joined by '/'.
        const QString rows = storedValue(f.temp.db(), QStringLiteral("select list(trim(ACT) || ':' || DETAIL, '/') from "
                                                                     "(select ACT, DETAIL from ACTION_RECORD where "
                                                                     "ACT in ('export-file', 'view') order by RECORDID)"));
        // The export record names the version and the target file, and the view record names the
        // version.
        QVERIFY2(rows.contains(QStringLiteral("export-file:历史版本 合同一.txt")) && rows.contains(there.section('/', -1))
                     && rows.contains(QStringLiteral("view:历史版本 合同一.txt")),
                 qPrintable(rows));

        // bob loses his right to the item while the window is open.
        f.user.userId = QStringLiteral("bob");
        // restart reopens the window as bob, so rights are read for him.
        f.restart();
        f.select(1);
        const QString again = outside.filePath(QStringLiteral("again.txt"));
        whenModal([&](QWidget *dialog) {
            // The role is deleted only after the dialog has opened, so the check has to happen
            // when export or show is clicked, not when the window opens.
            f.temp.exec(QStringLiteral("delete from Roles where UserID='bob'"));
            f.prompts.answerFile(again);
            exportFirst(dialog);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnShow"), Qt::LeftButton);
        });
        f.run(f.actions().ActVersions);
        // The refused export writes no file.
        QVERIFY(!QFileInfo::exists(again));
        const QStringList said = f.prompts.messages();
        // Export and show are each refused with their own message, two in all.
        QVERIFY2(said.filter(QStringLiteral("权限已被管理员收回")).size() == 2, qPrintable(said.join('\n')));
    }
};

HUIJIAN_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
