/*
 * A dialog ticking, for each user, whether they see the workspace's selected item. It is built
 * from the rights object opened in the constructor. Saving reads the ticks back in list order,
 * together with the branch box, and hands them to that same object.
 */
#include "ui/tfrmpower.h"

#include "ui_tfrmpower.h"

#include "ui/icons.h"

TFrmPower::TFrmPower(tree::Workspace &ws, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TFrmPower>())
    , m_rights(ws)
{
    m_ui->setupUi(this);
    m_ui->SpeedButton2->setIcon(themeIcon(QStringLiteral("actions/document-save"), 16));
    m_ui->SpeedButton1->setIcon(themeIcon(QStringLiteral("actions/edit-undo"), 16));
    connect(m_ui->SpeedButton2, &QPushButton::clicked, this, &TFrmPower::SpeedButton2Click);
    connect(m_ui->SpeedButton1, &QPushButton::clicked, this, &QDialog::reject);

    // The rights must be opened before the title, the branch flag and the users are read from
    // them.
    m_rights.open();
    m_ui->Label1->setText(m_rights.title());
    m_ui->CheckBox1->setVisible(m_rights.hasBranch());
    m_ui->CheckBox1->setChecked(false);
    for (int i = 0; i < m_rights.userCount(); ++i) {
        auto *item = new QListWidgetItem(m_rights.userName(i), m_ui->CheckListBox1);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_rights.sees(i) ? Qt::Checked : Qt::Unchecked);
    }
}

TFrmPower::~TFrmPower() = default;

// A failure reaches the error box and the window stays open, nothing of it stored.
void TFrmPower::SpeedButton2Click()
{
    // The ticks go in row order, and row i was filled from user i, so tick i belongs to user i.
    std::vector<bool> ticks;
    for (int i = 0; i < m_ui->CheckListBox1->count(); ++i)
        ticks.push_back(m_ui->CheckListBox1->item(i)->checkState() == Qt::Checked);
    m_rights.save(ticks, m_ui->CheckBox1->isChecked());
    accept();
}
