#pragma once

#include "content/attaching.h"
#include "scanning/sanesession.h"
#include "scanning/scanrun.h"

#include <functional>
#include <vector>

class QWidget;
namespace content {
class ViewFolder;
}

// Scanner work beside the window, which stays painted and takes no input meanwhile.

// Runs work on a thread of its own; after half a second a popup over parent says what
// is being done. Its failure is thrown.
void waitFor(const std::function<void()> &work, const QString &caption, QWidget *parent);

// The scanners SANE finds, looked for beside the window.
std::vector<scanning::ScannerInfo> findScanners(const scanning::Session &session, QWidget *parent);

// Waits for a scan with a popup of the page at hand and "取消", which stops it.
scanning::ScanRun::Outcome waitForScan(scanning::ScanRun &run, QWidget *parent);

// Makes the pages one PDF in the view folder beside the window, and attaches it to the
// current item under a dated name ("扫描件 yyyyMMdd-HHmm.pdf"); nothing of it stays when
// that fails.
content::Attaching::Preview attachScannedPages(const std::vector<scanning::ScannedPage> &pages,
                                               content::Attaching &attaching, content::ViewFolder &folder,
                                               QWidget *parent);
