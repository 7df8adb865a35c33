/*
 * Shows the action record a page at a time, under a filter read from the window's controls, and
 * exports or prunes it. query takes the filter once and resets paging. showPage reads one page
 * from the start on top of a stack of page starts, and next and previous push or pop that stack.
 * Every page therefore uses the filter of the last query, not edits made to the controls since.
 * Export counts the filtered rows first so its progress has a total, and pruning queries again
 * afterwards.
 */
#include "ui/tfrmrecord.h"

#include "ui_tfrmrecord.h"

#include "ui/dialogfolders.h"
#include "ui/prompts.h"
#include "ui/replacequestion.h"
#include "ui/tloadingform.h"

#include <QDate>
#include <QHeaderView>

TfrmRecord::TfrmRecord(store::Database &db, Prompts &prompts, DialogFolders &folders, qint64 item,
                       const QString &itemTitle, bool onItem, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmRecord>())
    , m_db(db)
    , m_prompts(prompts)
    , m_folders(folders)
    , m_item(item)
{
    m_ui->setupUi(this);
    // The dates are defaults only: a week back for viewing and a year back for pruning. filter()
    // applies the viewing dates only when their boxes are ticked.
    const QDate today = QDate::currentDate();
    m_ui->dtFrom->setDate(today.addDays(-7));
    m_ui->dtTo->setDate(today);
    m_ui->dtPrune->setDate(today.addYears(-1));
    m_ui->cboUser->addItem(QStringLiteral("（全部）"));
    m_ui->cboUser->addItems(store::knownUsers(db));
    // The first entry carries -1 rather than an act number, and each other entry carries its act's
    // index. filter() passes either on unchanged.
    m_ui->cboAct->addItem(QStringLiteral("（全部）"), -1);
    for (int act = 0; act < store::ActCount; ++act)
        m_ui->cboAct->addItem(store::actName(store::Act(act)), act);
    // With no item (0) the item and branch boxes are disabled, so filter() never sets a key.
    m_ui->chkItem->setEnabled(item != 0);
    m_ui->chkItem->setChecked(item != 0 && onItem);
    m_ui->chkBranch->setEnabled(item != 0);
    m_ui->lblItem->setText(item != 0 ? QStringLiteral("%1（编号 %2）").arg(itemTitle).arg(item) : QString());
    m_ui->lstRecords->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_ui->lstRecords->setColumnWidth(0, 140);
    m_ui->lstRecords->setColumnWidth(5, 180);
    connect(m_ui->btnQuery, &QPushButton::clicked, this, &TfrmRecord::query);
    connect(m_ui->btnNext, &QPushButton::clicked, this, &TfrmRecord::btnNextClick);
    connect(m_ui->btnPrevious, &QPushButton::clicked, this, &TfrmRecord::btnPreviousClick);
    connect(m_ui->btnExport, &QPushButton::clicked, this, &TfrmRecord::btnExportClick);
    connect(m_ui->btnPrune, &QPushButton::clicked, this, &TfrmRecord::btnPruneClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    m_ui->btnQuery->setDefault(true);
    // The first page is read as the window opens, with the default controls.
    query();
}

TfrmRecord::~TfrmRecord() = default;

store::RecordFilter TfrmRecord::filter() const
{
    store::RecordFilter filter;
    // Both bounds are starts of days. With from the 3rd and to the 5th, the range runs from the
    // 3rd's midnight up to the 6th's.
    if (m_ui->chkFrom->isChecked())
        filter.from = m_ui->dtFrom->date().startOfDay();
    // The whole of the last day.
    if (m_ui->chkTo->isChecked())
        filter.to = m_ui->dtTo->date().addDays(1).startOfDay();
    // Any ID may be typed: a user deleted since has rows too.
    const QString user = m_ui->cboUser->currentText().trimmed();
    // The first entry is the "all" entry; choosing it, or leaving the box blank, sets no user.
    if (!user.isEmpty() && user != m_ui->cboUser->itemText(0))
        filter.userId = user;
    filter.act = m_ui->cboAct->currentData().toInt();
    // The branch box counts only when the item box is ticked.
    if (m_ui->chkItem->isChecked()) {
        filter.key = m_item;
        filter.branch = m_ui->chkBranch->isChecked();
    }
    return filter;
}

void TfrmRecord::query()
{
    m_filter = filter();
    // Paging restarts with start 0, the first page.
    m_pageStarts = {0};
    showPage();
    showSize();
}

void TfrmRecord::showPage()
{
    // One more than shown tells whether a page follows.
    std::vector<store::RecordRow> rows = store::readRecords(m_db, m_filter, m_pageStarts.back(), PageRows + 1);
    // One extra row is asked for. With 201 rows back, the 201st is dropped and the 200th's id
    // becomes the next start. With 200 or fewer there is no next page and m_nextStart is 0.
    const bool more = rows.size() > size_t(PageRows);
    if (more)
        rows.pop_back();
    m_nextStart = more ? rows.back().id : 0;
    m_ui->lstRecords->clear();
    QList<QTreeWidgetItem *> items;
    for (const store::RecordRow &row : rows) {
        auto *item = new QTreeWidgetItem(
            QStringList{row.at, row.userId, row.workstation, row.act, row.key ? QString::number(row.key) : QString(),
                        row.title, row.detail});
        item->setData(0, Qt::UserRole, row.id);
        items << item;
    }
    m_ui->lstRecords->addTopLevelItems(items);
    // Previous needs a page start below the current one. The page number is the stack depth, so
    // after two "next" clicks the label reads 第 3 页.
    m_ui->btnPrevious->setEnabled(m_pageStarts.size() > 1);
    m_ui->btnNext->setEnabled(more);
    m_ui->lblPage->setText(rows.empty() ? QStringLiteral("没有符合条件的记录")
                                        : QStringLiteral("第 %1 页").arg(m_pageStarts.size()));
}

void TfrmRecord::btnNextClick()
{
    // 0 is what showPage leaves when no page follows.
    if (m_nextStart == 0)
        return;
    m_pageStarts.push_back(m_nextStart);
    showPage();
}

void TfrmRecord::btnPreviousClick()
{
    // The first page's start is never popped, so the stack is never empty for showPage.
    if (m_pageStarts.size() < 2)
        return;
    m_pageStarts.pop_back();
    showPage();
}

void TfrmRecord::btnExportClick()
{
    const QString path =
        m_prompts.saveFile(QString(), m_folders.folder(DialogFolders::Dialog::Export) + QStringLiteral("/操作记录.csv"),
                           QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    m_folders.chosenFile(DialogFolders::Dialog::Export, path);
    // Declining to replace leaves the chosen folder remembered but writes nothing.
    if (!replaceAllowed(m_prompts, path))
        return;
    TLoadingForm popup(this);
    popup.setCancellable(false);
    popup.start(QStringLiteral("正在导出操作记录..."));
    // Counted before the export so the popup's bar has a total; both counts are narrowed to int
    // for the bar.
    const qint64 total = store::countRecords(m_db, m_filter);
    const qint64 rows = store::exportRecords(m_db, m_filter, path, [&](qint64 done) {
        popup.progress(int(done), int(total), QStringLiteral("已导出 %1 条").arg(done));
    });
    popup.close();
    m_prompts.message(QStringLiteral("提示"), QStringLiteral("已导出 %1 条记录。").arg(rows), Prompts::Icon::Information);
}

void TfrmRecord::btnPruneClick()
{
    const QDate before = m_ui->dtPrune->date();
    if (!m_prompts.confirm(QStringLiteral("提示"),
                           QStringLiteral("确定彻底删除 %1 以前的全部操作记录吗？").arg(before.toString(Qt::ISODate)),
                           Prompts::Icon::Question))
        return;
    // Prunes by date alone, whatever the filter. The list and its size are then queried again so
    // the deleted rows leave both.
    const qint64 gone = store::pruneRecords(m_db, before.startOfDay());
    m_prompts.message(QStringLiteral("提示"), QStringLiteral("已删除 %1 条记录。").arg(gone), Prompts::Icon::Information);
    query();
}

// The rows the filter lets through, as the list shows them.
void TfrmRecord::showSize()
{
    // Counts across all pages, unlike the page list, which holds at most PageRows.
    m_ui->lblSize->setText(QStringLiteral("共 %1 条记录").arg(store::countRecords(m_db, m_filter)));
}
