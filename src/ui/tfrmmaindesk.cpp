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

namespace {

// Runs an action as its button would, only when this user sees it and may use it now.
void triggerIfAvailable(QAction *action)
{
    if (action->isVisible() && action->isEnabled())
        action->trigger();
}

}

void TfrmMain::connectDeskHabits()
{
    // Enter saves in the title box and searches in the search box.
    connect(m_ui->DBEdit1, &QLineEdit::returnPressed, this, [this] { triggerIfAvailable(m_actions->ActPost); });
    connect(m_ui->Edit1, &QLineEdit::returnPressed, m_ui->SpeedButton3, &QToolButton::click);
    // In the memo Tab moves on; Ctrl+Tab types a tab (see eventFilter).
    m_ui->DBMemo1->setTabChangesFocus(true);

    DocumentTreeView *view = m_ui->TreeView;
    // A double-click on an item renames it (as F2); elsewhere on its row it still folds.
    view->itemDoubleClicked = [this](const QModelIndex &index) {
        if (m_treeModel->node(index) == m_workspace.selected())
            triggerIfAvailable(m_actions->ActEdit);
    };
    view->deletePressed = [this] { triggerIfAvailable(m_actions->ActDel); };
    view->menuAsked = [this](const QPoint &position) { TreeViewContextPopup(position); };
    view->toolTipFor = [this](const QModelIndex &index) { return nodeToolTip(m_treeModel->node(index)); };
    view->acceptsNode = [this](const QModelIndex &target) {
        const tree::Node *dragged = m_workspace.selected();
        const tree::Node *onto = m_treeModel->node(target);
        return !(dragged && onto && dragged->isAncestorOf(onto));
    };
}

// The whole title, and what the item holds.
QString TfrmMain::nodeToolTip(const tree::Node *node)
{
    if (!node)
        return {};
    const store::ClientDataSet &items = m_workspace.items();
    const QString holds = content::storedFileSummary(m_workspace.db(), store::toInt(items.valueOf(node->bookmark, items.kindCode)),
                                                     store::toText(items.valueOf(node->bookmark, items.ext)));
    return holds.isEmpty() ? node->text : node->text + QLatin1Char('\n') + holds;
}

// F2, the button and a double-click: the title is ready to be typed over.
void TfrmMain::selectTitleForEditing()
{
    if (m_workspace.items().state() != store::CachedDataSet::State::Edit)
        return;
    m_ui->DBEdit1->setFocus(Qt::ShortcutFocusReason);
    m_ui->DBEdit1->selectAll();
}

// Ctrl+Tab in the memo types a tab, which Tab no longer does there.
bool TfrmMain::memoKey(QObject *watched, QEvent *event)
{
    if (watched != m_ui->DBMemo1 || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier || m_ui->DBMemo1->isReadOnly())
        return false;
    m_ui->DBMemo1->insertPlainText(QStringLiteral("\t"));
    return true;
}
