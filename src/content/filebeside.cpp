#include "content/filebeside.h"

#include "content/fileerrors.h"
#include "store/apperror.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace content {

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
    if (!m_file.flush())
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
