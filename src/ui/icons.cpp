#include "ui/icons.h"

#include <QApplication>
#include <QFile>
#include <QMimeDatabase>
#include <QStyle>

namespace {

// The set-up installs this theme; its pictures are plain PNG files.
const QString ThemeFolder = QStringLiteral("/usr/share/icons/Tango/");

}

QIcon themeIcon(const QString &name, int size)
{
    const QString file = ThemeFolder + QStringLiteral("%1x%1/").arg(size) + name + QStringLiteral(".png");
    if (QFile::exists(file))
        return QIcon(file);
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QIcon fileTypeIcon(const QString &path, int size)
{
    // The theme's largest pictures of types are 32 pixels; larger ones are scaled.
    const int drawn = qMin(size, 32);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const QString &name : {type.iconName(), type.genericIconName(), QStringLiteral("unknown")}) {
        const QString file = ThemeFolder + QStringLiteral("%1x%1/mimetypes/").arg(drawn) + name + QStringLiteral(".png");
        if (!name.isEmpty() && QFile::exists(file))
            return QIcon(file);
    }
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}
