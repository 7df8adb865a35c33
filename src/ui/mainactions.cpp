/*
 * Builds every action of the main window once, then shows it through entries of its own in the
 * menu bar and the toolbar, and as itself in the popup menu. Each entry runs its action and copies
 * the action's enabled and visible state, so code that changes the actions changes every place
 * they appear. applyStateRule enables editing actions by the data set's state; applyRights shows
 * or hides them by the user's rights, then tidies the toolbar's separators. The constructor must
 * create all actions before the keys, bars and popup are built, since those read the members.
 */
#include "ui/mainactions.h"

#include "ui/icons.h"
#include "users/functionrights.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The size asked of the theme for every action's picture, and the toolbar's icon size.
constexpr int ActionIconSize = 24;

// A menu or toolbar entry with a caption of its own that stands for an action:
// it runs the action and follows its enabled and visible state.
QAction *entryFor(QAction *action, const QString &caption, QObject *owner, const QIcon &icon = {})
{
    // A null icon argument means the action's own picture; owner parents the entry, so the entry
    // goes with its menu or toolbar.
    auto *entry = new QAction(icon.isNull() ? action->icon() : icon, caption, owner);
    // A menu shows the action's key beside the caption; the entry's own key counts only
    // inside its menu, so the key belongs to the action everywhere else.
    const QKeySequence key = action->shortcut().isEmpty() ? QKeySequence(action->property("shownKey").toString())
                                                           : action->shortcut();
    // The key is copied only onto menu entries, in WidgetShortcut context, so the menu can show it
    // beside the caption; a toolbar entry carries no key.
    if (qobject_cast<QMenu *>(owner) && !key.isEmpty()) {
        entry->setShortcut(key);
        entry->setShortcutContext(Qt::WidgetShortcut);
    }
    // E.g. "ActAddEntry": each entry can be found by its action's name.
    entry->setObjectName(action->objectName() + QStringLiteral("Entry"));
    entry->setToolTip(action->toolTip());
    entry->setStatusTip(action->statusTip());
    // follow copies the state rather than binding it, so it runs once now and again on each of the
    // three change signals.
    auto follow = [entry, action] {
        entry->setEnabled(action->isEnabled());
        entry->setVisible(action->isVisible());
    };
    follow();
    QObject::connect(action, &QAction::changed, entry, follow);
    QObject::connect(action, &QAction::visibleChanged, entry, follow);
    QObject::connect(action, &QAction::enabledChanged, entry, follow);
    // Triggering goes through the action, so its own handlers run whichever menu or toolbar entry
    // the user picked.
    QObject::connect(entry, &QAction::triggered, action, [action] { action->trigger(); });
    return entry;
}

}

