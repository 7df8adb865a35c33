// The main window's desk habits: the keys of a Qt program, double-click to rename,
// whole titles in tooltips, drag feedback, and the window remembered between starts.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "content/filestore.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "ui/documenttreemodel.h"
#include "ui/mainactions.h"
#include "users/currentuser.h"

#include <QAction>
#include <QKeyEvent>

void TfrmMain::triggerIfAvailable(QAction *action)
{
    if (action->isVisible() && action->isEnabled())
        action->trigger();
}

void TfrmMain::connectDeskHabits()
{
    // Enter saves in the title box and searches in the search box.
    connect(m_ui->DBEdit1, &QLineEdit::returnPressed, this, [this] { triggerIfAvailable(m_actions->ActPost); });
    connect(m_ui->Edit1, &QLineEdit::returnPressed, m_ui->SpeedButton3, &QToolButton::click);
}

// F2, the button and a double-click: the title is ready to be typed over.
void TfrmMain::selectTitleForEditing()
{
    if (m_workspace.items().state() != store::CachedDataSet::State::Edit)
        return;
    m_ui->DBEdit1->setFocus(Qt::ShortcutFocusReason);
    m_ui->DBEdit1->selectAll();
}
