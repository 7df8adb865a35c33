// The main window's handlers for backup, restore, the recycle bin, the About window and the
// demonstration.

#include "ui/tfrmmain.h"

#include "maintenance/backup.h"
#include "maintenance/backuprun.h"
#include "maintenance/restore.h"
#include "store/actionrecord.h"
#include "store/database.h"
#include "tree/recyclebin.h"
#include "ui/application.h"
#include "ui/backupprogress.h"
#include "ui/deskstate.h"
#include "ui/mainactions.h"
#include "ui/prompts.h"
#include "ui/shell.h"
#include "ui/tfrmabout.h"
#include "ui/tfrmrecord.h"
#include "ui/tfrmrecyclebin.h"
#include "users/currentuser.h"

#include <QDir>

// The copy runs beside the window, which stays alive.
void TfrmMain::ActBackUpExecute()
{
    store::Database &db = m_workspace.db();
    const QString proposed = m_backupPath.isEmpty() ? m_dialogFolders.folder(DialogFolders::Dialog::Backup)
                                                          + QLatin1Char('/') + maintenance::proposedBackupName(db)
                                                    : m_backupPath;
    const QString path = m_prompts.saveFile(QString(), proposed, QString());
    if (path.isEmpty())
        return;
    m_backupPath = path;
    m_dialogFolders.chosenFile(DialogFolders::Dialog::Backup, path);

    bool made = false;
    bool closeAfter = false;
    {
        BusyState::Scope busy(m_busy, BusyState::Work::Backup);
        maintenance::BackupRun backup(db, path);
        made = waitForBackup(backup, this, m_busy);
        closeAfter = m_busy.closeWhenDone;
    }
    if (made) {
        store::record(db, store::Act::BackUp, {}, QDir::toNativeSeparators(path));
        // An item being edited keeps its lock.
        m_workspace.commit();
    }
    if (closeAfter) {
        close();
        return;
    }
    // A program asked to end meanwhile ends without waiting for the user.
    if (made && !Application::endRequested())
        m_prompts.message(QStringLiteral("提示"), QStringLiteral("数据备份完毕！"), Prompts::Icon::None);
}

void TfrmMain::ActRecoveryExecute()
{
    const QString chosen =
        m_prompts.openFile(QString(), QStringLiteral("*.FDB"), m_dialogFolders.folder(DialogFolders::Dialog::Restore));
    if (chosen.isEmpty())
        return;
    m_dialogFolders.chosenFile(DialogFolders::Dialog::Restore, chosen);
    maintenance::placeRestore(m_workspace.db(), chosen, m_homeFolder.isEmpty() ? m_programFolder : m_homeFolder);
    m_prompts.message(QStringLiteral("提示"), QStringLiteral("数据恢复,系统退出，自动重新登陆系统！"), Prompts::Icon::None);
    m_shell.startProgram(m_programFolder + QStringLiteral("Recovery"), {});
    m_workspace.db().close();
    m_askBeforeClosing = false;
    close();
}

void TfrmMain::ActAboutExecute()
{
    TFrmAbout window(m_shell, this);
    window.setDataPlace(m_workspace.db().name());
    window.exec();
}

void TfrmMain::ActHelpExecute()
{
    m_shell.openUrl(TFrmAbout::demonstrationPage());
}

// A restore loads the tree again: an item being edited is saved first, as leaving it does.
// Restoring goes with the right to delete, which the delete action shows.
void TfrmMain::ActRecycleBinExecute()
{
    m_workspace.saveBeforeLeaving();
    tree::RecycleBin bin(m_workspace);
    TfrmRecycleBin window(bin, m_workspace.db(), m_prompts, m_actions->ActDel->isVisible(), m_user.isAdministrator(),
                          this);
    window.exec();
    // In a large tree the item restored comes in with a later part of the load.
    if (window.restoredKey())
        m_desk->selectWhenIn(window.restoredKey());
}

// Every row with the selected item a tick away, or (onItem) that item's rows. Pruning
// commits: an item being edited is saved first.
void TfrmMain::showRecord(bool onItem)
{
    m_workspace.saveBeforeLeaving();
    const tree::Node *node = m_workspace.selected();
    if (onItem && !node)
        return;
    TfrmRecord window(m_workspace.db(), m_prompts, m_dialogFolders, node ? m_workspace.keyOf(node).toLongLong() : 0,
                      node ? node->text : QString(), onItem, this);
    window.exec();
}
