// The main window's handlers for editing and saving items.

#include "ui/tfrmmain.h"

#include "store/apperror.h"
#include "store/database.h"
#include "ui/viewerpanel.h"

void TfrmMain::ClientDataSetBeforePost()
{
    // Blanks are a title; only an empty one is refused.
    if (ClientDataSet.asText(store::item::Title).isEmpty())
        throw AppError(QStringLiteral("标题不能为空！"));
}

void TfrmMain::IBQuery1NewRecord()
{
    ClientDataSet.setValue(store::item::Property, qint64(0));
}

void TfrmMain::ActEditExecute()
{
    ClientDataSet.edit();
}

void TfrmMain::ActPostExecute()
{
    try {
        ClientDataSet.post();
        ClientDataSet.applyUpdates();
        m_db.commitRetaining();
        if (tree::Node *node = selectedNode())
            m_tree.setText(node, store::trimmed(ClientDataSet.asText(store::item::Title)));
        storeAttachedFile();
    } catch (...) {
        // The viewer shows what is stored, whatever became of the save.
        ClientDataSetAfterScroll();
        throw;
    }
    ClientDataSetAfterScroll();
}

void TfrmMain::ActCancelExecute()
{
    ClientDataSet.cancel();
    m_pendingFile = false;
    m_attached = {};
}