MainActions::MainActions(QMainWindow *window)
    : m_window(window)
{
    // Every hint is the caption; two captions end in a blank that belongs to them.
    ActAdd = create("ActAdd", QStringLiteral("增加项目"), QStringLiteral("actions/document-new"), true);
    ActAdd2 = create("ActAdd2", QStringLiteral("增加子项目"), QStringLiteral("actions/list-add"), true);
    ActUpInsert = create("ActUpInsert", QStringLiteral("在上方插入项目 "), QStringLiteral("actions/go-top"), true);
    ActDownInsert = create("ActDownInsert", QStringLiteral("在下方插入项目 "), QStringLiteral("actions/go-bottom"), true);
    ActDel = create("ActDel", QStringLiteral("删除"), QStringLiteral("actions/edit-delete"), true);
    ActEdit = create("ActEdit", QStringLiteral("修改"), QStringLiteral("apps/accessories-text-editor"), true);
    // Save and Cancel start disabled; applyStateRule enables them while a row is edited or
    // inserted.
    ActPost = create("ActPost", QStringLiteral("保存"), QStringLiteral("actions/document-save"), false);
    ActCancel = create("ActCancel", QStringLiteral("取消"), QStringLiteral("actions/edit-undo"), false);
    ActUp = create("ActUp", QStringLiteral("上移"), QStringLiteral("actions/go-up"), true);
    ActDown = create("ActDown", QStringLiteral("下移"), QStringLiteral("actions/go-down"), true);
    ActClose = create("ActClose", QStringLiteral("退出"), QStringLiteral("actions/system-log-out"), true);
    ActUser = create("ActUser", QStringLiteral("用户管理"), QStringLiteral("apps/system-users"), true);
    ActUpdatePWD = create("ActUpdatePWD", QStringLiteral("密码更改"), QStringLiteral("actions/system-lock-screen"), true);
    ActBackUp = create("ActBackUp", QStringLiteral("数据备份"), QStringLiteral("devices/media-floppy"), true);
    ActRecovery = create("ActRecovery", QStringLiteral("数据恢复"), QStringLiteral("actions/view-refresh"), true);
    ActAbout = create("ActAbout", QStringLiteral("关于"), QStringLiteral("apps/help-browser"), true);
    ActHelp = create("ActHelp", QStringLiteral("演示"), QStringLiteral("apps/internet-web-browser"), true);
    ActExportFile = create("ActExportFile", QStringLiteral("导出当前文档"), QStringLiteral("actions/document-save-as"), true);
    ActExportDirectory = create("ActExportDirectory", QStringLiteral("导出当前目录"), QStringLiteral("places/folder-saved-search"), true);
    ActImportDirectory = create("ActImportDirectory", QStringLiteral("导入目录"), QStringLiteral("actions/document-open"), true);
    ActScan = create("ActScan", QStringLiteral("扫描"), QStringLiteral("devices/camera-photo"), true);
    ActRecycleBin = create("ActRecycleBin", QStringLiteral("回收站"), QStringLiteral("places/user-trash"), true);
    ActVersions = create("ActVersions", QStringLiteral("历史版本"), QStringLiteral("actions/appointment"), true);
    ActRole = create("ActRole", QStringLiteral("权限"), QStringLiteral("emblems/emblem-readonly"), true);
    ActRecord = create("ActRecord", QStringLiteral("操作记录"), QStringLiteral("actions/document-properties"), true);
    ActItemRecord = create("ActItemRecord", QStringLiteral("查看记录"), QStringLiteral("actions/document-properties"), true);

    // These read the action members set above, so they must come after them.
    setShortcuts(window);
    createMenuBar(window);
    createToolBar(window);
    createPopupMenu(window);
}

// The keys of a desktop program, on the actions themselves: a disabled or hidden action
// takes no key, and a modal window takes the keys while it is open.
void MainActions::setShortcuts(QMainWindow *window)
{
    ActPost->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ActCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    ActEdit->setShortcut(QKeySequence(Qt::Key_F2));
    // Insert adds an item and Ctrl+Insert a child item; Ctrl+Up and Ctrl+Down move it.
    ActAdd->setShortcut(QKeySequence(Qt::Key_Insert));
    ActAdd2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    ActUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    ActDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    // Delete is the tree's own key (in a text box it deletes a character); the menu says it.
    ActDel->setProperty("shownKey", QKeySequence(Qt::Key_Delete).toString());
    // Added to the window, the actions' keys work there, including those of actions that appear
    // only in the popup menu.
    window->addActions(all());
}

QAction *MainActions::create(const char *name, const QString &caption, const QString &icon, bool enabled)
{
    // The window owns every action; tooltip and status tip both repeat the caption, and entryFor
    // copies them onto each entry.
    auto *action = new QAction(themeIcon(icon, ActionIconSize), caption, m_window);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(caption);
    action->setStatusTip(caption);
    action->setEnabled(enabled);
    return action;
}

QList<QAction *> MainActions::all() const
{
    // Every one of the 26 action members, in the order they are declared.
    return {ActAdd, ActAdd2, ActUpInsert, ActDownInsert, ActDel, ActEdit, ActPost,
            ActCancel, ActUp, ActDown, ActClose, ActUser, ActUpdatePWD, ActBackUp,
            ActRecovery, ActAbout, ActHelp, ActExportFile, ActExportDirectory,
            ActImportDirectory, ActScan, ActRecycleBin, ActVersions, ActRole, ActRecord, ActItemRecord};
}

