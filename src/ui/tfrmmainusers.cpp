// The main window's handlers for the users' windows.

#include "ui/tfrmmain.h"

#include "ui/tfrmchangepass.h"
#include "ui/tfrmpower.h"
#include "ui/tfrmuser.h"
#include "users/currentuser.h"

// Both windows commit their work, which ends the lock of an item being edited here
// meanwhile: the workspace's commit takes it again.

void TfrmMain::ActUserExecute()
{
    TFrmUser window(m_workspace.db(), m_prompts, this);
    window.exec();
    m_workspace.commit();
}

void TfrmMain::ActUpdatePWDExecute()
{
    TfrmChangePass window(m_workspace.db(), m_user.userId, m_prompts, this);
    window.exec();
    m_workspace.commit();
}

void TfrmMain::ActRoleExecute()
{
    if (!m_workspace.selected())
        return;
    TFrmPower window(m_workspace, this);
    window.exec();
}
