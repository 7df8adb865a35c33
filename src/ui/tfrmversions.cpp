#include "ui/tfrmversions.h"

#include "ui_tfrmversions.h"

#include "content/preview.h"
#include "store/apperror.h"
#include "tree/workspace.h"
#include "ui/prompts.h"

#include <QHeaderView>
#include <QSaveFile>

TfrmVersions::TfrmVersions(tree::Workspace &ws, Prompts &prompts, bool mayChange, bool mayExport, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TfrmVersions>())
    , m_ws(ws)
    , m_prompts(prompts)
    , m_mayChange(mayChange)
    , m_mayExport(mayExport)
{
    m_ui->setupUi(this);
    m_ui->lstVersions->setColumnWidth(0, 220);
    m_ui->btnCurrent->setVisible(mayChange);
    m_ui->btnExport->setVisible(mayExport);
    connect(m_ui->lstVersions, &QTreeWidget::itemSelectionChanged, this, &TfrmVersions::showButtons);
    connect(m_ui->lstVersions, &QTreeWidget::itemDoubleClicked, this, &TfrmVersions::btnShowClick);
    connect(m_ui->btnShow, &QPushButton::clicked, this, &TfrmVersions::btnShowClick);
    connect(m_ui->btnExport, &QPushButton::clicked, this, &TfrmVersions::btnExportClick);
    connect(m_ui->btnCurrent, &QPushButton::clicked, this, &TfrmVersions::btnCurrentClick);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

TfrmVersions::~TfrmVersions() = default;

void TfrmVersions::fill()
{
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
    const int kept = content::versionsKept(m_ws.db());
    QString bound = QStringLiteral("每个文档最多保留 %1 个较早的版本").arg(kept);
    if (m_dropped > 0)
        bound += QStringLiteral("；刚才最早的 %1 个版本已被删除").arg(m_dropped);
    else if (int(m_versions.size()) >= kept)
        bound += QStringLiteral("；再存入新文件时，最早的版本将被删除");
    m_ui->lblBound->setText(m_versions.empty() ? QStringLiteral("这个文档没有较早的版本") : bound);
    showButtons();
}

const content::FileVersion *TfrmVersions::chosen() const
{
    const QList<QTreeWidgetItem *> rows = m_ui->lstVersions->selectedItems();
    if (rows.isEmpty())
        return nullptr;
    const int index = m_ui->lstVersions->indexOfTopLevelItem(rows.first());
    return index >= 0 && index < int(m_versions.size()) ? &m_versions[size_t(index)] : nullptr;
}

void TfrmVersions::showButtons()
{
    const bool any = chosen() != nullptr;
    m_ui->btnShow->setEnabled(any);
    m_ui->btnExport->setEnabled(any && m_mayExport);
    m_ui->btnCurrent->setEnabled(any && m_mayChange);
}

void TfrmVersions::btnShowClick()
{
    if (const content::FileVersion *version = chosen()) {
        m_shown = *version;
        accept();
    }
}

void TfrmVersions::btnExportClick()
{
    const content::FileVersion *version = chosen();
    if (!version)
        return;
    const QString path = m_prompts.saveFile(QStringLiteral("导出"), version->fileName, QString());
    if (path.isEmpty())
        return;
    // Written whole or not at all: a failure leaves no part of a file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    content::writeVersion(m_ws.db(), version->id, file);
    if (!file.commit())
        throw AppError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    m_prompts.message(QStringLiteral("导出"), QStringLiteral("已导出到 %1").arg(path), Prompts::Icon::Information);
}

void TfrmVersions::btnCurrentClick()
{
    const content::FileVersion *version = chosen();
    if (!version)
        return;
    m_dropped = content::makeVersionCurrent(m_ws, version->id);
    fill();
}
