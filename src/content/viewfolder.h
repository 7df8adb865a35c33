#pragma once

#include <QString>
#include <QTemporaryDir>

namespace content {

// The process's private folder for the files the viewers are given and the objects
// the container works on; removed when the program ends.
class ViewFolder
{
public:
    ViewFolder();

    QString path() const { return m_dir.path(); }
    // "Temp." plus the extension without surrounding blanks and control characters:
    // the image decoder is chosen by it.
    QString viewFile(const QString &ext) const;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

}
