#include "maintenance/restore.h"

#include "maintenance/backup.h"

#include "store/actionrecord.h"
#include "store/apperror.h"
#include "store/database.h"
#include "store/query.h"
#include "store/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace maintenance {

namespace {

const QString InUse = QStringLiteral("数据库正在使用，你需要重启电脑来恢复数据");

// Whether another process has the file open. Renaming an open file succeeds here, and
// the program still using it would go on writing into the replaced database: a swap
// waits until nothing holds it. The engine locks a file it opens; a process that opens
// it otherwise is found among the open files of the processes this user may look at.
bool inUse(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (locked)
        return true;
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QString self = QString::number(::getpid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        for (const QString &entry : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(entry)).symLinkTarget() == wanted)
                return true;
        }
    }
    return false;
}

bool renameFile(const QString &from, const QString &to)
{
    // A plain rename: it fails when the target exists, never replaces it.
    return !QFileInfo::exists(to)
           && std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Whether a file is a database of this system: the engine opens it and finds its tables.
// A backup of the server's database, in the format of its backup service: it begins
// with that format's record, where a database file begins with its header page (1).
bool isServerBackup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(2);
    return head.size() == 2 && head[0] == 0 && head[1] == 2;
}

// Whether the file begins as a database file does: with its header page.
bool startsAsDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(1);
    return head.size() == 1 && head[0] == 1;
}

bool isOwnDatabase(const QString &path)
{
    try {
        store::Database candidate;
        candidate.open(path);
        store::Query tables(candidate);
        tables.setSql(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name in "
                                     "('DOCUMENT', 'BLOBFILE', 'MSYSUSERS', 'ROLES', 'SALEGROUP')"));
        tables.open();
        const bool all = tables.next() && store::toInt(tables.value(0)) == 5;
        tables.close();
        candidate.close();
        return all;
    } catch (const std::exception &) {
        return false;
    }
}

}

QString databaseFile(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data/NOTEPAD.FDB"));
}

QString pendingRestoreFile(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data/NOTEPAD.NEW"));
}

QString datedName(const QString &programDir, const QDate &day)
{
    const QString stem = QDir(programDir).filePath(
        QStringLiteral("data/NOTEPAD%1%2%3").arg(day.year()).arg(day.month()).arg(day.day()));
    QString name = stem + QStringLiteral(".FDB");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("_%1.FDB").arg(n);
    return name;
}

void placeRestore(store::Database &db, const QString &chosen, const QString &programDir)
{
    if (!db.name().isEmpty() && !db.isLocal())
        throw AppError(QStringLiteral("正在使用的是服务器上的共享数据库，它只能在数据库服务器上恢复。这里什么也没有改变。"));
    // The database that is kept beside the restored one keeps its changes in itself, not
    // in a delta file a backup cut short left beside it.
    if (db.isOpen())
        endLeftBackup(db);
    // Checked as a copy beside the pending file: the chosen file is never opened by the
    // engine (which would write to it), and a pending file from before stays until a good
    // one replaces it.
    const QString pending = pendingRestoreFile(programDir);
    const QString candidate = pending + QStringLiteral(".part");
    QFile::remove(candidate);
    if (!QFile::copy(chosen, candidate))
        throw AppError(QStringLiteral("无法复制文件“%1”。").arg(QDir::toNativeSeparators(chosen)));
    QFile::setPermissions(candidate, QFile::ReadOwner | QFile::WriteOwner);
    if (isServerBackup(candidate)) {
        QFile::remove(candidate);
        throw AppError(QStringLiteral("“%1”是服务器上共享数据库的备份（gbak 格式），不能在这里恢复。"
                                      "请由管理员在数据库服务器上用 gbak -c 把它恢复成数据库。")
                           .arg(QDir::toNativeSeparators(chosen)));
    }
    // Every page is read before the file replaces anything: a damaged copy (a disk
    // failing, a copy cut short) may open and show its first items all the same. A file
    // the engine cannot check at all is no database.
    std::optional<QStringList> damage;
    try {
        damage = store::damageIn(candidate);
    } catch (const std::exception &error) {
        // A database file whose pages the engine cannot even walk is damaged too.
        if (startsAsDatabase(candidate))
            damage = QStringList{QString::fromUtf8(error.what())};
    }
    if (damage && !damage->isEmpty()) {
        QFile::remove(candidate);
        throw AppError(QStringLiteral("“%1”已损坏，不能用来恢复：\n%2")
                           .arg(QDir::toNativeSeparators(chosen), damage->mid(0, 8).join(QLatin1Char('\n'))));
    }
    if (!damage || !isOwnDatabase(candidate)) {
        QFile::remove(candidate);
        throw AppError(QStringLiteral("“%1”不是本系统的数据库，不能用来恢复。").arg(QDir::toNativeSeparators(chosen)));
    }
    // Recorded in the database in use, which is kept beside the restored one: the row is
    // written first and committed once the file is in place, so neither goes without the
    // other.
    if (db.isOpen()) {
        try {
            store::record(db, store::Act::RestoreDatabase, {},
                          QStringLiteral("从 %1 恢复，下次启动时生效").arg(QDir::toNativeSeparators(chosen)));
        } catch (...) {
            QFile::remove(candidate);
            throw;
        }
    }
    auto undoRow = [&db] {
        if (db.isOpen())
            db.rollbackRetaining();
    };
    QFile::remove(pending);
    if (std::rename(QFile::encodeName(candidate).constData(), QFile::encodeName(pending).constData()) != 0) {
        QFile::remove(candidate);
        undoRow();
        throw AppError(QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(pending)));
    }
    if (db.isOpen()) {
        try {
            db.commitRetaining();
        } catch (...) {
            QFile::remove(pending);
            undoRow();
            throw;
        }
    }
}

bool applyPendingRestore(const QString &programDir, const QDate &today)
{
    const QString pending = pendingRestoreFile(programDir);
    // A copy a killed program left half made (it may be as large as the database); one
    // that another program is still making stays.
    const QString candidate = pending + QStringLiteral(".part");
    if (QFileInfo::exists(candidate) && !inUse(candidate))
        QFile::remove(candidate);
    if (!QFileInfo::exists(pending))
        return false;
    const QString database = databaseFile(programDir);
    QString kept;
    // A database missing altogether (a swap cut short by an older version) is simply
    // replaced by the pending one.
    // A database left locked for a backup keeps its changes in a delta file named after
    // it: the two keep their names together.
    const QString delta = database + QStringLiteral(".delta");
    const bool hasDelta = QFileInfo::exists(delta);
    if (QFileInfo::exists(database)) {
        if (inUse(database))
            throw AppError(InUse);
        kept = datedName(programDir, today);
        if (!renameFile(database, kept))
            throw AppError(InUse);
        if (hasDelta && !renameFile(delta, kept + QStringLiteral(".delta"))) {
            renameFile(kept, database);
            throw AppError(InUse);
        }
    }
    if (!renameFile(pending, database)) {
        if (!kept.isEmpty()) {
            renameFile(kept, database);
            if (hasDelta)
                renameFile(kept + QStringLiteral(".delta"), delta);
        }
        throw AppError(InUse);
    }
    QDir::setCurrent(programDir);
    return true;
}

}
