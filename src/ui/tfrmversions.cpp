/*
 * Lists the earlier file versions of the workspace's current item and acts on the selected one.
 * fill() reloads m_versions from the database and adds one top-level row per version in the same
 * order. That is what lets chosen() map a row's index straight into m_versions. Every button
 * handler starts from chosen() and does nothing without a selection. showButtons() enables a
 * button only when a row is selected and the matching right is held. Making a version current and
 * changing the kept count both end in fill().
 */
#include "ui/tfrmversions.h"

#include "ui_tfrmversions.h"

#include "content/exporting.h"
#include "content/preview.h"
#include "store/afterwards.h"
#include "tree/workspace.h"
#include "ui/dialogfolders.h"
#include "ui/prompts.h"
#include "ui/replacequestion.h"

#include <QDir>
#include <QHeaderView>

TfrmVersions::TfrmVersions(tree::Workspace &ws, content::Exporting &exporting, Prompts &prompts,
                           DialogFolders &folders, Rights rights, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmVersions>())
    , m_ws(ws)
    , m_exporting(exporting)
    , m_prompts(prompts)
    , m_folders(folders)
    , m_rights(rights)
{
    m_ui->setupUi(this);
    m_ui->lstVersions->setColumnWidth(0, 220);
    // The times whole: "yyyy-MM-dd hh:mm".
    for (int column : {3, 4})
        m_ui->lstVersions->resizeColumnToContents(column);
    // Without the right the buttons are hidden outright; showButtons() additionally disables them
    // while no row is selected.
    m_ui->btnCurrent->setVisible(rights.change);
    m_ui->btnExport->setVisible(rights.exportFiles);
    m_ui->spnKept->setEnabled(rights.administrator);
    m_ui->spnKept->setValue(content::versionsKept(ws.db()));
    connect(m_ui->spnKept, &QSpinBox::editingFinished, this, &TfrmVersions::spnKeptChanged);
    connect(m_ui->lstVersions, &QTreeWidget::itemSelectionChanged, this, &TfrmVersions::showButtons);
    // A double-click does the same as the show button: it records the row's version and closes the
    // dialog with accept.
    connect(m_ui->lstVersions, &QTreeWidget::itemDoubleClicked, this, &TfrmVersions::btnShowClick);
    connect(m_ui->btnShow, &QPushButton::clicked, this, &TfrmVersions::btnShowClick);
    connect(m_ui->btnExport, &QPushButton::clicked, this, &TfrmVersions::btnExportClick);
    connect(m_ui->btnCurrent, &QPushButton::clicked, this, &TfrmVersions::btnCurrentClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after the connections so that its closing showButtons() call sets the buttons' first
    // enabled state.
    fill();
}

TfrmVersions::~TfrmVersions() = default;

void TfrmVersions::fill()
{
    // Rows are appended below in this vector's order; the row index equals the vector index, which
    // chosen() depends on.
    m_versions = content::fileVersions(m_ws.db(), m_ws.currentKey());
    m_ui->lstVersions->clear();
    for (const content::FileVersion &version : m_versions) {
        auto *row = new QTreeWidgetItem(m_ui->lstVersions);
        row->setText(0, version.fileName.isEmpty() ? QStringLiteral("（无文件名）") : version.fileName);
        row->setText(1, content::sizeText(version.bytes));
        row->setText(2, version.storedBy);
        row->setText(3, version.storedAt);
        row->setText(4, version.replacedAt);
    }
    // Sized again after the rows change, since the time columns are fitted to their contents.
    for (int column : {3, 4})
        m_ui->lstVersions->resizeColumnToContents(column);
    const int kept = content::versionsKept(m_ws.db());
    QString bound = QStringLiteral("每个文档最多保留 %1 个较早的版本").arg(kept);
    // Example: kept is 5 and nothing was just dropped. With 5 versions listed, the label adds that
    // the oldest goes at the next store; with 3 it adds nothing. A positive m_dropped, set only by
    // btnCurrentClick, takes precedence.
    if (m_dropped > 0)
        bound += QStringLiteral("；刚才最早的 %1 个版本已被删除").arg(m_dropped);
    else if (int(m_versions.size()) >= kept)
        bound += QStringLiteral("；再存入新文件时，最早的版本将被删除");
    // With no versions this text replaces the bound text entirely.
    m_ui->lblBound->setText(m_versions.empty() ? QStringLiteral("这个文档没有较早的版本") : bound);
    showButtons();
}

const content::FileVersion *TfrmVersions::chosen() const
{
    const QList<QTreeWidgetItem *> rows = m_ui->lstVersions->selectedItems();
    if (rows.isEmpty())
        return nullptr;
    const int index = m_ui->lstVersions->indexOfTopLevelItem(rows.first());
    // The index is checked against m_versions, and the returned pointer is into that vector, so it
    // is invalidated by the next fill().
    return index >= 0 && index < int(m_versions.size()) ? &m_versions[size_t(index)] : nullptr;
}

void TfrmVersions::showButtons()
{
    const bool any = chosen() != nullptr;
    m_ui->btnShow->setEnabled(any);
    m_ui->btnExport->setEnabled(any && m_rights.exportFiles);
    m_ui->btnCurrent->setEnabled(any && m_rights.change);
}

void TfrmVersions::btnShowClick()
{
    if (const content::FileVersion *version = chosen()) {
        // Copied before accept() so the caller can read it through shown() after the dialog
        // returns.
        m_shown = *version;
        accept();
    }
}

void TfrmVersions::btnExportClick()
{
    const content::FileVersion *version = chosen();
    if (!version)
        return;
    const QString path = m_prompts.saveFile(
        QStringLiteral("导出"), m_folders.folder(DialogFolders::Dialog::Export) + QLatin1Char('/') + version->fileName,
        QString());
    // An empty path means the save prompt was cancelled.
    if (path.isEmpty())
        return;
    // The folder is remembered as soon as a path is chosen, even if replacing an existing file is
    // refused next.
    m_folders.chosenFile(DialogFolders::Dialog::Export, path);
    if (!replaceAllowed(m_prompts, path))
        return;
    m_exporting.exportVersion(*version, path);
    m_prompts.message(QStringLiteral("导出"), QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)),
                      Prompts::Icon::Information);
}

