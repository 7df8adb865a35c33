/*
 * Lists the bin's entries that match the filter text and lets the user restore, purge or empty
 * them, or set how many days entries are kept. Each action that changes the bin holds fill in a
 * store::Afterwards for the length of that action. The button states are recomputed from the
 * selection and the mayRestore and administrator flags whenever the list is filled or its
 * selection moves.
 */
#include "ui/tfrmrecyclebin.h"

#include "ui_tfrmrecyclebin.h"

#include "content/preview.h"
#include "store/afterwards.h"
#include "ui/prompts.h"

#include <QHeaderView>

#include <algorithm>

TfrmRecycleBin::TfrmRecycleBin(tree::RecycleBin &bin, store::Database &db, Prompts &prompts, bool mayRestore,
                               bool administrator, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmRecycleBin>())
    , m_bin(bin)
    , m_db(db)
    , m_prompts(prompts)
    , m_mayRestore(mayRestore)
    , m_administrator(administrator)
{
    m_ui->setupUi(this);
    m_ui->lstEntries->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_ui->lstEntries->setColumnWidth(0, 200);
    m_ui->lstEntries->setColumnWidth(1, 200);
    // Purge, empty and the days box are shown or enabled for the administrator alone. Restore
    // depends on mayRestore instead, which showButtons checks.
    m_ui->btnPurge->setVisible(administrator);
    m_ui->btnEmpty->setVisible(administrator);
    m_ui->spnDays->setEnabled(administrator);
    // The box starts at the stored number; spnDaysChanged compares against the stored value read
    // again, not against this box.
    m_ui->spnDays->setValue(tree::RecycleBin::keepDays(db));
    connect(m_ui->edtFilter, &QLineEdit::textChanged, this, &TfrmRecycleBin::fill);
    connect(m_ui->lstEntries, &QTreeWidget::itemSelectionChanged, this, &TfrmRecycleBin::showButtons);
    connect(m_ui->btnRestore, &QPushButton::clicked, this, &TfrmRecycleBin::btnRestoreClick);
    connect(m_ui->btnPurge, &QPushButton::clicked, this, &TfrmRecycleBin::btnPurgeClick);
    connect(m_ui->btnEmpty, &QPushButton::clicked, this, &TfrmRecycleBin::btnEmptyClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Taken once the number is entered, not at every step of the arrows.
    connect(m_ui->spnDays, &QSpinBox::editingFinished, this, [this] { spnDaysChanged(m_ui->spnDays->value()); });
    // The first fill also sets the buttons, through showButtons at its end.
    fill();
}

TfrmRecycleBin::~TfrmRecycleBin() = default;

void TfrmRecycleBin::fill()
{
    // Refilling drops the selection, so the buttons are recomputed at the end.
    m_ui->lstEntries->clear();
    for (const tree::BinEntry &entry : m_bin.entries(m_ui->edtFilter->text())) {
        auto *row = new QTreeWidgetItem(m_ui->lstEntries);
        // An entry holding several items shows their count, so one of 4 reads "title（共 4 项）"; an
        // entry of one shows its title alone.
        row->setText(0, entry.items > 1 ? QStringLiteral("%1（共 %2 项）").arg(entry.title).arg(entry.items) : entry.title);
        row->setText(1, entry.place.isEmpty() ? QStringLiteral("（顶层）") : entry.place);
        row->setText(2, entry.deletedBy);
        row->setText(3, entry.deletedAt);
        row->setText(4, content::sizeText(entry.bytes));
        // The entry's id rides on column 0, where chosen() reads it back.
        row->setData(0, Qt::UserRole, entry.id);
    }
    // The times whole: "yyyy-MM-dd hh:mm".
    m_ui->lstEntries->resizeColumnToContents(3);
    // The total comes from the bin with no filter text, so it need not match the rows shown.
    m_ui->lblSize->setText(QStringLiteral("回收站共占用 %1").arg(content::sizeText(m_bin.totalBytes())));
    showButtons();
}

std::vector<qint64> TfrmRecycleBin::chosen() const
{
    std::vector<qint64> ids;
    for (const QTreeWidgetItem *row : m_ui->lstEntries->selectedItems())
        ids.push_back(row->data(0, Qt::UserRole).toLongLong());
    return ids;
}

void TfrmRecycleBin::showButtons()
{
    const bool any = !m_ui->lstEntries->selectedItems().isEmpty();
    m_ui->btnRestore->setEnabled(any && m_mayRestore);
    m_ui->btnPurge->setEnabled(any);
    // Empty needs rows shown but no selection. With a filter that matches nothing it is disabled,
    // even when the bin still holds entries.
    m_ui->btnEmpty->setEnabled(m_ui->lstEntries->topLevelItemCount() > 0);
}

// Each entry is its own step: one that fails (another workstation restored it) is said,
// and those before it stay restored.
void TfrmRecycleBin::btnRestoreClick()
{
    QStringList elsewhere;
    const store::Afterwards refill([this] { fill(); });
    // The newest deletion first: a child deleted after its parent comes back under it.
    std::vector<qint64> ids = chosen();
    // Ids are sorted largest first, so chosen ids 7, 12 and 9 are restored as 12, 9, 7.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    for (const tree::Restored &restored : m_bin.restore(ids)) {
        // Only the last key restored is kept; it is the one the main window selects afterwards.
        m_restoredKey = restored.key;
        // Each entry whose old place had gone is named here. A single message lists them all,
        // joined by 、, once the loop ends.
        if (restored.elsewhere)
            elsewhere << (restored.place.isEmpty() ? QStringLiteral("顶层") : restored.place);
    }
    if (!elsewhere.isEmpty())
        m_prompts.message(QStringLiteral("回收站"),
                          QStringLiteral("原来的位置已不存在，已还原到：%1").arg(elsewhere.join(QStringLiteral("、"))),
                          Prompts::Icon::Information);
}

