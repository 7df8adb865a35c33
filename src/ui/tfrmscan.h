#pragma once

#include "scanning/sanesession.h"
#include "scanning/scanrun.h"

#include <QDialog>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class Prompts;
namespace Ui {
class TfrmScan;
}

// Scanning pages: the scanner and how to scan, "扫描" for a page from the flatbed or all
// the feeder holds, the pages so far as small pictures (a bad one can be removed), and
// "确定" once they are all there. The pages are kept in a folder of the dialog's own,
// inside `folder`, until the dialog goes. "确定" hands them to `keep` (they become the
// item's file); when that fails, the dialog stays open with every page.
class TfrmScan : public QDialog
{
public:
    using Keep = std::function<void(const std::vector<scanning::ScannedPage> &pages)>;

    TfrmScan(std::vector<scanning::ScannerInfo> scanners, Prompts &prompts, const QString &folder, Keep keep,
             QWidget *parent = nullptr);
    ~TfrmScan() override;

    // Finds the scanners beside `parent` and, when there are any, scans with this dialog;
    // with none it says so and does nothing else.
    static void run(Prompts &prompts, const QString &folder, Keep keep, QWidget *parent);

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
    Keep m_keep;
    QTemporaryDir m_folder;
    bool m_scanning = false;
    std::vector<scanning::ScannedPage> m_pages;
    int m_numbered = 0;
};