void TfrmVersions::btnCurrentClick()
{
    const content::FileVersion *version = chosen();
    if (!version)
        return;
    // The id is read from the version before fill() rebuilds m_versions and invalidates the
    // pointer. The returned count is kept for the label fill() builds.
    m_dropped = content::makeVersionCurrent(m_ws, version->id);
    fill();
}

// Fewer versions remove the older ones of every item at its next save: asked first, once.
void TfrmVersions::spnKeptChanged()
{
    const int kept = m_ui->spnKept->value();
    const int before = content::versionsKept(m_ws.db());
    // Does nothing for a non-administrator, for an unchanged value, or for a call that arrives
    // while the confirmation below is still open.
    if (!m_rights.administrator || kept == before || m_askingKept)
        return;
    m_askingKept = true;
    // The guard object holds the reset of m_askingKept, so neither return path below clears the
    // flag by hand.
    const store::Afterwards asked([this] { m_askingKept = false; });
    // Only lowering asks first. Example: before is 5 and kept is 3, so the user is asked; refusing
    // puts the spin box back to 5. Raising from 5 to 8 is saved without a question.
    if (kept < before
        && !m_prompts.confirm(QStringLiteral("历史版本"),
                              QStringLiteral("每个文档只保留 %1 个较早的版本后，更早的版本将在该文档下次存入文件时被彻底删除。确定吗？")
                                  .arg(kept),
                              Prompts::Icon::Question)) {
        m_ui->spnKept->setValue(before);
        return;
    }
    content::setVersionsKept(m_ws.db(), kept);
    fill();
}
