/*
 * A scanning dialog. The constructor fills the scanner list and restores the last choices from a
 * settings file. Each scan runs through scanning::ScanRun into a temporary folder, and its pages
 * join m_pages beside a list of thumbnails kept in the same order. m_numbered plus one is passed
 * to each run as the number its first file starts from, and m_scanning holds closing off while a
 * run is under way. The static run looks for scanners first and opens the dialog only when it
 * finds at least one.
 */
#include "ui/tfrmscan.h"

#include "ui_tfrmscan.h"

#include "store/apperror.h"
#include "ui/prompts.h"
#include "ui/scanprogress.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>

namespace {

// These are indices into the colour and resolution boxes, matching the tables in settings(): 1 is
// grey and 2 is 300 dpi.
constexpr int GreyIndex = 1;
constexpr int ResolutionIndex300 = 2;

// What the user chose last (scanner, source, colour, resolution), kept for the next
// opening in his configuration folder.
QSettings remembered()
{
    // An INI file in the user's scope, opened afresh for each read or write.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("huijian"), QStringLiteral("scan"));
}

// Applies a remembered index only when it is a number within the box's range; a missing or
// out-of-range value keeps the default already set.
void choose(QComboBox *box, const QVariant &index)
{
    bool number = false;
    const int at = index.toInt(&number);
    if (number && at >= 0 && at < box->count())
        box->setCurrentIndex(at);
}

}

TfrmScan::TfrmScan(std::vector<scanning::ScannerInfo> scanners, Prompts &prompts, const QString &folder, Keep keep,
                   QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmScan>())
    , m_scanners(std::move(scanners))
    , m_prompts(prompts)
    , m_keep(std::move(keep))
    , m_folder(QDir(folder).filePath(QStringLiteral("scan-XXXXXX")))
{
    m_ui->setupUi(this);
    for (const scanning::ScannerInfo &scanner : m_scanners)
        m_ui->cmbScanner->addItem(scanner.label());
    // The defaults are set first, so remembered values replace them only where they are valid.
    m_ui->cmbColour->setCurrentIndex(GreyIndex);
    m_ui->cmbResolution->setCurrentIndex(ResolutionIndex300);
    const QSettings last = remembered();
    // The scanner is matched by its label rather than its index. A label not found (-1) leaves the
    // first scanner current.
    const int scanner = m_ui->cmbScanner->findText(last.value(QStringLiteral("scanner")).toString());
    if (scanner >= 0)
        m_ui->cmbScanner->setCurrentIndex(scanner);
    choose(m_ui->cmbSource, last.value(QStringLiteral("source")));
    choose(m_ui->cmbColour, last.value(QStringLiteral("colour")));
    choose(m_ui->cmbResolution, last.value(QStringLiteral("resolution")));
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(m_ui->btnScan, &QPushButton::clicked, this, &TfrmScan::btnScanClick);
    connect(m_ui->btnRemove, &QPushButton::clicked, this, &TfrmScan::btnRemoveClick);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->lstPages, &QListWidget::itemSelectionChanged, this,
            [this] { m_ui->btnRemove->setEnabled(!m_ui->lstPages->selectedItems().isEmpty()); });
    showCount();
    m_ui->btnScan->setDefault(true);
}

TfrmScan::~TfrmScan() = default;

void TfrmScan::run(Prompts &prompts, const QString &folder, Keep keep, QWidget *parent)
{
    // The session lives until the function returns, so the dialog runs inside it.
    const scanning::Session session;
    std::vector<scanning::ScannerInfo> scanners = findScanners(session, parent);
    if (scanners.empty()) {
        prompts.message(QStringLiteral("扫描"),
                        QStringLiteral("没有找到扫描仪。请确认扫描仪已连接并打开，并已安装它的驱动。"),
                        Prompts::Icon::Information);
        return;
    }
    TfrmScan dialog(std::move(scanners), prompts, folder, std::move(keep), parent);
    dialog.exec();
}

scanning::ScanSettings TfrmScan::settings() const
{
    static const scanning::Colour colours[] = {scanning::Colour::Colour, scanning::Colour::Grey,
                                               scanning::Colour::BlackWhite};
    static const int resolutions[] = {150, 200, 300, 400, 600};
    scanning::ScanSettings settings;
    // Index 1 is the feeder; any other index is the flatbed.
    settings.source = m_ui->cmbSource->currentIndex() == 1 ? scanning::Source::Feeder : scanning::Source::Flatbed;
    // Clamping keeps any index inside the tables: -1 gives colour, and 5 on the resolution box
    // would give 600.
    settings.colour = colours[std::clamp(m_ui->cmbColour->currentIndex(), 0, 2)];
    settings.dpi = resolutions[std::clamp(m_ui->cmbResolution->currentIndex(), 0, 4)];
    return settings;
}

