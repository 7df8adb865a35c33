// The main window's handlers for creating, editing, deleting and moving items.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "ui/containerview.h"
#include "ui/documenttreemodel.h"
#include "ui/prompts.h"
#include "ui/statuspanels.h"
#include "ui/treepane.h"
#include "ui/viewerpanel.h"

#include <QApplication>

void TfrmMain::ActEditExecute()
{
    m_editing.edit();
    selectTitleForEditing();
}

void TfrmMain::ActPostExecute()
{
    saveItem();
    // Saved from the title or the remark (Enter, Ctrl+S), the arrow keys walk the tree again.
    QWidget *focus = QApplication::focusWidget();
    if (focus == m_ui->DBEdit1 || focus == m_ui->DBMemo1)
        m_ui->TreeView->setFocus(Qt::OtherFocusReason);
}

// A save that drops the item's oldest versions says so as it happens.
void TfrmMain::saveItem()
{
    if (const QString note = m_attaching.save(); !note.isEmpty())
        m_status->showNote(note, 15000);
}

void TfrmMain::ActCancelExecute()
{
    m_editing.cancel();
}

void TfrmMain::ActAddExecute()
{
    insertItem(tree::ItemEditing::Insertion::Add);
}

void TfrmMain::ActAdd2Execute()
{
    insertItem(tree::ItemEditing::Insertion::AddChild);
}

void TfrmMain::ActUpInsertExecute()
{
    insertItem(tree::ItemEditing::Insertion::Above);
}

void TfrmMain::ActDownInsertExecute()
{
    insertItem(tree::ItemEditing::Insertion::Below);
}

void TfrmMain::insertItem(tree::ItemEditing::Insertion insertion)
{
    // The viewer follows the current item to the new one, which holds no file.
    m_editing.insert(insertion);
    m_ui->TreeView->setFocus();
    // The whole "New Item" is selected, so that typing replaces it.
    m_ui->DBEdit1->setFocus();
    m_ui->DBEdit1->selectAll();
}

void TfrmMain::ActDelExecute()
{
    if (!m_removal.canRemoveSelected()
        || !m_prompts.confirm(QStringLiteral("提示"), m_removal.questionForSelected(), Prompts::Icon::None))
        return;
    m_ui->TreeView->setFocus();
    m_removal.removeSelected();
}

void TfrmMain::ActUpExecute()
{
    m_moves.moveUp();
}

void TfrmMain::ActDownExecute()
{
    m_moves.moveDown();
}

void TfrmMain::TreeViewDragDrop(tree::Node *target)
{
    if (!m_moves.canDrop())
        return;
    if (!m_prompts.confirm(QStringLiteral("提示"), QStringLiteral("确认要移动此项吗？"), Prompts::Icon::None))
        return;
    m_moves.drop(target);
    if (target && m_workspace.selected() && m_workspace.selected()->parent == target)
        m_tree->expand(target);
}

// F2, the button and a double-click: the title is ready to be typed over.
void TfrmMain::selectTitleForEditing()
{
    if (m_workspace.items().state() != store::CachedDataSet::State::Edit)
        return;
    m_ui->DBEdit1->setFocus(Qt::ShortcutFocusReason);
    m_ui->DBEdit1->selectAll();
}
