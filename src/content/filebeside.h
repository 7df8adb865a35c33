#pragma once

#include <QString>
#include <QTemporaryFile>

class AppError;

namespace content {

// A file written beside its final name, which it takes only once complete: a failure (a
// full disk) leaves whatever had that name as it was. Unlike QSaveFile it does not wait
// for the disk at each file: an export is a copy, and a copy can be made again.
class FileBeside
{
public:
    explicit FileBeside(const QString &path);

    QIODevice &device() { return m_file; }
    // Gives the file its name and the mode a new file gets under the user's umask;
    // replaces the file, or a link with that name, never what a link points to.
    void commit();
    // The error for a failed write, named after the file the user asked for.
    AppError failed() const;

private:
    QString m_path;
    QTemporaryFile m_file;
};

}
