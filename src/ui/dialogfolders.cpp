/*
 * Keeps, for each dialog kind, the folder last chosen in it and answers where that dialog should
 * open.
 */
#include "ui/dialogfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString DialogFolders::folder(Dialog dialog) const
{
    const auto last = m_last.find(dialog);
    // A remembered folder that no longer exists falls back to documents, then home.
    if (last != m_last.end() && QFileInfo(last->second).isDir())
        return last->second;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void DialogFolders::chosenFile(Dialog dialog, const QString &path)
{
    m_last[dialog] = QFileInfo(path).absolutePath();
}

void DialogFolders::chosenFolder(Dialog dialog, const QString &folder)
{
    m_last[dialog] = folder;
}
