#include "ui/tfrmmain.h"

#include "ui/treeloadfollower.h"

#include "ui_tfrmmain.h"

#include "store/database.h"
#include "ui/application.h"
#include "ui/connectionloss.h"
#include "ui/documenttreemodel.h"
#include "ui/errorbox.h"
#include "ui/prompts.h"
#include "ui/binsweep.h"
#include "ui/mainactions.h"
#include "ui/recordbinder.h"
#include "ui/statuspanels.h"
#include "ui/treeloadfollower.h"
#include "ui/treepane.h"
#include "ui/tloadingform.h"
#include "ui/viewerpanel.h"
#include "ui/windowwideinput.h"
#include "users/currentuser.h"
#include "users/functionrights.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>

TfrmMain::TfrmMain(store::Database &db, Prompts &prompts, Shell &shell, users::CurrentUser &user,
                   QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TfrmMain>())
    , m_prompts(prompts)
    , m_shell(shell)
    , m_user(user)
    , m_workspace(db)
    , m_documents(db, m_viewFolder)
    , m_editing(m_workspace)
    , m_removal(m_workspace)
    , m_moves(m_workspace)
    , m_attaching(m_workspace, m_viewFolder)
    , m_search(m_workspace)
    , m_exporting(m_workspace)
    , m_import(m_workspace, m_viewFolder)
    , m_programFolder(QCoreApplication::applicationDirPath() + QLatin1Char('/'))
{
    m_ui->setupUi(this);
    setCentralWidget(m_ui->Panel1);
    m_actions = std::make_unique<MainActions>(this);
    m_status = new StatusPanels(statusBar());

    QFont searchFont(QStringLiteral("宋体"));
    searchFont.setPixelSize(16);
    m_ui->Edit1->setFont(searchFont);
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(14);
    m_ui->DBEdit1->setFont(titleFont);
    m_ui->Panel2->setMinimumWidth(120);
    m_ui->Splitter1->setSizes({263, width() - 263});
    m_ui->Splitter1->setStretchFactor(1, 1);

    m_tree = std::make_unique<TreePane>(m_ui->TreeView, m_workspace);
    m_tree->renameAsked = [this] { MainActions::triggerIfAvailable(m_actions->ActEdit); };
    m_tree->deleteAsked = [this] { MainActions::triggerIfAvailable(m_actions->ActDel); };
    m_tree->menuAsked = [this](const QPoint &position) { TreeViewContextPopup(position); };
    m_tree->dropped = [this](tree::Node *target) { TreeViewDragDrop(target); };
    m_tree->acceptsFiles = [this] { return importAllowed(); };
    m_tree->filesDropped = [this](tree::Node *target, const QStringList &paths) { TreeViewDropFiles(target, paths); };
    m_desk = std::make_unique<Desk>(this, m_ui->Splitter1, m_ui->TreeView, m_tree->treeModel(), m_workspace);
    m_loadFollower = std::make_unique<TreeLoadFollower>(m_workspace, *m_status, *m_desk, m_prompts, m_busy);

    store::ClientDataSet &items = m_workspace.items();
    m_binder = new RecordBinder(items, items.title, items.memo, m_ui->DBEdit1, m_ui->DBMemo1,
                                [this] { m_editing.edit(); }, this);
    m_binder->refused = [this](const QString &why) { showNote(why); };
    m_viewer = std::make_unique<ViewerPanel>(m_documents, shell, m_ui->ScrollBoxContents, m_ui->SpeedButton4,
                                             m_ui->SpeedButton5, m_ui->Label4);
    m_workspace.addListener(this);
    m_workspace.saveOnLeave = [this] { saveItem(); };
    setConnectionLostHandler([this](const QString &text) { connectionLost(text); });
    connectActions();
    m_binSweep = new BinSweep(m_workspace, m_busy, this);
    // Enter saves in the title box and searches in the search box.
    connect(m_ui->DBEdit1, &QLineEdit::returnPressed, this,
            [this] { MainActions::triggerIfAvailable(m_actions->ActPost); });
    connect(m_ui->Edit1, &QLineEdit::returnPressed, m_ui->SpeedButton3, &QToolButton::click);
    setMinimumSize(640, 480);
    // The search keeps its height when the window is small; the others give way.
    m_ui->GroupBox1->setSizePolicy(m_ui->GroupBox1->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // Key preview and the window-wide wheel.
    auto *input = new WindowWideInput(this);
    input->wheelTurned = [this](int delta) { FormMouseWheel(delta); };
    input->f3Released = [this] { FormKeyUp(); };
}

DocumentTreeModel &TfrmMain::treeModel() const
{
    return m_tree->treeModel();
}

TfrmMain::~TfrmMain()
{
    // Also when the program ends without the window being closed (a signal, a test).
    if (isVisible())
        m_desk->remember();
    setConnectionLostHandler(nullptr);
    // The editors go after the window's own members: they must not call back into them.
    m_binder->refused = nullptr;
    m_workspace.removeListener(this);
}

void TfrmMain::connectActions()
{
    connect(m_actions->ActClose, &QAction::triggered, this, &QWidget::close);
    connect(m_actions->ActEdit, &QAction::triggered, this, &TfrmMain::ActEditExecute);
    connect(m_actions->ActAdd, &QAction::triggered, this, &TfrmMain::ActAddExecute);
    connect(m_actions->ActAdd2, &QAction::triggered, this, &TfrmMain::ActAdd2Execute);
    connect(m_actions->ActUpInsert, &QAction::triggered, this, &TfrmMain::ActUpInsertExecute);
    connect(m_actions->ActDownInsert, &QAction::triggered, this, &TfrmMain::ActDownInsertExecute);
    connect(m_actions->ActDel, &QAction::triggered, this, &TfrmMain::ActDelExecute);
    connect(m_actions->ActUp, &QAction::triggered, this, &TfrmMain::ActUpExecute);
    connect(m_actions->ActDown, &QAction::triggered, this, &TfrmMain::ActDownExecute);
    connect(m_actions->ActPost, &QAction::triggered, this, &TfrmMain::ActPostExecute);
    connect(m_actions->ActCancel, &QAction::triggered, this, &TfrmMain::ActCancelExecute);
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this, &TfrmMain::SpeedButton1Click);
    connect(m_ui->btnScan, &QToolButton::clicked, m_actions->ActScan, &QAction::trigger);
    connect(m_ui->btnVersions, &QToolButton::clicked, m_actions->ActVersions, &QAction::trigger);
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this, &TfrmMain::SpeedButton2Click);
    connect(m_ui->SpeedButton4, &QToolButton::clicked, this, &TfrmMain::SpeedButton4Click);
    connect(m_ui->SpeedButton5, &QToolButton::clicked, this, &TfrmMain::SpeedButton5Click);
    connect(m_ui->SpeedButton3, &QToolButton::clicked, this, &TfrmMain::SpeedButton3Click);
    connect(m_actions->ActExportFile, &QAction::triggered, this, &TfrmMain::ActExportFileExecute);
    connect(m_actions->ActExportDirectory, &QAction::triggered, this, &TfrmMain::ActExportDirectoryExecute);
    connect(m_actions->ActImportDirectory, &QAction::triggered, this, &TfrmMain::ActImportDirectoryExecute);
    connect(m_actions->ActScan, &QAction::triggered, this, &TfrmMain::ActScanExecute);
    connect(m_actions->ActRecycleBin, &QAction::triggered, this, &TfrmMain::ActRecycleBinExecute);
    connect(m_actions->ActRecord, &QAction::triggered, this, [this] { showRecord(false); });
    connect(m_actions->ActItemRecord, &QAction::triggered, this, [this] { showRecord(true); });
    connect(m_actions->ActVersions, &QAction::triggered, this, &TfrmMain::ActVersionsExecute);
    connect(m_actions->ActUser, &QAction::triggered, this, &TfrmMain::ActUserExecute);
    connect(m_actions->ActUpdatePWD, &QAction::triggered, this, &TfrmMain::ActUpdatePWDExecute);
    connect(m_actions->ActRole, &QAction::triggered, this, &TfrmMain::ActRoleExecute);
    connect(m_actions->ActBackUp, &QAction::triggered, this, &TfrmMain::ActBackUpExecute);
    connect(m_actions->ActRecovery, &QAction::triggered, this, &TfrmMain::ActRecoveryExecute);
    connect(m_actions->ActAbout, &QAction::triggered, this, &TfrmMain::ActAboutExecute);
    connect(m_actions->ActHelp, &QAction::triggered, this, &TfrmMain::ActHelpExecute);
    connect(m_ui->RadioContent, &QRadioButton::toggled, this, &TfrmMain::RadioGroup1Click);
}

