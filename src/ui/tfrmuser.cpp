/*
 * The users dialog edits m_accounts' cached user rows through a grid and two edit boxes, with
 * three right ticks per user. The data set drives the window through three callbacks set at the
 * end of the constructor and cleared in the destructor. Moving the current row redraws the editors
 * and ticks, a state change enables the actions for browsing or editing, and a data change redraws
 * the editors. The accounts open on the first show, not in the constructor. m_showing stops the
 * grid's row changes, made while a record is shown, from moving the data set in turn.
 */
#include "ui/tfrmuser.h"

#include "ui_tfrmuser.h"

#include "ui/gb2312validator.h"
#include "ui/icons.h"
#include "ui/prompts.h"
#include "ui/userlistmodel.h"
#include "users/fielderror.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolTip>

using State = store::CachedDataSet::State;

TFrmUser::TFrmUser(store::Database &db, Prompts &prompts, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFrmUser>())
    , m_prompts(prompts)
    , m_accounts(db)
{
    m_ui->setupUi(this);
    // The buttons carry their captions beside their icons.
    m_ui->ActionToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Each action goes onto the tool bar in this order, with separators, and takes the given
    // string as its object name.
    ActAdd = addAction("ActAdd", QStringLiteral("增加"), QStringLiteral("actions/document-new"));
    ActDel = addAction("ActDel", QStringLiteral("删除"), QStringLiteral("actions/edit-delete"));
    ActEdit = addAction("ActEdit", QStringLiteral("修改"), QStringLiteral("apps/accessories-text-editor"));
    ActResetPassword = addAction("ActResetPassword", QStringLiteral("重设密码"), QStringLiteral("actions/lock"));
    m_ui->ActionToolBar1->addSeparator();
    ActPost = addAction("ActPost", QStringLiteral("保存"), QStringLiteral("actions/document-save"));
    ActCancel = addAction("ActCancel", QStringLiteral("取消"), QStringLiteral("actions/edit-undo"));
    m_ui->ActionToolBar1->addSeparator();
    ActExit = addAction("ActExit", QStringLiteral("退出"), QStringLiteral("actions/system-log-out"));
    connect(ActAdd, &QAction::triggered, this, &TFrmUser::ActAddExecute);
    connect(ActDel, &QAction::triggered, this, &TFrmUser::ActDelExecute);
    connect(ActEdit, &QAction::triggered, this, &TFrmUser::ActEditExecute);
    connect(ActResetPassword, &QAction::triggered, this, &TFrmUser::ActResetPasswordExecute);
    connect(ActPost, &QAction::triggered, this, &TFrmUser::ActPostExecute);
    connect(ActCancel, &QAction::triggered, this, &TFrmUser::ActCancelExecute);
    connect(ActExit, &QAction::triggered, this, &QDialog::reject);

    store::CachedDataSet &users = m_accounts.users();
    // The model shows the user ID and name columns of the cached data set.
    m_model = new UserListModel(users, users::UserAccounts::UserId, users::UserAccounts::UserName, this);
    QTableView *grid = m_ui->DBGridEh1;
    grid->setModel(m_model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, 127);
    grid->setColumnWidth(1, 131);
    // Choosing a row moves the data set. showRecord sets m_showing so its own setCurrentIndex is
    // not taken as a choice.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (!m_showing && current.isValid())
            m_accounts.users().moveTo(current.row());
    });

    // The three rights are listed in the order RightTicks holds them: item i here is tick i when
    // reading and when saving.
    for (const QString &right : {QStringLiteral("增加文档"), QStringLiteral("删除文档"), QStringLiteral("导出文档")}) {
        auto *item = new QListWidgetItem(right, m_ui->CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // What a box cannot hold is said beside it, never dropped without a word.
    const std::pair<QLineEdit *, int> boxes[] = {{m_ui->DBEdit1, users::UserAccounts::UserId},
                                                 {m_ui->DBEdit2, users::UserAccounts::UserName}};
    for (const auto &[box, field] : boxes) {
        // Each validator is sized by its field's size in the data set.
        auto *validator = new Gb2312Validator(users.field(field).size, box);
        box->setValidator(validator);
        auto say = [box](const QString &why) {
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), why, box);
        };
        // Both a cut made by the validator and input the box rejects show their reason as a
        // tooltip just below the box.
        validator->onCut = say;
        connect(box, &QLineEdit::inputRejected, this, [say, validator] { say(validator->lastRefusal()); });
    }
    // An emptied box stores a null value, not empty text. The ID box is enabled only while
    // inserting, so it needs no startEditing.
    connect(m_ui->DBEdit1, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_accounts.users().setValue(users::UserAccounts::UserId, text.isEmpty() ? store::Value() : store::Value(text));
    });
    connect(m_ui->DBEdit2, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing in the name puts a browsed record into editing first, so the value lands in an
        // edit.
        startEditing();
        m_accounts.users().setValue(users::UserAccounts::UserName, text.isEmpty() ? store::Value() : store::Value(text));
    });
    // Catches Enter in the ID box; see eventFilter.
    m_ui->DBEdit1->installEventFilter(this);

    users.afterScroll = [this] { QyUserAfterScroll(); };
    users.stateChanged = [this] { DataSource1StateChange(); };
    users.dataChanged = [this] { showRecord(); };
}

