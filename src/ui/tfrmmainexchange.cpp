// The main window's handlers for export and import.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "ui/application.h"
#include "ui/mainactions.h"
#include "ui/prompts.h"
#include "ui/replacequestion.h"
#include "ui/tloadingform.h"
#include "ui/unstorablenames.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

void TfrmMain::ActExportFileExecute()
{
    // With no node selected nothing happens and no prompt appears.
    if (!m_workspace.selected())
        return;
    // An item without a stored file is told so instead of being offered a save dialog.
    if (!m_exporting.selectedHasStoredFile()) {
        m_prompts.message(QStringLiteral("提示"), QStringLiteral("该项目没有保存文件，无可导出。"), Prompts::Icon::None);
        return;
    }
    // The dialog opens on the last export folder with the proposed name appended: folder "D:/out"
    // and name "plan.pdf" give "D:/out/plan.pdf".
    const QString path = m_prompts.saveFile(
        QString(), m_dialogFolders.folder(DialogFolders::Dialog::Export) + QLatin1Char('/') + m_exporting.proposedName(),
        QString());
    if (path.isEmpty())
        return;
    m_dialogFolders.chosenFile(DialogFolders::Dialog::Export, path);
    // The folder is remembered before this question, so it stays remembered even when the user
    // declines to replace.
    if (!replaceAllowed(m_prompts, path))
        return;
    // The success message appears only when exportSelected returns true.
    if (m_exporting.exportSelected(path))
        m_prompts.message(QStringLiteral("提示"), QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)),
                          Prompts::Icon::Information);
}

void TfrmMain::ActExportDirectoryExecute()
{
    if (!m_workspace.selected())
        return;
    const QString folder = m_prompts.chooseFolder(QString(), m_dialogFolders.folder(DialogFolders::Dialog::Export));
    if (folder.isEmpty())
        return;
    m_dialogFolders.chosenFolder(DialogFolders::Dialog::Export, folder);
    // The count of files written is reported even when it is 0.
    const int written = m_exporting.exportBranch(folder);
    m_prompts.message(QStringLiteral("提示"),
                      QStringLiteral("已导出 %1 个文件到 %2").arg(written).arg(QDir::toNativeSeparators(folder)),
                      Prompts::Icon::Information);
}

void TfrmMain::ActImportDirectoryExecute()
{
    const QString folder = m_prompts.chooseFolder(QString(), m_dialogFolders.folder(DialogFolders::Dialog::Import));
    if (folder.isEmpty())
        return;
    // The chosen folder's parent is remembered, so the next dialog opens beside it: choosing
    // "D:/scans/batch" remembers "D:/scans".
    m_dialogFolders.chosenFolder(DialogFolders::Dialog::Import, QFileInfo(folder).absolutePath());
    // The folder is imported under the selected node, which may be null.
    importFiles({folder}, m_workspace.selected());
}

// Files may be imported by a user with the right, while no item is being edited.
bool TfrmMain::importAllowed() const
{
    return m_actions->ActImportDirectory->isVisible() && m_import.canStart();
}

void TfrmMain::TreeViewDropFiles(tree::Node *target, const QStringList &paths)
{
    // Dropped files pass the same check as the tree's acceptsFiles; a refused drop imports
    // nothing.
    if (importAllowed())
        importFiles(paths, target);
}

void TfrmMain::importFiles(const QStringList &paths, tree::Node *under)
{
    const content::FolderImport::Plan plan = m_import.plan(paths);
    // Names that cannot be stored make this a replacing import, and only after the user confirms
    // them; declining imports nothing.
    const bool replace = !plan.unstorable.isEmpty();
    if (replace && !confirmReplacingUnstorable(m_prompts, plan.unstorable))
        return;
    // Declared outside the block so they outlive the busy scope and the popup.
    content::FolderImport::Outcome outcome;
    bool closeAfter = false;
    {
        // A close asked for meanwhile is done only after an import that ended without an error.
        BusyState::Scope busy(m_busy, BusyState::Work::Import);
        TLoadingForm popup(this);
        popup.start(QStringLiteral("导入中..."));
        // The busy state points at this popup only while the block lasts.
        m_busy.popup = &popup;
        // Each progress step goes to the popup, whose answer the callback hands back to the
        // import: after the 3rd of 10 files it gets (3, 10, name).
        outcome = m_import.run(plan, under, replace, [&popup](int done, int total, const QString &name) {
            return popup.progress(done, total, name);
        });
        // Read while the busy scope still holds, before it ends with the block.
        closeAfter = m_busy.closeWhenDone;
    }
    // Focus returns to the tree and the indexer is woken whatever the outcome.
    m_ui->TreeView->setFocus();
    if (m_indexer)
        m_indexer->wake();
    // A close asked for during the import is carried out now, and no summary is shown.
    if (closeAfter) {
        close();
        return;
    }
    // A stopped import tells how many items were done and where it stopped; a finished one lists
    // renamed names; neither shows once the program is asked to end.
    if (outcome.stopped() && !Application::endRequested())
        m_prompts.message(QStringLiteral("提示"),
                          QStringLiteral("已导入 %1 项，已取消。\n停在：%2")
                              .arg(outcome.done)
                              .arg(QDir::toNativeSeparators(outcome.stoppedBefore)),
                          Prompts::Icon::Information);
    else if (!Application::endRequested())
        tellRenamed(m_prompts, plan.renamed);
}