// The connection to the server is gone (the server restarted, the network failed): the
// user may connect again, which reloads the tree and returns to the item selected, or
// end the program.
void TfrmMain::connectionLost(const QString &text)
{
    const store::CachedDataSet::State state = m_workspace.items().state();
    const bool editing = state == store::CachedDataSet::State::Edit || state == store::CachedDataSet::State::Insert;
    if (offerReconnect(m_prompts, text, editing, [this] { reconnect(); }))
        return;
    m_workspace.db().abandon();
    m_askBeforeClosing = false;
    close();
}

void TfrmMain::reconnect()
{
    const qint64 key = keyOfNode(m_workspace.selected());
    m_workspace.dropAttachedFile();
    m_workspace.db().reconnect();
    loadTree();
    if (key)
        m_desk->selectWhenIn(key);
}

qint64 TfrmMain::keyOfNode(const tree::Node *node) const
{
    return node ? m_workspace.keyOf(node).toLongLong() : 0;
}

void TfrmMain::setStatusPanelText(int panel, const QString &text)
{
    m_status->setText(panel, text);
}

QString TfrmMain::statusPanelText(int panel) const
{
    return m_status->text(panel);
}

void TfrmMain::showNote(const QString &text, int milliseconds)
{
    m_status->showNote(text, milliseconds);
}

