/*
 * Chooses and prepares the folder that holds Config.ini and the database. findHomeFolder compares
 * canonical paths and checks for an own Config.ini and write access. homeFolder supplies the
 * executable's folder, the built-in install folder and the user data folder plus "/huijian".
 * keepEngineLocksAtHome then moves the engine's locks under that home for a local database, and
 * prepareHomeFolder creates what is missing there.
 */
#include "app/homefolder.h"

#include "app/config.h"

#include "store/apperror.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace app {

namespace {

QString withSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString canonical(const QString &folder)
{
    // canonicalFilePath resolves symlinks but is empty for a path that does not exist; cleanPath
    // then only tidies the text, so the comparison below still works.
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(folder) : path;
}

}

HomeFolder findHomeFolder(const QString &programDir, const QString &installedDir, const QString &userDataDir)
{
    const QString program = canonical(programDir);
    // A folder holding its own Config.ini is a portable folder, writable or not (one on a
    // read-only share that names the office's server); an installed program's is never.
    const bool ownConfig = QFileInfo::exists(withSeparator(program) + QStringLiteral("Config.ini"));
    // Example: /usr/bin holds no Config.ini and is not writable, so it counts as installed; a
    // read-only share holding Config.ini stays portable.
    const bool installed = (!installedDir.isEmpty() && program == canonical(installedDir))
        || (!ownConfig && ::access(QFile::encodeName(program).constData(), W_OK) != 0);
    return {withSeparator(installed ? userDataDir : program), installed};
}

HomeFolder homeFolder()
{
    return findHomeFolder(QCoreApplication::applicationDirPath(), QStringLiteral(HUIJIAN_INSTALLED_DIR),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/huijian"));
}

void keepEngineLocksAtHome(const QString &path)
{
    // A lock folder the environment already names is never overridden.
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // A database file several users share (NET=1 with a local path) needs the machine's
    // one lock folder: only the user's own goes apart.
    const std::optional<Config> config = readConfig(path);
    // Without any Config.ini yet, the lock folder still moves home.
    if (config && config->net != 0)
        return;
    // path ends with a separator, so this gives <home>lock.
    const QString locks = path + QStringLiteral("lock");
    if (!QDir().mkpath(locks))
        throw AppError(QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(locks)));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(locks));
}

void prepareHomeFolder(const QString &path)
{
    const QString data = path + QStringLiteral("data");
    if (!QDir().mkpath(data))
        throw AppError(QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(data)));
    const QString config = path + QStringLiteral("Config.ini");
    if (!QFileInfo::exists(config)) {
        QFile file(config);
        // The file is written in CRLF form, like one from Windows. A failed open, a write
        // returning -1 or a failed flush all throw.
        if (!file.open(QIODevice::WriteOnly) || file.write("[NET]\r\nNET=0\r\n") < 0 || !file.flush())
            throw AppError(QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(config)));
    }
    const QString database = data + QStringLiteral("/NOTEPAD.FDB");
    // exists() follows links, so a dangling link would report no file; checking isSymLink keeps
    // createDatabase from writing through it.
    if (!QFileInfo::exists(database) && !QFileInfo(database).isSymLink())
        store::createDatabase(database);
}

}