void MainActions::createMenuBar(QMainWindow *window)
{
    // The menus hold entries rather than the actions, so each caption can carry an accelerator
    // letter of its own.
    QMenuBar *bar = window->menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    bar->setFixedHeight(24);
    bar->setFont(QFont(QStringLiteral("Tahoma")));

    // Alt+F opens it: an accelerator on a Chinese character could not be typed.
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    // Letters are unique within each menu only; the same letter recurs across menus and on the
    // toolbar.
    file->addAction(entryFor(ActAdd, QStringLiteral("增加项目(&Z)"), file));
    file->addAction(entryFor(ActAdd2, QStringLiteral("增加子项目(&Y)"), file));
    file->addSeparator();
    file->addAction(entryFor(ActUpInsert, QStringLiteral("在上方插入项目 (&X)"), file));
    file->addAction(entryFor(ActDownInsert, QStringLiteral("在下方插入项目 (&W)"), file));
    file->addSeparator();
    file->addAction(entryFor(ActDel, QStringLiteral("删除(&V)"), file));
    file->addAction(entryFor(ActEdit, QStringLiteral("修改(&U)"), file));
    file->addSeparator();
    file->addAction(entryFor(ActPost, QStringLiteral("保存(&T)"), file));
    file->addAction(entryFor(ActCancel, QStringLiteral("取消(&S)"), file));
    file->addSeparator();
    file->addAction(entryFor(ActUp, QStringLiteral("上移(&R)"), file));
    file->addAction(entryFor(ActDown, QStringLiteral("下移(&Q)"), file));
    file->addSeparator();
    file->addAction(entryFor(ActScan, QStringLiteral("扫描(&O)"), file));
    file->addAction(entryFor(ActVersions, QStringLiteral("历史版本(&N)"), file));
    file->addSeparator();
    file->addAction(entryFor(ActClose, QStringLiteral("退出(&P)"), file));

    // Not every action is in the menu bar; the export and import actions are on the toolbar and
    // the popup only.
    QMenu *maintenance = bar->addMenu(QStringLiteral("系统维护(&Z)"));
    maintenance->addAction(entryFor(ActUser, QStringLiteral("用户管理(&Z)"), maintenance));
    maintenance->addAction(entryFor(ActUpdatePWD, QStringLiteral("密码更改(&Y)"), maintenance));
    maintenance->addAction(entryFor(ActBackUp, QStringLiteral("数据备份(&X)"), maintenance));
    // The menu shows its own pictures for these two.
    maintenance->addAction(entryFor(ActRecovery, QStringLiteral("数据恢复(&W)"), maintenance,
                                    themeIcon(QStringLiteral("actions/edit-redo"), ActionIconSize)));
    maintenance->addSeparator();
    maintenance->addAction(entryFor(ActRecycleBin, QStringLiteral("回收站(&V)"), maintenance));
    maintenance->addAction(entryFor(ActRecord, QStringLiteral("操作记录(&U)"), maintenance));

    QMenu *help = bar->addMenu(QStringLiteral("帮助(&Y)"));
    help->addAction(entryFor(ActAbout, QStringLiteral("关于(&Z)"), help));
    help->addAction(entryFor(ActHelp, QStringLiteral("演示(&Y)"), help,
                             themeIcon(QStringLiteral("actions/go-jump"), ActionIconSize)));
}

