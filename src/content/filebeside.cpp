#include "content/filebeside.h"

#include "content/fileerrors.h"
#include "store/apperror.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <mutex>

#include <sys/stat.h>

namespace content {

namespace {

// The mode a new file gets here: what the user's umask leaves of rw-rw-rw-. Read from
// the process's status, never by setting the umask, which other threads share.
mode_t newFileMode()
{
    static mode_t mode = 0644;
    static std::once_flag once;
    std::call_once(once, [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return;
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool number = false;
                const uint mask = line.mid(6).trimmed().toUInt(&number, 8);
                if (number)
                    mode = 0666 & ~mask;
                return;
            }
        }
    });
    return mode;
}

}

FileBeside::FileBeside(const QString &path)
    : m_path(path)
    , m_file(QFileInfo(path).absolutePath() + QStringLiteral("/.huijian-export-XXXXXX"))
{
    m_file.setAutoRemove(true);
    if (!m_file.open()) {
        // Named after the file the user asked for, not the one beside it.
        QFile target(path);
        target.open(QIODevice::WriteOnly | QIODevice::Append);
        throw writeError(target);
    }
}

void FileBeside::commit()
{
    // The temporary file is the owner's alone; the file it becomes is a new file like any.
    if (!m_file.flush() || ::fchmod(m_file.handle(), newFileMode()) != 0)
        throw failed();
    if (::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_path).constData()) != 0)
        throw failed();
    m_file.setAutoRemove(false);
}

AppError FileBeside::failed() const
{
    return AppError(QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(m_path), m_file.errorString()));
}

}