// The toolbar's and the menus' status tips would take the whole status bar over, the
// user's name with it: the panels stay.
bool TfrmMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TfrmMain::FormShow()
{
    m_workspace.search().text.clear();
    m_workspace.dropAttachedFile();
    applyUserRights();
    // Shown, the search's controls know their sizes: the group never gets less.
    m_ui->GroupBox1->setMinimumHeight(
        qMax(m_ui->GroupBox1->minimumHeight(), m_ui->GroupBox1->layout()->totalMinimumSize().height()));
    // Wrong extensions are mended as the rows come in, before any file is shown or indexed
    // (TreeLoadFollower).
    loadTree();
    m_desk->restore(m_workspace.db().name(), m_user.userId);
    if (m_backgroundIndexing)
        startIndexing();
    m_binSweep->start();
}

// The window as the user leaves it is remembered for the next start.
void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    m_desk->remember();
    QMainWindow::closeEvent(event);
}

bool TfrmMain::mayClose()
{
    if (!m_askBeforeClosing || Application::endRequested())
        return true;
    if (!m_busy.allowsClosing(m_prompts))
        return false;
    if (!m_workspace.hasUnsavedChanges())
        return true;
    switch (m_prompts.choose(QStringLiteral("提示"), QStringLiteral("是否保存修改？"),
                             {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")},
                             Prompts::Icon::Question)) {
    case 0:
        // A save refused (the title check, the database) is said, and the window stays.
        return reportErrors(m_prompts, [this] { ActPostExecute(); });
    case 1:
        return reportErrors(m_prompts, [this] { ActCancelExecute(); });
    default:
        return false;
    }
}

// The full-text index is kept by a thread of its own, its progress in the status bar.
void TfrmMain::startIndexing()
{
    m_indexer = std::make_unique<fulltext::BackgroundIndexer>(m_workspace.db().name());
    m_status->follow(*m_indexer);
}

void TfrmMain::applyUserRights()
{
    const users::FunctionRights rights = users::readFunctionRights(m_workspace.db(), m_user.userId);
    m_actions->applyRights(rights, m_user.isAdministrator(), {m_ui->SpeedButton1, m_ui->btnScan});
}

void TfrmMain::loadTree()
{
    // One repaint for the whole tree.
    m_ui->TreeView->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { m_ui->TreeView->setUpdatesEnabled(true); });
    m_workspace.load(m_user.userId, m_user.isAdministrator());
    // A user who may see nothing is told why, instead of a blank tree.
    m_ui->TreeView->setEmptyText(m_user.isAdministrator()
                                     ? QString()
                                     : QStringLiteral("没有可以查看的项目，请联系管理员分配权限"));
    if (m_workspace.selected())
        m_ui->TreeView->setFocus();
}

void TfrmMain::selectionChanged(tree::Node *node)
{
    m_tree->showSelection(node);
}

void TfrmMain::stateChanged()
{
    DataSource1StateChange();
    // A save may have stored a file: the index reads it now rather than at its next round.
    if (m_indexer)
        m_indexer->wake();
}

void TfrmMain::valuesChanged()
{
    m_binder->refresh();
}

// The right button has already selected the node under the pointer (DocumentTreeView).
void TfrmMain::TreeViewContextPopup(const QPoint &position)
{
    m_actions->popupMenu()->popup(m_ui->TreeView->viewport()->mapToGlobal(position));
}

void TfrmMain::DataSource1StateChange()
{
    m_actions->applyStateRule(m_workspace.items().state());
}

void TfrmMain::FormMouseWheel(int delta)
{
    QScrollBar *bar = m_ui->ScrollBox1->verticalScrollBar();
    bar->triggerAction(delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

void TfrmMain::FormKeyUp()
{
    m_ui->SpeedButton3->click();
}
