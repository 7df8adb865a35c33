/*
 * Sets up this process's scratch folder and hands out file paths inside it, after sweeping away
 * the folders that killed runs left behind.
 */
#include "content/viewfolder.h"

#include "formats/scratchfolders.h"
#include "store/apperror.h"
#include "store/value.h"

namespace content {

ViewFolder::ViewFolder()
    : m_dir((removeAbandoned(), formats::scratchFolderTemplate()))
{
    if (!m_dir.isValid())
        throw AppError(QStringLiteral("无法创建临时文件夹“%1”。").arg(QDir::tempPath()));
}

void ViewFolder::removeAbandoned()
{
    formats::removeAbandonedScratchFolders();
}

QString ViewFolder::viewFile(const QString &ext) const
{
    // Only the name part counts: an extension holding a separator stays inside the folder.
    QString clean = store::trimmed(ext);
    clean.replace(QLatin1Char('/'), QLatin1Char('_'));
    return m_dir.filePath(QStringLiteral("Temp.") + clean);
}

QString ViewFolder::uniqueFile(const QString &prefix, const QString &suffix)
{
    // Pre-increment: the first name issued carries 1.
    return m_dir.filePath(prefix + QString::number(++m_issued) + suffix);
}

}
