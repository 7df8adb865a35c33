/*
 * Names the program's temporary folders with the process ID after a fixed prefix, and removes
 * those whose process has ended. The template and the clean-up share the same prefix, so that the
 * clean-up can read the ID back out of each name.
 */
#include "formats/scratchfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace formats {

namespace {

const QString Prefix = QStringLiteral("huijian-view-");

}

QString scratchFolderTemplate(const QString &use)
{
    // For process 4321 and use "index" this gives the prefix, then "4321-index-XXXXXX" in the
    // system's temporary folder; QTemporaryDir fills in the Xs.
    return QDir::tempPath() + QLatin1Char('/') + Prefix + QString::number(QCoreApplication::applicationPid())
           + (use.isEmpty() ? QString() : QLatin1Char('-') + use) + QStringLiteral("-XXXXXX");
}

void removeAbandonedScratchFolders()
{
    const QDir temp(QDir::tempPath());
    static const QRegularExpression owned(QStringLiteral("^") + QRegularExpression::escape(Prefix)
                                          + QStringLiteral("(\\d+)-"));
    for (const QString &name : temp.entryList({Prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = owned.match(name);
        // Folders of an older program carry no ID; the owner of an ID may still run.
        if (!match.hasMatch() || QFileInfo::exists(QStringLiteral("/proc/") + match.captured(1)))
            continue;
        QDir(temp.filePath(name)).removeRecursively();
    }
}

}
