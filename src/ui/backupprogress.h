#pragma once

struct BusyState;
class QWidget;
namespace maintenance {
class BackupRun;
}

// Waits for a backup running beside the window, which stays painted. After a second a
// popup over parent shows the bytes copied so far; it has no "取消", a copy cannot stop
// half-way. The failure of the backup, if any, is thrown.
void waitForBackup(maintenance::BackupRun &backup, QWidget *parent, BusyState &busy);
