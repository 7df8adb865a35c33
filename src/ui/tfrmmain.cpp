#include "ui/tfrmmain.h"

#include <QLabel>
#include <QStatusBar>

TfrmMain::TfrmMain(store::Database &db, Prompts &prompts, Shell &shell, users::CurrentUser &user,
                   QWidget *parent)
    : QMainWindow(parent)
    , m_db(db)
    , m_prompts(prompts)
    , m_shell(shell)
    , m_user(user)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("汇笺电子文档管理2.5"));
    setGeometry(155, 27, 1027, 737);
    createStatusBar();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setFixedHeight(24);
    bar->setSizeGripEnabled(false);
    const int widths[] = {300, 400, 50};
    for (size_t i = 0; i < m_statusPanels.size(); ++i) {
        auto *panel = new QLabel(bar);
        panel->setFixedWidth(widths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        if (i == 2)
            panel->setAlignment(Qt::AlignCenter);
        bar->addWidget(panel);
        m_statusPanels[i] = panel;
    }
}

void TfrmMain::setStatusPanelText(int panel, const QString &text)
{
    m_statusPanels.at(size_t(panel))->setText(text);
}

QString TfrmMain::statusPanelText(int panel) const
{
    return m_statusPanels.at(size_t(panel))->text();
}
