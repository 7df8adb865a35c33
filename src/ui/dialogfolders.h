#pragma once

#include <QString>

#include <map>

// Where the window's file and folder dialogs open: each in the folder last chosen in it,
// and before that in the user's documents folder (the home folder without one), never in
// the program's folder with the database in use.
class DialogFolders
{
public:
    enum class Dialog { Attach, Export, Import, Backup, Restore };

    QString folder(Dialog dialog) const;
    // What was chosen: a file (its folder is remembered) or a folder.
    void chosenFile(Dialog dialog, const QString &path);
    void chosenFolder(Dialog dialog, const QString &folder);

private:
    std::map<Dialog, QString> m_last;
};