void TfrmRecycleBin::btnPurgeClick()
{
    const std::vector<qint64> ids = chosen();
    // With nothing selected, or a refusal, the bin stays as it was.
    if (ids.empty()
        || !m_prompts.confirm(QStringLiteral("回收站"),
                              QStringLiteral("彻底删除选中的 %1 项吗？删除后无法恢复。").arg(ids.size()),
                              Prompts::Icon::Warning))
        return;
    const store::Afterwards refill([this] { fill(); });
    // Purged one id at a time, with the refill held from before the first.
    for (const qint64 id : ids)
        m_bin.purge(id);
}

void TfrmRecycleBin::btnEmptyClick()
{
    if (!m_prompts.confirm(QStringLiteral("回收站"), QStringLiteral("清空回收站吗？其中的文档将被彻底删除，无法恢复。"),
                           Prompts::Icon::Warning))
        return;
    const store::Afterwards refill([this] { fill(); });
    m_bin.empty();
}

// Fewer days remove older entries for good on every workstation: asked first, once (the
// box itself takes the focus from the number, which finishes its editing again).
void TfrmRecycleBin::spnDaysChanged(int days)
{
    const int before = tree::RecycleBin::keepDays(m_db);
    // A user who is not the administrator, an unchanged number, or a call arriving while the
    // question is still open all return at once.
    if (!m_administrator || days == before || m_askingDays)
        return;
    m_askingDays = true;
    const store::Afterwards asked([this] { m_askingDays = false; });
    // Only lowering the number asks. Raising it from 30 to 60 is stored without a word, while
    // lowering it to 10 asks first.
    if (days < before
        && !m_prompts.confirm(QStringLiteral("回收站"),
                              QStringLiteral("保留天数改为 %1 天后，删除超过 %1 天的文档将被彻底删除。确定吗？").arg(days),
                              Prompts::Icon::Question)) {
        // On refusal the box goes back to the stored number and nothing is stored.
        m_ui->spnDays->setValue(before);
        return;
    }
    tree::RecycleBin::setKeepDays(m_db, days);
}