void MainActions::createToolBar(QMainWindow *window)
{
    m_toolBar = window->addToolBar(QStringLiteral("ActionToolBar1"));
    m_toolBar->setObjectName(QStringLiteral("ActionToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setFixedHeight(51);
    m_toolBar->setIconSize(QSize(ActionIconSize, ActionIconSize));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A null action stands for a separator; tidySeparators later hides those left without a shown
    // group on one side.
    const QList<std::pair<QAction *, QString>> entries = {
        {ActAdd, QStringLiteral("增加项目(&T)")},
        {ActAdd2, QStringLiteral("增加子项目(&S)")},
        {nullptr, {}},
        {ActUpInsert, QStringLiteral("在上方插入项目 (&U)")},
        {ActDownInsert, QStringLiteral("在下方插入项目 (&R)")},
        {nullptr, {}},
        {ActUp, QStringLiteral("上移(&V)")},
        {ActDown, QStringLiteral("下移(&Q)")},
        {nullptr, {}},
        {ActDel, QStringLiteral("删除(&W)")},
        {ActEdit, QStringLiteral("修改(&P)")},
        {nullptr, {}},
        {ActPost, QStringLiteral("保存(&X)")},
        {ActCancel, QStringLiteral("取消(&O)")},
        {nullptr, {}},
        {ActExportFile, QStringLiteral("导出当前文档(&Y)")},
        {ActExportDirectory, QStringLiteral("导出当前目录(&N)")},
        {ActImportDirectory, QStringLiteral("导入目录(&M)")},
        {nullptr, {}},
        {ActClose, QStringLiteral("退出(&Z)")},
    };
    for (const auto &[action, caption] : entries) {
        if (action)
            m_toolBar->addAction(entryFor(action, caption, m_toolBar));
        else
            m_toolBar->addSeparator();
    }
}

void MainActions::createPopupMenu(QMainWindow *window)
{
    // Unlike the bars, the popup takes the actions themselves, so it shows their own captions and
    // keys; ActRole and ActItemRecord appear nowhere else.
    m_popup = new QMenu(window);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popup->addActions({ActAdd, ActAdd2, ActUpInsert, ActDownInsert, ActDel, ActUp, ActDown,
                         ActImportDirectory, ActScan, ActVersions, ActExportFile, ActExportDirectory, ActRole,
                         ActRecycleBin, ActItemRecord});
}

void MainActions::applyStateRule(store::CachedDataSet::State state)
{
    using State = store::CachedDataSet::State;
    // The values are set, not read back: a hidden action reads as disabled.
    const bool browsing = state == State::Browse;
    // Insert or Edit disables these four so a second change cannot start; a state that is neither
    // Browse, Edit nor Insert disables all six.
    for (QAction *action : {ActAdd, ActAdd2, ActDel, ActEdit})
        action->setEnabled(browsing);
    const bool editing = state == State::Edit || state == State::Insert;
    ActPost->setEnabled(editing);
    ActCancel->setEnabled(editing);
}

void MainActions::applyRights(const users::FunctionRights &rights, bool administrator,
                              const QList<QWidget *> &attachButtons)
{
    // Administrator tools are disabled for anyone else, while ActRole and ActItemRecord are hidden
    // outright.
    ActUser->setEnabled(administrator);
    ActBackUp->setEnabled(administrator);
    ActRecovery->setEnabled(administrator);
    ActRole->setVisible(administrator);
    ActRecord->setEnabled(administrator);
    ActItemRecord->setVisible(administrator);

    // Without the add right every action that adds, moves or saves is hidden, and with it the
    // buttons passed in.
    for (QAction *action : {ActAdd, ActAdd2, ActUpInsert, ActDownInsert, ActImportDirectory, ActScan, ActEdit,
                            ActUp, ActDown, ActPost})
        action->setVisible(rights.add);
    for (QWidget *button : attachButtons)
        button->setVisible(rights.add);
    // Only hidden here; with the add right this call leaves Cancel's visibility as it stands.
    if (!rights.add)
        ActCancel->setVisible(false);
    ActDel->setVisible(rights.remove);
    ActExportFile->setVisible(rights.exportFiles);
    ActExportDirectory->setVisible(rights.exportFiles);
    // Visibility must be set first: tidySeparators reads it. Only the toolbar is tidied.
    tidySeparators(m_toolBar);
}

// A separator shows only between two groups that each show something.
void MainActions::tidySeparators(QWidget *bar)
{
    // Example: [Add hidden, sep1, UpInsert shown, sep2, Del hidden, sep3, Post shown]: sep1 stays
    // hidden with nothing shown before it, sep2 becomes pending, sep3 takes its place, and Post
    // shows sep3 alone. A trailing separator is never shown.
    bool seenVisible = false;
    QAction *pending = nullptr;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            action->setVisible(false);
            if (seenVisible)
                pending = action;
        } else if (action->isVisible()) {
            if (pending)
                pending->setVisible(true);
            pending = nullptr;
            seenVisible = true;
        }
    }
}

void MainActions::triggerIfAvailable(QAction *action)
{
    // A double-click or a key of the tree skips the entries, so both checks are needed: a hidden
    // action or one the state rule disabled, e.g. Delete while a row is edited, does not run.
    if (action->isVisible() && action->isEnabled())
        action->trigger();
}
