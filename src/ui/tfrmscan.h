#pragma once

#include "scanning/sanesession.h"
#include "scanning/scanrun.h"

#include <QDialog>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class Prompts;
namespace Ui {
class TfrmScan;
}

// Scanning pages: the scanner and how to scan, "扫描" for a page from the flatbed or all
// the feeder holds, the pages so far as small pictures (a bad one can be removed), and
// "确定" once they are all there. The pages are kept in a folder of the dialog's own,
// inside `folder`, until the dialog goes.
class TfrmScan : public QDialog
{
public:
    TfrmScan(std::vector<scanning::ScannerInfo> scanners, Prompts &prompts, const QString &folder,
             QWidget *parent = nullptr);
    ~TfrmScan() override;

    // The pages in their order, once accepted.
    const std::vector<scanning::ScannedPage> &pages() const { return m_pages; }
    scanning::ScanSettings settings() const;

    void done(int result) override;

private:
    void btnScanClick();
    void btnRemoveClick();
    void addPages(std::vector<scanning::ScannedPage> pages);
    void showCount();

    std::unique_ptr<Ui::TfrmScan> m_ui;
    std::vector<scanning::ScannerInfo> m_scanners;
    Prompts &m_prompts;
    QTemporaryDir m_folder;
    std::vector<scanning::ScannedPage> m_pages;
    int m_numbered = 0;
};
