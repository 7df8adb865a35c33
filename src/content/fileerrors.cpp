/*
 * Turns a failed QFileDevice into an AppError that names the file with native separators and gives
 * a reason. The reason comes first from the file system's state: a missing file on read, a missing
 * folder on write, a folder in the file's place, or an existing file lacking read or write
 * permission. Only after those is the device's own error code used, with a general text for each
 * direction as the last resort.
 */
#include "content/fileerrors.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace content {

namespace {

QString reason(const QFileDevice &file, bool writing)
{
    const QFileInfo info(file.fileName());
    if (!writing && !info.exists())
        return QStringLiteral("文件不存在");
    if (writing && !info.exists() && !info.dir().exists())
        return QStringLiteral("所在的文件夹不存在");
    if (info.isDir())
        return QStringLiteral("这是一个文件夹");
    if (info.exists() && (writing ? !info.isWritable() : !info.isReadable()))
        return writing ? QStringLiteral("没有写入权限") : QStringLiteral("没有读取权限");
    // Reached only when the path looks usable, so the code of the device's last failed operation
    // decides.
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有权限");
    case QFileDevice::ResourceError:
        return QStringLiteral("磁盘空间或系统资源不足");
    case QFileDevice::ReadError:
        return QStringLiteral("读取出错");
    case QFileDevice::WriteError:
        return QStringLiteral("写入出错");
    default:
        return writing ? QStringLiteral("无法写入") : QStringLiteral("无法打开");
    }
}

}

AppError readError(const QFileDevice &file)
{
    return AppError(QStringLiteral("无法读取文件“%1”：%2。").arg(QDir::toNativeSeparators(file.fileName()),
                                                                reason(file, false)));
}

AppError writeError(const QFileDevice &file)
{
    return AppError(QStringLiteral("无法写入文件“%1”：%2。").arg(QDir::toNativeSeparators(file.fileName()),
                                                                reason(file, true)));
}

}
