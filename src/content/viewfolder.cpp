#include "content/viewfolder.h"

#include "store/apperror.h"
#include "store/value.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace content {

namespace {

// The folders carry their process's ID, so that those of a program that was killed can
// be told from those of one still running.
const QString Prefix = QStringLiteral("huijian-view-");

}

ViewFolder::ViewFolder()
    : m_dir((removeAbandoned(), QDir::tempPath() + QLatin1Char('/') + Prefix
                                    + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX")))
{
    if (!m_dir.isValid())
        throw AppError(QStringLiteral("无法创建临时文件夹“%1”。").arg(QDir::tempPath()));
}

void ViewFolder::removeAbandoned()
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

QString ViewFolder::viewFile(const QString &ext) const
{
    // Only the name part counts: an extension holding a separator stays inside the folder.
    QString clean = store::trimmed(ext);
    clean.replace(QLatin1Char('/'), QLatin1Char('_'));
    return m_dir.filePath(QStringLiteral("Temp.") + clean);
}

QString ViewFolder::uniqueFile(const QString &prefix, const QString &suffix)
{
    return m_dir.filePath(prefix + QString::number(++m_issued) + suffix);
}

}
