// The record of who did what: each action appends its row in its own step, a failed step
// none; the window narrows, pages and exports the rows, and removes old ones.

#include "fixturefiles.h"
#include "maintenance/restore.h"
#include "heldrows.h"
#include "modalanswer.h"
#include "store/apperror.h"
#include "store/query.h"
#include "store/recordquery.h"
#include "storedvalues.h"
#include "testmain.h"
#include "tree/recyclebin.h"
#include "tree/workspace.h"
#include "ui/mainactions.h"
#include "ui/tfrmmain.h"
#include "users/currentuser.h"
#include "users/documentrights.h"
#include "users/useraccounts.h"
#include "users/login.h"
#include "users/passwordchange.h"
#include "windowfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The rows as "act key user detail", oldest first, views left out unless asked for.
QStringList recorded(store::Database &db, bool views = false)
{
    // Rows come back in RECORDID order, which the tests take as the order the acts were done;
    // fillRecord takes its ids from ACTION_RECORD_SEQ, one at a time.
    store::Query query(db);
    query.setSql(QStringLiteral("select ACT, KINDCODE, USERID, DETAIL from ACTION_RECORD order by RECORDID"));
    query.open();
    QStringList rows;
    while (query.next()) {
        // ACT, USERID and DETAIL are trimmed before use, so comparing with "view" and with the
        // expected strings does not depend on padding stored around the values.
        const QString act = store::trimmed(store::toText(query.value(0)));
        // Showing an item that has a file records a view, so without this skip every select in the
        // other tests would add rows they do not expect.
        if (act == QLatin1String("view") && !views)
            continue;
        // The final trimmed() drops the trailing space left by an empty DETAIL, giving "memo 2
        // admin". An empty KINDCODE still leaves two spaces inside, as in "login  bob".
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(act, store::toText(query.value(1)), store::trimmed(store::toText(query.value(2))),
                         store::trimmed(store::toText(query.value(3))))
                    .trimmed();
    }
    return rows;
}

// A shown window over items 1, 2 and 3, where 2 and 3 sit under 1 as siblings: the failure tests
// hold 2 to block deleting 1, and hold 3 to block moving 2 down.
struct RecordFixture : WindowFixture
{
    RecordFixture()
    {
        insertItems(temp, {"1|0|1|1|A", "2|1|2|1|B", "3|1|2|2|C"});
        // Sets the generator past the hand-inserted keys 1 to 3 before the window starts handing
        // out keys for new items.
        temp.exec(QStringLiteral("set generator GEN_DOCUMENT_ID to 100"));
        show();
    }
    // Attaches a file to the selected item through the window's own button. The file's content is
    // its name. The answer is queued before the click because the file prompt appears during the
    // click, and the post then stores the change. On an item that already has a file, the row is
    // "replace" rather than "attach".
    void attach(const QString &name)
    {
        const QString path = temp.folder() + QLatin1Char('/') + name;
        fixtures::writeBytes(path, name.toUtf8());
        prompts.answerFile(path);
        QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
        run(actions().ActPost);
    }
    // Returns only the rows after the first `from`, with views left out as in recorded().
    QStringList since(int from) { return recorded(temp.db()).mid(from); }
};

// Rows put in with plain SQL: `count` of them, a minute apart going back from now,
// alternately bob's and carol's, every third an export.
void fillRecord(TempDatabase &temp, int count)
{
    // Row i, from 0 to count-1, is dated count-i minutes ago, so i=0 is the oldest and the last
    // row is one minute old. With count 450 this gives 225 bob rows (even i), 150 export-file rows
    // (i%3==0), and 90 rows on key 7 (i%5==0, the rest on 8). Every row carries ancestors '/1/'.
    // The detail holds a comma and quotes for the CSV test.
    temp.exec(QStringLiteral(
                  "execute block as declare i integer = 0; begin while (i < %1) do begin "
                  "insert into ACTION_RECORD (RECORDID, DONEAT, USERID, WORKSTATION, ACT, KINDCODE, TITLE, ANCESTORS, DETAIL) "
                  "values (gen_id(ACTION_RECORD_SEQ, 1), dateadd(-(%1 - :i) minute to current_timestamp), "
                  "iif(mod(:i, 2) = 0, 'bob', 'carol'), 'pc', iif(mod(:i, 3) = 0, 'export-file', 'rename'), "
                  "iif(mod(:i, 5) = 0, 7, 8), '合同 ' || :i, '/1/', '第 ' || :i || ' 行, \"引号\"'); "
                  "i = i + 1; end end").arg(count));
}

}

