#include "store/databasefile.h"

#include "store/database.h"

#include <QDir>
#include <QFileInfo>

namespace store {

namespace {

// A path as the file system resolves it, also when its last part does not exist yet.
QString resolved(const QString &path)
{
    // A missing file has no canonical path, so its folder is resolved and the name appended; with
    // no folder either, only a cleaned absolute path remains.
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

}

QString localDatabaseFile(const store::Database &db)
{
    QString name = db.name();
    if (name.isEmpty())
        return {};
    // "localhost:/d/a.fdb" loses its host; a name without a colon, or starting with one, stays
    // whole.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QString host = name.left(colon);
        if (host != QLatin1String("localhost") && host != QLatin1String("127.0.0.1"))
            return {};
        name = name.mid(colon + 1);
    }
    return QFileInfo(name).canonicalFilePath();
}

bool isDatabaseFile(const store::Database &db, const QString &path)
{
    const QString database = localDatabaseFile(db);
    if (database.isEmpty())
        return false;
    const QString target = resolved(path);
    // "/d/a.fdb.delta" matches, "/d/a.fdbx" does not.
    return target == database || target.startsWith(database + QLatin1Char('.'));
}

bool isInDatabaseFolder(const store::Database &db, const QString &path)
{
    const QString database = localDatabaseFile(db);
    if (database.isEmpty())
        return false;
    // Only the direct parent counts; a subfolder's file does not.
    return QFileInfo(resolved(path)).absolutePath() == QFileInfo(database).absolutePath();
}

bool isDatabasePlace(const store::Database &db, const QString &path)
{
    return isDatabaseFile(db, path) || isInDatabaseFolder(db, path);
}

}
