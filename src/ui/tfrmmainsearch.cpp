// The main window's handlers for the search group.

#include "ui/tfrmmain.h"

#include "ui/statuspanels.h"
#include "ui/viewerpanel.h"

#include "ui_tfrmmain.h"

void TfrmMain::SpeedButton3Click()
{
    const auto mode = m_ui->RadioContent->isChecked() ? content::Search::Mode::Content : content::Search::Mode::Title;
    const QString text = m_ui->Edit1->text();
    if (!m_search.next(mode, text)) {
        m_status->showNote(QStringLiteral("未找到“%1”").arg(text), 15000);
        return;
    }
    m_ui->TreeView->setFocus();
    // A document found by its words opens where they stand.
    if (mode == content::Search::Mode::Content)
        m_viewer->markText(m_workspace.currentKey(), text, [this](const QString &note) { m_status->showNote(note, 15000); });
}

void TfrmMain::RadioGroup1Click()
{
    m_ui->Label3->setText(m_ui->RadioContent->isChecked() ? QStringLiteral("内容        (F3 继续查询)")
                                                          : QStringLiteral("标题        (F3 继续查询)"));
}
