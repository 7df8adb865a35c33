// The main window's handlers for the viewer and attaching files.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "ui/prompts.h"
#include "ui/viewerpanel.h"

#include <QFileInfo>

void TfrmMain::currentItemChanged()
{
    ClientDataSetAfterScroll();
}

void TfrmMain::ClientDataSetAfterScroll()
{
    const store::ClientDataSet &items = m_workspace.items();
    // The file's own name: the path it was attached from, or the title an import gave it.
    const QString fileName = QFileInfo(store::trimmed(items.asText(store::item::FileName))).fileName();
    m_viewer->showItem(items.asInt(store::item::KindCode), items.asText(store::item::Ext),
                       fileName.isEmpty() ? store::trimmed(items.asText(store::item::Title)) : fileName);
}

void TfrmMain::SpeedButton1Click()
{
    if (!m_attaching.canAttach())
        return;
    const QString path = m_prompts.openFile(QString(), QString(), m_dialogFolders.folder(DialogFolders::Dialog::Attach));
    if (path.isEmpty())
        return;
    m_dialogFolders.chosenFile(DialogFolders::Dialog::Attach, path);
    const content::Attaching::Preview preview = m_attaching.attach(path);
    m_viewer->previewFile(preview.path, preview.ext, preview.object);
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
