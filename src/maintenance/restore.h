#pragma once

#include <QDate>
#include <QString>

namespace store {
class Database;
}

namespace maintenance {

// The files of the local database, all in the program folder's data/.
QString databaseFile(const QString &programDir);
QString pendingRestoreFile(const QString &programDir);

// The name the replaced database keeps: "NOTEPAD", the year, the month and the day
// without leading zeros, ".FDB"; when that is taken (a second restore on one day, or a
// date that spells the same), the first free "NOTEPAD<date>_2.FDB", "_3" and so on.
QString datedName(const QString &programDir, const QDate &day);

// Places a chosen backup as the pending restore (data/NOTEPAD.NEW, replacing an older
// one), for the next start to swap in. A file that is no database of this system is
// refused and nothing is left behind; so is any restore while the database in use is a
// server's, which is restored on its server.
void placeRestore(store::Database &db, const QString &chosen, const QString &programDir);

// At start, before the configuration is read: swaps a pending restore in. The database
// keeps its dated name and the pending file becomes the database; the working folder
// becomes the program folder. False when there was nothing to do. When another process
// still has the database open, or a rename fails, nothing is swapped (what was renamed is
// put back: the database always exists) and the error says
// "数据库正在使用，你需要重启电脑来恢复数据"; the pending file stays for the next start.
// The part file of a restore killed while it copied goes first, unless a program has it open.
bool applyPendingRestore(const QString &programDir, const QDate &today);

}
