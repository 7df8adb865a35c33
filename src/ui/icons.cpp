#include "ui/icons.h"

#include <QApplication>
#include <QFile>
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
