#pragma once

#include <QString>
#include <QTemporaryDir>

namespace content {

// The process's private folder for the files the viewers are given and the objects
// the container works on; removed with everything in it when the program ends, and by
// the next program's start when this one was killed.
class ViewFolder
{
public:
    ViewFolder();

    QString path() const { return m_dir.path(); }
    // "Temp." plus the extension without surrounding blanks and control characters:
    // the image decoder is chosen by it. One file per extension, rewritten for each showing.
    QString viewFile(const QString &ext) const;
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // A name no other file of the folder has had: prefix, a number, suffix.
    QString uniqueFile(const QString &prefix, const QString &suffix);

    // Removes the folders that programs killed before they could remove them left behind.
    static void removeAbandoned();

private:
    QTemporaryDir m_dir;
    int m_issued = 0;
};

}