// Each slot builds its own fixture or TempDatabase, so no record rows carry over from one test to
// the next.
class TestRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every action on items and files appends one row naming the user, the item and what
    // was done, in the order done.
    void itemActionsAreRecorded()
    {
        RecordFixture f;
        // Starts from whatever the fixture's setup already recorded, so only rows added by the
        // steps below are checked.
        int seen = recorded(f.temp.db()).size();
        // Returns an empty string when the new rows match, and otherwise the rows actually found
        // joined by " | ". `seen` advances even on a mismatch, so each later check looks only at
        // newer rows.
        auto expect = [&](const QStringList &rows) {
            const QStringList now = f.since(seen);
            seen += now.size();
            return now == rows ? QString() : now.join(QStringLiteral(" | "));
        };
// A macro, not a lambda, because QVERIFY2 returns from the function it expands in; inside a lambda
// a failure would only end the lambda and the test would carry on.
#define EXPECT(...) do { const QString got = expect(__VA_ARGS__); QVERIFY2(got.isEmpty(), qPrintable(got)); } while (0)

        f.select(2);
        f.run(f.actions().ActEdit);
        // Title and memo changed in one post give two rows. The rename comes first and keeps the
        // old title, "B".
        f.items().setValue(store::item::Title, QStringLiteral("B2"));
        f.items().setValue(store::item::Memo, QStringLiteral("备注"));
        f.run(f.actions().ActPost);
        EXPECT({QStringLiteral("rename 2 admin 原标题：B"), QStringLiteral("memo 2 admin")});

        // Moves item 2 below its sibling 3. That is one "move" row on 2.
        f.run(f.actions().ActDown);
        EXPECT({QStringLiteral("move 2 admin 下移")});

        f.attach(QStringLiteral("一.txt"));
        f.attach(QStringLiteral("二.txt"));
        EXPECT({QStringLiteral("attach 2 admin 一.txt"), QStringLiteral("replace 2 admin 二.txt")});

        // Registered before the action because the versions dialog is modal and run() does not
        // return until it closes. The handler makes the first listed version current, which
        // records a "version" row naming 一.txt.
        whenModal([&](QWidget *dialog) {
            auto *list = childOf<QTreeWidget>(dialog, "lstVersions");
            list->topLevelItem(0)->setSelected(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnCurrent"), Qt::LeftButton);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActVersions);
        EXPECT({QStringLiteral("version 2 admin 一.txt")});

        QTemporaryDir outside;
        const QString file = outside.filePath(QStringLiteral("out.txt"));
        f.prompts.answerFile(file);
        f.run(f.actions().ActExportFile);
        const QString folder = outside.filePath(QStringLiteral("out"));
        // The branch export writes into an existing folder, so the folder is made before its path
        // is given as the prompt's answer.
        QDir().mkpath(folder);
        f.select(1);
        f.prompts.answerFile(folder);
        f.run(f.actions().ActExportDirectory);
        // Paths appear in the detail with native separators. Item 1's branch holds one file, item
        // 2's, hence "1 个文件".
        EXPECT({QStringLiteral("export-file 2 admin ") + QDir::toNativeSeparators(file),
                QStringLiteral("export-branch 1 admin %1，1 个文件").arg(QDir::toNativeSeparators(folder))});

        const QString source = f.temp.folder() + QStringLiteral("/in");
        QDir().mkpath(source);
        fixtures::writeBytes(source + QStringLiteral("/x.txt"), "x");
        f.select(1);
        f.prompts.answerFile(source);
        f.run(f.actions().ActImportDirectory);
        // A folder holding one file, imported under item 1, is recorded as one "import" row on
        // item 1 with the folder's path.
        EXPECT({QStringLiteral("import 1 admin %1，第 1-2 项（共 2 项），已完成").arg(QDir::toNativeSeparators(source))});

        f.select(3);
        f.prompts.answerConfirm(true);
        f.run(f.actions().ActDel);
        tree::RecycleBin bin(f.window->workspace());
        // The bin holds a single entry at this point, so front() is item 3's entry. The restore is
        // followed by a second delete, and purge again takes the only entry.
        bin.restore(bin.entries().front().id);
        f.select(3);
        f.prompts.answerConfirm(true);
        f.run(f.actions().ActDel);
        bin.purge(bin.entries().front().id);
        // Both deletes and the restore/purge pair give one row each, in the order done: four rows
        // on key 3.
        EXPECT({QStringLiteral("to-bin 3 admin A"), QStringLiteral("restore 3 admin"), QStringLiteral("to-bin 3 admin A"),
                QStringLiteral("purge 3 admin")});

        f.select(1);
        f.run(f.actions().ActAdd2);
        // The new item's key is read back from the workspace, because the generator decides it.
        const qint64 made = f.window->workspace().currentKey();
        // Cancelling right after the add brings no row of its own: only the create row for the new
        // key is expected.
        f.run(f.actions().ActCancel);
        EXPECT({QStringLiteral("create %1 admin").arg(made)});
        // The only messages shown through the whole test are the two export confirmations, one per
        // export.
        QCOMPARE(f.prompts.messages(), (QStringList{QStringLiteral("已导出到 ") + QDir::toNativeSeparators(file),
                                                    QStringLiteral("已导出 1 个文件到 ") + QDir::toNativeSeparators(folder)}));
#undef EXPECT
    }

    // A step that fails leaves no row: a delete refused because another workstation holds
    // an item below, a move refused because it holds the sibling to trade places with.
    void failedStepsLeaveNoRow()
    {
        RecordFixture f;
        const QStringList before = recorded(f.temp.db());
        {
            // HeldRows updates the row from another connection and keeps holding it until the
            // block ends, so the delete of 1 meets its child 2 held.
            HeldRows other(f.temp.path(), QStringLiteral("update Document set Memo='busy' where KindCode=2"));
            f.select(1);
            f.prompts.answerConfirm(true);
            f.run(f.actions().ActDel);
        }
        {
            // Item 3 is held this time, the sibling that moving 2 down would swap places with.
            HeldRows other(f.temp.path(), QStringLiteral("update Document set Memo='busy' where KindCode=3"));
            f.select(2);
            f.run(f.actions().ActDown);
        }
        // One message per refused step: each failure is reported, not silent.
        QCOMPARE(f.prompts.messages().size(), 2);
        // Committing before the comparison makes sure the check sees what would last, not only
        // what the failed steps left pending.
        f.temp.db().commitRetaining();
        QCOMPARE(recorded(f.temp.db()), before);
    }

    // With the row refused (a trigger that raises), every step fails whole and says why:
    // neither the change nor a row is there after a later commit.
    void refusedRowFailsTheStep_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"rename", "move", "delete", "own password", "password reset", "restore placed"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void refusedRowFailsTheStep()
    {
        QFETCH(QString, step);
        RecordFixture f;
        // Every insert into ACTION_RECORD now raises an exception carrying this text, so any step
        // that writes a row must fail, and the text shows up in the step's error.
        f.temp.exec(QStringLiteral("create exception HJ_REFUSED 'the record refuses'"));
        f.temp.exec(QStringLiteral("create trigger HJ_REFUSE for ACTION_RECORD before insert as "
                                   "begin exception HJ_REFUSED; end"));
        // Snapshots of the documents (key:title:sort) and of the password, taken before the step,
        // to prove afterwards that nothing changed.
        const QString before = storedValue(f.temp.db(), QStringLiteral(
            "select list(KindCode || ':' || Title || ':' || SortID, ' ') from (select * from Document order by KindCode)"));
        const QString password = storedValue(f.temp.db(), QStringLiteral("select coalesce(UserPWD, '') from MSysUsers"));
        QTemporaryDir program;
        // The restore step is given a program folder that has a data subfolder.
        QDir().mkpath(program.filePath(QStringLiteral("data")));
        QString failure;
        // Steps run outside the window throw, and their message is caught here. Window steps
        // report through prompts instead, which the fallback below reads.
        auto refused = [&](const std::function<void()> &work) {
            try {
                work();
            } catch (const std::exception &error) {
                failure = QString::fromUtf8(error.what());
            }
        };
        if (step == QLatin1String("rename")) {
            f.select(2);
            f.run(f.actions().ActEdit);
            f.items().setValue(store::item::Title, QStringLiteral("B2"));
            f.run(f.actions().ActPost);
            // Cancelling after the refused post ends the edit, so the commit below can only find
            // what the failed post itself stored.
            f.run(f.actions().ActCancel);
        } else if (step == QLatin1String("move")) {
            f.select(2);
            f.run(f.actions().ActDown);
        } else if (step == QLatin1String("delete")) {
            f.select(3);
            f.prompts.answerConfirm(true);
            f.run(f.actions().ActDel);
        } else if (step == QLatin1String("own password")) {
            refused([&] { users::PasswordChange(f.temp.db(), QStringLiteral("admin")).change(password, QStringLiteral("new"), QStringLiteral("new")); });
        } else if (step == QLatin1String("password reset")) {
            users::UserAccounts accounts(f.temp.db());
            accounts.open();
            refused([&] { accounts.resetPasswordOfCurrent(); });
        } else {
            TempDatabase other;
            // The other database is closed before it is offered as the file to restore.
            other.db().close();
            refused([&] { maintenance::placeRestore(f.temp.db(), other.path(), program.path() + QLatin1Char('/')); });
            // A refused placement must leave no pending-restore file behind, or the restore would
            // still happen later.
            QVERIFY(!QFile::exists(maintenance::pendingRestoreFile(program.path() + QLatin1Char('/'))));
        }
        // When nothing threw, the error text comes from the messages the window showed.
        if (failure.isEmpty())
            failure = f.prompts.messages().join(QLatin1Char('|'));
        QVERIFY2(failure.contains(QStringLiteral("the record refuses")), qPrintable(failure));
        f.temp.db().commitRetaining();
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral(
                     "select list(KindCode || ':' || Title || ':' || SortID, ' ') from (select * from Document order by KindCode)")),
                 before);
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select coalesce(UserPWD, '') from MSysUsers")), password);
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from ACTION_RECORD")), QStringLiteral("0"));
        // The refused delete must not leave an entry in the bin either.
        QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select count(*) from BIN_ENTRY")), QStringLiteral("0"));
    }

    // An item's branch is found by its parents' keys as stored then, whole keys only; a
    // user's act on an item whose parent he cannot see is in the branch all the same.
    void branchesByStoredParents()
    {
        TempDatabase temp;
        insertItems(temp, {"1|0|1|1|A", "11|1|2|1|A1", "111|11|3|1|A11", "2|0|1|2|B", "21|2|2|1|B1"});
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
        // Bob's role is on item 111 only.
        temp.exec(QStringLiteral("insert into Roles values ('bob', 111, 1)"));
        for (const QString &user : {QStringLiteral("admin"), QStringLiteral("bob")}) {
            store::Database db;
            db.open(temp.path());
            tree::Workspace ws(db);
            // Each user gets a fresh connection and workspace. The second argument to load is true
            // only for admin.
            ws.load(user, user == QLatin1String("admin"));
            for (const qint64 key : {111, 21}) {
                // nodeOf gives null for items the user's workspace does not hold, so bob records
                // only on 111 while admin records on both keys. The user's ID is passed as the
                // row's detail, which inBranch reads back.
                if (tree::Node *node = ws.nodeOf(key))
                    store::record(db, store::Act::Memo, ws.subjectOf(node), user);
            }
            db.commitRetaining();
        }
        // readRecords returns rows newest first; prepend turns them back into the order written.
        // For 111, admin wrote first, so the result is "111/admin 111/bob".
        auto inBranch = [&](qint64 key) {
            store::RecordFilter filter;
            filter.key = key;
            filter.branch = true;
            QStringList found;
            for (const store::RecordRow &row : store::readRecords(temp.db(), filter, 0, 100))
                found.prepend(QStringLiteral("%1/%2").arg(row.key).arg(row.detail));
            return found.join(QLatin1Char(' '));
        };
        QCOMPARE(inBranch(1), QStringLiteral("111/admin 111/bob"));
        QCOMPARE(inBranch(11), QStringLiteral("111/admin 111/bob"));
        QCOMPARE(inBranch(111), QStringLiteral("111/admin 111/bob"));
        // Bob's workspace held no node for 21, so under item 2 only admin's row is found.
        QCOMPARE(inBranch(2), QStringLiteral("21/admin"));
        QCOMPARE(inBranch(21), QStringLiteral("21/admin"));
    }

    // Steps that end on their own while an item is being edited (a backup, pruning the
    // record, changing how long the bin keeps things) leave the edit's lock in place:
    // another workstation still cannot change the item.
    void stepsElsewhereKeepAnEditsLock_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("backup") << "backup";
        QTest::newRow("pruning the record") << "prune";
        QTest::newRow("the bin's days") << "bin days";
    }
    void stepsElsewhereKeepAnEditsLock()
    {
        QFETCH(QString, step);
        RecordFixture f;
        f.select(2);
        // The edit on item 2 stays open through the step below, so its lock must outlast the step.
        f.run(f.actions().ActEdit);
        QTemporaryDir outside;
        if (step == QLatin1String("backup")) {
            f.prompts.answerFile(outside.filePath(QStringLiteral("copy.FDB")));
            f.run(f.actions().ActBackUp);
        } else if (step == QLatin1String("prune")) {
            whenModal([&](QWidget *dialog) {
                childOf<QDateEdit>(dialog, "dtPrune")->setDate(QDate::currentDate().addDays(-1));
                // The confirmation is queued before the click, because the prune asks during the
                // click.
                f.prompts.answerConfirm(true);
                QTest::mouseClick(childOf<QPushButton>(dialog, "btnPrune"), Qt::LeftButton);
                QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
            });
            f.run(f.actions().ActRecord);
        } else {
            whenModal([&](QWidget *dialog) {
                auto *days = childOf<QSpinBox>(dialog, "spnDays");
                days->setValue(60);
                // QSpinBox::setValue does not emit editingFinished, so it is emitted by hand for
                // the dialog to store the 60 days.
                Q_EMIT days->editingFinished();
                QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
            });
            f.run(f.actions().ActRecycleBin);
        }
        if (step == QLatin1String("bin days"))
            QCOMPARE(storedValue(f.temp.db(), QStringLiteral("select INTVALUE from HJ_SETTING where NAME='BIN_DAYS'")),
                     QStringLiteral("60"));
        else
            QVERIFY(recorded(f.temp.db()).last().startsWith(step));
        // Another workstation's update of item 2 must still fail, which shows the edit's lock is
        // still held.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 HeldRows(f.temp.path(), QStringLiteral("update Document set Memo='theirs' where KindCode=2")));
        // The edit is ended so the window closes cleanly.
        f.run(f.actions().ActCancel);
    }

    // A file shown is a view, once a minute for one item and user.
    void viewsAreRecordedOnceAMinute()
    {
        RecordFixture f;
        f.temp.exec(QStringLiteral("update Document set Ext='txt' where KindCode in (2, 3)"));
        f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (2, 'b')"));
        f.temp.exec(QStringLiteral("insert into BlobFile (KindCode, FileContent) values (3, 'c')"));
        // The window is restarted so it sees the extensions and files put in with plain SQL.
        f.restart();
        // All five selects happen within a minute. Keys 2 and 3 are each recorded once despite
        // repeats, and item 1 has no file, so it records no view.
        for (qint64 key : {2, 3, 2, 1, 3})
            f.select(key);
        QStringList views = recorded(f.temp.db(), true).filter(QStringLiteral("view "));
        QCOMPARE(views, (QStringList{QStringLiteral("view 2 admin"), QStringLiteral("view 3 admin")}));
    }

    // Log-in, a refused one with the ID typed, and a password change (never the password).
    void loginsAndPasswords()
    {
        TempDatabase temp;
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', 'pw')"));
        users::Login login(temp.db());
        users::CurrentUser user;
        // A refused login has no key, and the typed ID is both the row's user and its detail. An
        // ID with no account, mallory, is recorded too.
        QCOMPARE(login.check(QStringLiteral("bob"), QStringLiteral("wrong"), user), users::Login::Outcome::Refused);
        QCOMPARE(login.check(QStringLiteral("mallory"), QStringLiteral("x"), user), users::Login::Outcome::Refused);
        QCOMPARE(login.check(QStringLiteral("bob"), QStringLiteral("pw"), user), users::Login::Outcome::LoggedIn);
        users::PasswordChange(temp.db(), user.userId).change(QStringLiteral("pw"), QStringLiteral("secret"),
                                                             QStringLiteral("secret"));
        const QStringList rows = recorded(temp.db());
        QCOMPARE(rows, (QStringList{QStringLiteral("login-refused  bob 输入的用户编号：bob"),
                                    QStringLiteral("login-refused  mallory 输入的用户编号：mallory"),
                                    QStringLiteral("login  bob"), QStringLiteral("password  bob 修改自己的密码")}));
        // The new password must not appear anywhere in the rows.
        QVERIFY(!rows.join(QLatin1Char(' ')).contains(QStringLiteral("secret")));
    }

    // Document rights granted and withdrawn, per user; a user added with his function
    // rights, his password reset, and removed.
    void rightsAndUsersAreRecorded()
    {
        TempDatabase temp;
        insertItems(temp, {"1|0|1|1|A", "2|1|2|1|B"});
        temp.exec(QStringLiteral("insert into MSysUsers values ('bob', '013', 'Bob', null)"));
        tree::Workspace ws(temp.db());
        ws.load(QStringLiteral("admin"), true);
        ws.select(ws.nodeOf(1));
        users::DocumentRights rights(ws);
        QVERIFY(rights.open());
        // One tick per listed user, true only for bob. Saving with these ticks records a grant on
        // item 1.
        std::vector<bool> ticks(size_t(rights.userCount()), false);
        for (int i = 0; i < rights.userCount(); ++i)
            ticks[size_t(i)] = store::trimmed(store::toText(rights.listed().valueAt(i, users::DocumentRights::UserId)))
                == QLatin1String("bob");
        rights.save(ticks, true);
        QVERIFY(rights.open());
        // Reopening and saving with no ticks records the withdrawal of bob's right.
        rights.save(std::vector<bool>(ticks.size(), false), false);

        users::UserAccounts accounts(temp.db());
        accounts.open();
        accounts.add();
        accounts.users().setValue(users::UserAccounts::UserId, QStringLiteral("carol"));
        accounts.users().setValue(users::UserAccounts::UserName, QStringLiteral("卡罗尔"));
        // The three flags are the new user's function rights. With the first and third set, the
        // row names two of them.
        accounts.save({true, false, true});
        accounts.resetPasswordOfCurrent();
        accounts.removeCurrent();
        QCOMPARE(recorded(temp.db()),
                 (QStringList{QStringLiteral("grant 1 admin 用户 bob，含下级"), QStringLiteral("withdraw 1 admin 用户 bob，含下级"),
                              QStringLiteral("user  admin 新增用户 carol（卡罗尔）"),
                              QStringLiteral("function-rights  admin 用户 carol：增加文档/导出文档"),
                              QStringLiteral("password  admin 重设用户 carol 的密码"),
                              QStringLiteral("user  admin 删除用户 carol")}));
    }

    // Narrowed by user, act, time and item with its branch; a page at a time, newest first.
    void filtersAndPages()
    {
        TempDatabase temp;
        fillRecord(temp, 450);
        store::RecordFilter all;
        // The first page of 200, newest first, starts at the last row written, i=449.
        std::vector<store::RecordRow> first = store::readRecords(temp.db(), all, 0, 200);
        QCOMPARE(int(first.size()), 200);
        QCOMPARE(first.front().title, QStringLiteral("合同 449"));
        // Paging passes the last id of the previous page as the starting point: page two starts
        // after the first page's last id, and page three after page two's. 450 = 200 + 200 + 50,
        // so page three ends at i=0.
        std::vector<store::RecordRow> third = store::readRecords(
            temp.db(), all, store::readRecords(temp.db(), all, first.back().id, 200).back().id, 200);
        QCOMPARE(int(third.size()), 50);
        QCOMPARE(third.back().title, QStringLiteral("合同 0"));

        auto count = [&](const store::RecordFilter &filter) {
            return int(store::readRecords(temp.db(), filter, 0, 1000).size());
        };
        store::RecordFilter bob;
        bob.userId = QStringLiteral("bob");
        QCOMPARE(count(bob), 225);
        store::RecordFilter exports;
        exports.act = int(store::Act::ExportFile);
        QCOMPARE(count(exports), 150);
        store::RecordFilter lastHour;
        // Row i is 450-i minutes old, so only rows with 450-i ≤ 59 lie within the last 3570
        // seconds: i=391..449, 59 rows. The 30 seconds keep the cut between two rows even if the
        // test runs a little after fillRecord.
        lastHour.from = QDateTime::currentDateTime().addSecs(-3600 + 30);
        QCOMPARE(count(lastHour), 59);
        store::RecordFilter item;
        item.key = 7;
        QCOMPARE(count(item), 90);
        store::RecordFilter branch;
        branch.key = 1;
        // No row has key 1, so without its branch the item has none. With the branch, every row's
        // '/1/' ancestors match: all 450.
        QCOMPARE(count(branch), 0);
        branch.branch = true;
        QCOMPARE(count(branch), 450);
    }

    // 查看记录 opens the window on the selected item; its branch is a tick away.
    void itemRecordFromThePopup()
    {
        RecordFixture f;
        f.select(2);
        f.run(f.actions().ActEdit);
        f.items().setValue(store::item::Title, QStringLiteral("B2"));
        // The rename of item 2 gives the one row that item 1's branch shows below.
        f.run(f.actions().ActPost);
        f.select(1);
        QList<int> counts;
        QString item;
        whenModal([&](QWidget *dialog) {
            auto *list = childOf<QTreeWidget>(dialog, "lstRecords");
            item = childOf<QLabel>(dialog, "lblItem")->text();
            counts << list->topLevelItemCount();
            childOf<QCheckBox>(dialog, "chkBranch")->setChecked(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnQuery"), Qt::LeftButton);
            counts << list->topLevelItemCount();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActItemRecord);
        QCOMPARE(item, QStringLiteral("A（编号 1）"));
        // Item 1 alone has no rows. With the branch ticked and queried, the rename of 2 appears.
        QCOMPARE(counts, (QList<int>{0, 1}));
    }

    // The window pages through the rows, exports them to a CSV that reads back with its
    // Chinese, quotes and commas, and removes rows older than a date, saying so.
    void windowPagesExportsAndPrunes()
    {
        RecordFixture f;
        fillRecord(f.temp, 450);
        const QString csv = f.temp.folder() + QStringLiteral("/记录.csv");
        QStringList pages;
        QStringList sizes;
        QByteArray kept;
        QString size;
        whenModal([&](QWidget *dialog) {
            auto *list = childOf<QTreeWidget>(dialog, "lstRecords");
            auto *next = childOf<QPushButton>(dialog, "btnNext");
            // With 450 rows, the pages hold 200, 200 and 50, after which Next is disabled.
            pages << QString::number(list->topLevelItemCount());
            while (next->isEnabled()) {
                QTest::mouseClick(next, Qt::LeftButton);
                pages << QString::number(list->topLevelItemCount());
            }
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnPrevious"), Qt::LeftButton);
            // Back on page two, whose first row is i=249 (page one holds 449..250). Column 5 is
            // the title.
            pages << list->topLevelItem(0)->text(5);
            sizes << childOf<QLabel>(dialog, "lblSize")->text();
            childOf<QComboBox>(dialog, "cboUser")->setCurrentText(QStringLiteral("bob"));
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnQuery"), Qt::LeftButton);
            sizes << childOf<QLabel>(dialog, "lblSize")->text();
            // A file there already is replaced only when the user says so.
            fixtures::writeBytes(csv, "kept");
            f.prompts.answerFile(csv);
            // The file already exists. Declining the overwrite must leave its content as "kept".
            f.prompts.answerConfirm(false);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnExport"), Qt::LeftButton);
            kept = fixtures::readBytes(csv);
            f.prompts.answerFile(csv);
            f.prompts.answerConfirm(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnExport"), Qt::LeftButton);
            // Index 0 brings back all users, so the prune below removes every row, not only bob's.
            childOf<QComboBox>(dialog, "cboUser")->setCurrentIndex(0);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnQuery"), Qt::LeftButton);
            // A date of tomorrow puts all 450 filled rows before the cut.
            childOf<QDateEdit>(dialog, "dtPrune")->setDate(QDate::currentDate().addDays(1));
            f.prompts.answerConfirm(true);
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnPrune"), Qt::LeftButton);
            size = childOf<QLabel>(dialog, "lblSize")->text();
            QTest::mouseClick(childOf<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        f.run(f.actions().ActRecord);
        QCOMPARE(pages, (QStringList{QStringLiteral("200"), QStringLiteral("200"), QStringLiteral("50"),
                                     QStringLiteral("合同 249")}));
        // The count follows the filter.
        QCOMPARE(sizes, (QStringList{QStringLiteral("共 450 条记录"), QStringLiteral("共 225 条记录")}));
        QCOMPARE(kept, QByteArray("kept"));
        // The export's dialog opens where the user last chose, not in the program's folder.
        QStringList proposed;
        for (const ScriptedPrompts::Shown &shown : f.prompts.shown)
            if (shown.kind == QLatin1String("save"))
                proposed << shown.text.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(proposed.size(), 2);
        QVERIFY2(QFileInfo(proposed[0]).isAbsolute(), qPrintable(proposed[0]));
        // The second export proposes the folder of the file chosen in the first, with the default
        // name.
        QCOMPARE(proposed[1], QFileInfo(csv).path() + QStringLiteral("/操作记录.csv"));

        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with a UTF-8 byte order mark, and its lines end in CRLF.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 225);
        QCOMPARE(lines[0], QStringLiteral("时间,用户,工作站,操作,编号,标题,说明"));
        // The newest bob row is i=448: 448%3=1 gives a rename (改名) and 448%5=3 gives key 8. Its
        // detail holds a comma and quotes, so it is quoted whole with the inner quotes doubled.
        QVERIFY2(lines[1].endsWith(QStringLiteral(",bob,pc,改名,8,合同 448,\"第 448 行, \"\"引号\"\"\"")),
                 qPrintable(lines[1]));

        QVERIFY(f.prompts.messages().contains(QStringLiteral("已导出 225 条记录。")));
        QVERIFY(f.prompts.messages().contains(QStringLiteral("已删除 450 条记录。")));
        QCOMPARE(size, QStringLiteral("共 1 条记录"));  // the prune's own row, all users shown
        // Only the prune's own row survives the prune.
        QCOMPARE(recorded(f.temp.db()).size(), 1);
        QVERIFY(recorded(f.temp.db()).front().startsWith(QStringLiteral("prune  admin 删除")));
    }
};

HUIJIAN_TEST_MAIN(TestRecord)
#include "tst_record.moc"
