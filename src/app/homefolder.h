#pragma once

#include <QString>

namespace app {

// Where the program keeps Config.ini and data/NOTEPAD.FDB. Run from a folder it may
// write (a portable folder: the program, Config.ini and data/ together), that folder.
// Installed (its folder is the installed one, or one it may not write), the user's own
// data folder, so that every user of the machine has his own and a removed package takes
// nobody's data with it.
struct HomeFolder
{
    QString path;     // with a trailing separator
    bool installed = false;
};

// `programDir` is the executable's folder; `installedDir` the folder the package puts
// it in; `userDataDir` the user's data folder for the program.
HomeFolder findHomeFolder(const QString &programDir, const QString &installedDir, const QString &userDataDir);

// The home folder of this process (see findHomeFolder), for the program as built.
HomeFolder homeFolder();

// An installed program's own embedded database is its user's alone: the engine keeps its
// lock files in <home>lock/ instead of the machine's folder, which belongs to the server's
// group and which an ordinary user may not write. Only for Config.ini's NET=0 (or none
// yet), and only when FIREBIRD_LOCK is not set already; before the engine is first used.
void keepEngineLocksAtHome(const QString &path);

// Makes an installed program's home ready at its first start: the folder, a Config.ini
// naming the embedded database, and an empty database. What is there already is never
// replaced. Throws AppError when the folder cannot be made or written.
void prepareHomeFolder(const QString &path);

}
