#pragma once

#include <QString>

#include <optional>

namespace app {

// The settings of Config.ini. Every section holds one key of its own name
// ([NET] NET=...); a missing key, or an integer that does not parse, leaves the
// default below.
struct Config
{
    int net = 0;            // 0: the local database file; otherwise dataPath names it
    QString dataPath;       // read only when net != 0, kept exactly as written
    QString serverName;
    int autoUpdate = 1;
    QString updateFileFold;
};

// Reads <workingDir>/Config.ini the way Windows reads an INI file: section and key
// names compare case-insensitively, a value is the rest of its line after the first
// '=' with surrounding spaces and tabs removed and nothing else changed. The bytes are
// UTF-8 when they are valid UTF-8, otherwise GB18030.
// std::nullopt when there is no such file; a file that exists but cannot be read
// gives the defaults, as Windows does.
std::optional<Config> readConfig(const QString &workingDir);

// The name to open the database by: net == 0 -> the file data/NOTEPAD.FDB in
// programDir (the program's own folder, normally with a trailing separator);
// otherwise dataPath unchanged, even when empty.
QString databaseName(const Config &config, const QString &programDir);

} // namespace app
