#pragma once

struct BusyState;
class QWidget;
namespace maintenance {
class BackupRun;
}

// Waits for a backup running beside the window, which stays painted. After a second a
// popup over parent shows the megabytes copied so far, with "取消". "取消", closing the
// window (busy.closeWhenDone) and a request to end the program stop the backup, which
// then leaves nothing behind: false. The failure of the backup, if any, is thrown.
bool waitForBackup(maintenance::BackupRun &backup, QWidget *parent, BusyState &busy);
