#pragma once

#include <QString>

namespace formats {

// The program's temporary folders (the viewer's files, the index's copies of stored
// files): their names carry the process's ID after one prefix, so that those of a
// program that was killed can be told from those of one still running.
// The template for QTemporaryDir: a new folder of this process in the system's, named
// for its use ("index") when it has one.
QString scratchFolderTemplate(const QString &use = {});

// Removes the folders of programs that ended without removing them.
void removeAbandonedScratchFolders();

}
