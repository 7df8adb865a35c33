// The main window's handlers for the viewer and attaching files.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "ui/prompts.h"
#include "ui/viewerpanel.h"

void TfrmMain::currentItemChanged()
{
    ClientDataSetAfterScroll();
}

void TfrmMain::ClientDataSetAfterScroll()
{
    const store::ClientDataSet &items = m_workspace.items();
    m_viewer->showItem(items.asInt(store::item::KindCode), items.asText(store::item::Ext));
}

void TfrmMain::SpeedButton1Click()
{
    if (!m_attaching.canAttach())
        return;
    const QString path = m_prompts.openFile(QString(), QString());
    if (path.isEmpty())
        return;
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
