#pragma once

#include <QString>

namespace store {

class Database;

// What the record says was done. The codes are what is stored; the names are shown.
enum class Act {
    LogIn, LogInRefused, LogOut,
    Create, Rename, Memo, Move, ToBin, Purge, Restore,
    Attach, Replace, VersionCurrent, View,
    ExportFile, ExportBranch, Import,
    Grant, Withdraw, FunctionRights, UserChange, Password,
    BackUp, RestoreDatabase, Prune,
};
inline constexpr int ActCount = int(Act::Prune) + 1;

const char *actCode(Act act);
QString actName(Act act);
// The act stored under this code; -1 when none.
int actOfCode(const QString &code);

// The item an act was done to, as it was then: its key, title and the keys of its
// parents from the top ("/1/3/"), so that a branch's acts are found after it is gone.
struct RecordSubject
{
    qint64 key = 0;
    QString title;
    QString ancestors;
};

// Makes the record's table when a database lacks it (ACTION_RECORD). Commits.
void ensureRecordTable(Database &db);

// Appends one row in the connection's transaction, for its actor, this workstation and
// the server's time: it is committed with the step it records, or not at all.
void record(Database &db, Act act, const RecordSubject &subject = {}, const QString &detail = {});
// The same for a user ID other than the connection's (a refused login).
void recordFor(Database &db, const QString &userId, Act act, const QString &detail = {});
// What the program does by itself, whoever is logged in (the bin's expiry): recorded
// under this name, with the workstation that did it.
inline const QString ProgramActor = QStringLiteral("（程序）");
void recordByProgram(Database &db, Act act, const RecordSubject &subject, const QString &detail);

}
