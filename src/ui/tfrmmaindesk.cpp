// The main window's desk habits: the keys of a Qt program, double-click to rename,
// whole titles in tooltips, drag feedback, and the window remembered between starts.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

#include "content/filekind.h"
#include "content/filestore.h"
#include "content/preview.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "ui/deskstate.h"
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

// The whole title, and for an item with a stored file its kind and size.
QString TfrmMain::nodeToolTip(const tree::Node *node)
{
    if (!node)
        return {};
    QString tip = node->text;
    const store::ClientDataSet &items = m_workspace.items();
    const qint64 size = content::storedFileSize(m_workspace.db(), store::toInt(items.valueOf(node->bookmark, items.kindCode)));
    if (size > 0) {
        const QString ext = store::trimmed(store::toText(items.valueOf(node->bookmark, items.ext)));
        const QString kind = content::fileKind(ext) == content::FileKind::Image ? QStringLiteral("图片")
                             : content::fileKind(ext) == content::FileKind::Pdf ? QStringLiteral("PDF 文档")
                                                                                 : QStringLiteral("文档");
        tip += QStringLiteral("\n%1（%2），%3").arg(kind, ext.isEmpty() ? QStringLiteral("无扩展名") : ext,
                                                    content::sizeText(size));
    }
    return tip;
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

QString TfrmMain::deskKey()
{
    return m_workspace.db().name();
}

void TfrmMain::restoreDesk()
{
    m_deskKey = deskKey();
    const DeskState state = readDeskState(m_deskKey, m_user.userId);
    if (!state.geometry.isEmpty())
        restoreGeometry(state.geometry);
    if (!state.splitter.isEmpty())
        m_ui->Splitter1->restoreState(state.splitter);
    // Items gone or no longer this user's are skipped.
    for (const qint64 key : state.expanded) {
        if (tree::Node *node = m_workspace.nodeOf(key))
            m_ui->TreeView->expand(m_treeModel->indexOf(node));
    }
    if (tree::Node *node = state.selected ? m_workspace.nodeOf(state.selected) : nullptr)
        m_workspace.select(node);
}

void TfrmMain::rememberDesk()
{
    if (!m_shown || m_user.userId.isEmpty() || m_deskKey.isEmpty())
        return;
    DeskState state;
    state.geometry = saveGeometry();
    state.splitter = m_ui->Splitter1->saveState();
    std::vector<const tree::Node *> pending{m_workspace.tree().root()};
    while (!pending.empty()) {
        const tree::Node *node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->childCount(); ++i) {
            const tree::Node *child = node->child(i);
            if (!child->expanded)
                continue;
            state.expanded.push_back(keyOfNode(child));
            pending.push_back(child);
        }
    }
    state.selected = keyOfNode(m_workspace.selected());
    writeDeskState(m_deskKey, m_user.userId, state);
}
