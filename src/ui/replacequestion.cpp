/*
 * Asks before a write lands on an existing file: a path with nothing there is allowed at once, an
 * existing one only if the user confirms the question.
 */
#include "ui/replacequestion.h"

#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>

bool replaceAllowed(Prompts &prompts, const QString &path)
{
    return !QFileInfo::exists(path)
        || prompts.confirm(QStringLiteral("提示"),
                           QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(path)),
                           Prompts::Icon::Question);
}
