#pragma once

#include <QString>

class Prompts;
class Shell;
namespace store {
class Database;
}

namespace app {

// Reads Config.ini from the working directory and opens the database it names.
// Returns false after telling the user why not; the program then ends.
bool connectDatabase(store::Database &db, Prompts &prompts, const QString &workingDir,
                     const QString &programDir);

// Program entry after the application object exists: main window, database, login,
// then the event loop until the main window closes. Returns the exit code.
int run(Prompts &prompts, Shell &shell);

}
