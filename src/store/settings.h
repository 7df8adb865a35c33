#pragma once

namespace store {

class Database;

// A number kept in the database for every workstation (HJ_SETTING), by name, with the
// value it has until the administrator sets one and the range a value must lie in.
struct NumberSetting
{
    const char *name;
    int fallback;
    int low;
    int high;
    const char *refusal; // what a value out of range is told
};

// How many days the recycle bin keeps a deleted item.
inline constexpr NumberSetting BinDays{"BIN_DAYS", 30, 1, 3650, "保留天数应在 1 到 3650 之间"};
// How many earlier versions of its file an item keeps.
inline constexpr NumberSetting VersionsKept{"VERSIONS", 10, 1, 100, "保留的版本数应在 1 到 100 之间"};

// Makes the table when a database lacks it (HJ_SETTING: NAME, INTVALUE). Commits.
void ensureSettingTable(Database &db);

// The value set, or the fallback when none is or the one stored lies out of range (never
// "keep nothing" from a value no window could have set).
int readSetting(Database &db, const NumberSetting &setting);
// Refuses a value out of range; commits.
void writeSetting(Database &db, const NumberSetting &setting, int value);

}
