// The main window's handlers for the search group.

#include "ui/tfrmmain.h"

#include "ui_tfrmmain.h"

void TfrmMain::SpeedButton3Click()
{
    const auto mode = m_ui->RadioContent->isChecked() ? content::Search::Mode::Content : content::Search::Mode::Title;
    if (m_search.next(mode, m_ui->Edit1->text()))
        m_ui->TreeView->setFocus();
}

void TfrmMain::RadioGroup1Click()
{
    m_ui->Label3->setText(m_ui->RadioContent->isChecked() ? QStringLiteral("内容        (F3 继续查询)")
                                                          : QStringLiteral("标题        (F3 继续查询)"));
}
