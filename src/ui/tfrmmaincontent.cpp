// The main window's handlers for the viewer, attaching files, scanning and earlier versions.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "ui/mainactions.h"
#include "ui/prompts.h"
#include "ui/scanprogress.h"
#include "ui/tfrmscan.h"
#include "ui/tfrmversions.h"
#include "ui/viewerpanel.h"
#include "users/currentuser.h"

#include <QAction>
#include <QFileInfo>

// The workspace's move to another current item refreshes the viewer through the same handler that
// follows a scroll of the item data set.
void TfrmMain::currentItemChanged()
{
    ClientDataSetAfterScroll();
}

void TfrmMain::ClientDataSetAfterScroll()
{
    const store::ClientDataSet &items = m_workspace.items();
    // The file's own name: the path it was attached from, or the title an import gave it.
    const QString fileName = QFileInfo(store::trimmed(items.asText(store::item::FileName))).fileName();
    // With no file name stored, the trimmed title is passed as the name instead, along with the
    // item's kind code and extension.
    m_viewer->showItem(items.asInt(store::item::KindCode), items.asText(store::item::Ext),
                       fileName.isEmpty() ? store::trimmed(items.asText(store::item::Title)) : fileName);
    m_workspace.recordView();
}

void TfrmMain::SpeedButton1Click()
{
    // Nothing is asked when attaching is not possible now; the same check guards scanning and
    // versions below.
    if (!m_attaching.canAttach())
        return;
    const QString path = m_prompts.openFile(QString(), QString(), m_dialogFolders.folder(DialogFolders::Dialog::Attach));
    // An empty path ends here, before the folder is remembered or anything attached.
    if (path.isEmpty())
        return;
    // Remembered only for a chosen file, so the next attach dialog opens in that folder.
    m_dialogFolders.chosenFile(DialogFolders::Dialog::Attach, path);
    const content::Attaching::Preview preview = m_attaching.attach(path);
    // The viewer shows what attach returned (path, extension, object), not the chosen path itself.
    m_viewer->previewFile(preview.path, preview.ext, preview.object);
}

void TfrmMain::ActScanExecute()
{
    if (!m_attaching.canAttach())
        return;
    // The scan window works in the view folder; its callback turns the scanned pages into one
    // preview and shows it like a file chosen by hand.
    TfrmScan::run(m_prompts, m_viewFolder.path(), [this](const std::vector<scanning::ScannedPage> &pages) {
        const content::Attaching::Preview preview = attachScannedPages(pages, m_attaching, m_viewFolder, this);
        m_viewer->previewFile(preview.path, preview.ext, preview.object);
    }, this);
}

// An item being edited is saved first: making a version current saves the item.
void TfrmMain::ActVersionsExecute()
{
    if (!m_attaching.canAttach())
        return;
    m_workspace.saveBeforeLeaving();
    TfrmVersions window(m_workspace, m_exporting, m_prompts, m_dialogFolders,
                        {m_actions->ActAdd->isVisible(), m_actions->ActExportFile->isVisible(), m_user.isAdministrator()}, this);
    // The versions window runs to its end before the shown version is read.
    window.exec();
    const content::FileVersion &shown = window.shown();
    // With id 0 the viewer is left as it was.
    if (shown.id == 0)
        return;
    // The version's file is placed through versionFile in the view folder and previewed with no
    // object.
    m_viewer->previewFile(content::versionFile(m_workspace, shown, m_viewFolder), shown.ext, nullptr);
}

void TfrmMain::SpeedButton2Click()
{
    m_viewer->activate(m_workspace.currentKey());
}

void TfrmMain::SpeedButton4Click()
{
    m_viewer->pageUp();
}

void TfrmMain::SpeedButton5Click()
{
    m_viewer->pageDown();
}