void TfrmScan::btnScanClick()
{
    // Checked at each scan, so a folder that could not be made fails the scan with an error box,
    // not the constructor.
    if (!m_folder.isValid())
        throw AppError(QStringLiteral("无法建立存放扫描页面的临时文件夹"));
    const scanning::ScannerInfo &scanner = m_scanners.at(std::max(0, m_ui->cmbScanner->currentIndex()));
    {
        // The choices are remembered before scanning, so they stay even if this run fails or is
        // cancelled. The block ends the settings object, which writes them out.
        QSettings last = remembered();
        last.setValue(QStringLiteral("scanner"), m_ui->cmbScanner->currentText());
        last.setValue(QStringLiteral("source"), m_ui->cmbSource->currentIndex());
        last.setValue(QStringLiteral("colour"), m_ui->cmbColour->currentIndex());
        last.setValue(QStringLiteral("resolution"), m_ui->cmbResolution->currentIndex());
    }
    scanning::ScanRun run(scanner.name, settings(), m_folder.path(), m_numbered + 1);
    m_scanning = true;
    // The guard clears m_scanning however the function leaves, a throw included.
    const auto scanned = qScopeGuard([this] { m_scanning = false; });
    scanning::ScanRun::Outcome outcome = waitForScan(run, this);
    // A cancelled run adds nothing to the list.
    if (outcome.cancelled)
        return;
    // After a failure the user chooses: 保留 (answer 0) lists the pages done so far, and 放弃 deletes
    // their files.
    if (!outcome.failure.isEmpty()) {
        const int answer = m_prompts.choose(
            QStringLiteral("扫描"),
            QStringLiteral("%1\n\n这次已扫描了 %2 页，要保留吗？").arg(outcome.failure).arg(outcome.pages.size()),
            {QStringLiteral("保留"), QStringLiteral("放弃")}, Prompts::Icon::Warning);
        if (answer != 0) {
            for (const scanning::ScannedPage &page : outcome.pages)
                QFile::remove(page.path);
            return;
        }
    }
    addPages(std::move(outcome.pages));
}

// The numbers in the pages' file names go on from the kept ones: a run dropped has
// removed its files.
void TfrmScan::addPages(std::vector<scanning::ScannedPage> pages)
{
    for (scanning::ScannedPage &page : pages) {
        // The label numbers follow the list: with 3 pages kept, the next is labelled 第 4 页.
        auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(page.thumbnail)),
                                         QStringLiteral("第 %1 页").arg(m_pages.size() + 1), m_ui->lstPages);
        item->setToolTip(QStringLiteral("%1 × %2, %3 dpi").arg(page.size.width()).arg(page.size.height()).arg(page.dpi));
        page.thumbnail = QImage(); // the list holds its own copy
        m_pages.push_back(std::move(page));
    }
    // The moves leave the vector's size unchanged. After runs of 3 and 2 pages m_numbered is 5, so
    // the next run's files start at 6.
    m_numbered += int(pages.size());
    if (m_ui->lstPages->count() > 0)
        m_ui->lstPages->scrollToItem(m_ui->lstPages->item(m_ui->lstPages->count() - 1));
    showCount();
}

void TfrmScan::btnRemoveClick()
{
    QList<int> rows;
    for (const QListWidgetItem *item : m_ui->lstPages->selectedItems())
        rows << m_ui->lstPages->row(item);
    // Rows are removed highest first so each lower index still points at its page: rows 1 and 3 go
    // as 3, then 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        // The page file, the m_pages entry and the list item go together, which keeps list row and
        // vector index equal.
        QFile::remove(m_pages.at(row).path);
        m_pages.erase(m_pages.begin() + row);
        delete m_ui->lstPages->takeItem(row);
    }
    // The labels are renumbered so they run from 1 to the count again.
    for (int row = 0; row < m_ui->lstPages->count(); ++row)
        m_ui->lstPages->item(row)->setText(QStringLiteral("第 %1 页").arg(row + 1));
    showCount();
}

void TfrmScan::showCount()
{
    m_ui->lblPages->setText(m_pages.empty() ? QStringLiteral("放好纸张后按“扫描”")
                                            : QStringLiteral("共 %1 页").arg(m_pages.size()));
    m_ui->btnRemove->setEnabled(!m_ui->lstPages->selectedItems().isEmpty());
    // OK needs at least one page.
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!m_pages.empty());
}

// Closing without "确定" keeps nothing; pages already scanned are given up only when the
// user says so. "确定" keeps them first: should that fail, the error is shown and the
// pages stay.
void TfrmScan::done(int result)
{
    // The window's close box while a scan runs: the scan's own "取消" stops it.
    if (m_scanning)
        return;
    // If m_keep throws, done leaves before closing, and every page stays listed.
    if (result == QDialog::Accepted) {
        m_keep(m_pages);
        QDialog::done(result);
        return;
    }
    // Closing with pages asks first; a "no" leaves the dialog open.
    if (!m_pages.empty()
        && !m_prompts.confirm(QStringLiteral("扫描"),
                              QStringLiteral("放弃已扫描的 %1 页吗？").arg(m_pages.size()), Prompts::Icon::Question))
        return;
    QDialog::done(result);
}