TFrmUser::~TFrmUser()
{
    store::CachedDataSet &users = m_accounts.users();
    // The callbacks capture this, so they are cleared before the window goes.
    users.afterScroll = nullptr;
    users.stateChanged = nullptr;
    users.dataChanged = nullptr;
}

QAction *TFrmUser::addAction(const char *name, const QString &caption, const QString &icon)
{
    QAction *action = m_ui->ActionToolBar1->addAction(themeIcon(icon, 24), caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

void TFrmUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show opens the accounts; hiding and showing the window again keeps the rows
    // and any edit under way.
    if (!m_shown) {
        m_shown = true;
        MCFormShow();
    }
}

void TFrmUser::MCFormShow()
{
    m_accounts.open();
}

// Enter in the user ID box goes on to the name.
bool TFrmUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->DBEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_ui->DBEdit2->setFocus();
            // Returning true swallows the key, so the dialog never sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmUser::QyUserAfterScroll()
{
    showRecord();
    const users::RightTicks ticks = m_accounts.rightsOfCurrent();
    // Exactly three rights, matched to the list by index.
    for (int i = 0; i < 3; ++i)
        m_ui->CheckListBox1->item(i)->setCheckState(ticks[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

// The grid, the editors and the actions follow the record; the grid keeps its row
// while a user is being added or edited.
void TFrmUser::showRecord()
{
    store::CachedDataSet &users = m_accounts.users();
    m_showing = true;
    m_model->refresh();
    // With no current row (-1, as in an empty set) the grid's selection is left alone.
    if (users.currentIndex() >= 0)
        m_ui->DBGridEh1->setCurrentIndex(m_model->index(users.currentIndex(), 0));
    // setText does not raise textEdited, so filling the boxes writes nothing back to the data set.
    m_ui->DBEdit1->setText(store::toText(users.value(users::UserAccounts::UserId)));
    m_ui->DBEdit2->setText(store::toText(users.value(users::UserAccounts::UserName)));
    m_showing = false;
}

void TFrmUser::DataSource1StateChange()
{
    const State state = m_accounts.users().state();
    const bool browsing = state == State::Browse;
    // The ID is editable only while inserting; an existing user keeps its ID.
    m_ui->DBEdit1->setEnabled(state == State::Insert);
    ActAdd->setEnabled(browsing);
    ActDel->setEnabled(browsing);
    ActEdit->setEnabled(browsing);
    ActResetPassword->setEnabled(browsing);
    ActPost->setEnabled(!browsing);
    ActCancel->setEnabled(!browsing);
    // The grid is disabled while editing, so the current row cannot move away from an unsaved
    // record.
    m_ui->DBGridEh1->setEnabled(browsing);
}

void TFrmUser::startEditing()
{
    // Edit state is entered only from Browse; Insert or Edit is left as it is.
    if (m_accounts.users().state() == State::Browse)
        m_accounts.users().edit();
}

void TFrmUser::ActAddExecute()
{
    m_accounts.add();
    m_ui->DBEdit1->setFocus();
}

void TFrmUser::ActEditExecute()
{
    startEditing();
}

void TFrmUser::ActResetPasswordExecute()
{
    store::CachedDataSet &users = m_accounts.users();
    // An empty set, or a record being added or edited, returns at once.
    if (users.isEmpty() || users.state() != State::Browse)
        return;
    const QString name = store::trimmed(store::toText(users.value(users::UserAccounts::UserName)));
    if (!m_prompts.confirm(QStringLiteral("提示"), QStringLiteral("确认将用户“%1”的密码重设为空吗？").arg(name),
                           Prompts::Icon::None))
        return;
    m_accounts.resetPasswordOfCurrent();
    m_prompts.message(QStringLiteral("提示"),
                      QStringLiteral("密码已重设为空。该用户用空密码登录后，请立即在“密码更改”中设置新密码。"),
                      Prompts::Icon::None);
}

void TFrmUser::ActPostExecute()
{
    // Focus moves to the ticks first, out of the edit boxes.
    m_ui->CheckListBox1->setFocus();
    users::RightTicks ticks;
    for (int i = 0; i < 3; ++i)
        ticks[size_t(i)] = m_ui->CheckListBox1->item(i)->checkState() == Qt::Checked;
    try {
        // A FieldError puts the focus on the box at fault, ID or name, and is rethrown to the
        // caller.
        m_accounts.save(ticks);
    } catch (const users::FieldError &error) {
        (error.field() == users::FieldError::Field::UserId ? m_ui->DBEdit1 : m_ui->DBEdit2)->setFocus();
        throw;
    }
}

void TFrmUser::ActCancelExecute()
{
    m_accounts.cancel();
    // The editors and ticks are redrawn from whatever record the cancel leaves current.
    QyUserAfterScroll();
}

void TFrmUser::ActDelExecute()
{
    if (m_accounts.users().isEmpty())
        return;
    // The administrator's record is refused before any question is asked.
    if (m_accounts.isAdministratorRecord()) {
        m_prompts.message(QStringLiteral("提示"), QStringLiteral("管理员用户不能删除"), Prompts::Icon::Question);
        return;
    }
    if (!m_prompts.confirm(QStringLiteral("提示"), QStringLiteral("确认删除 ?"), Prompts::Icon::None))
        return;
    // Removal goes through the accounts; the data set's callbacks then redraw the window.
    m_accounts.removeCurrent();
}
