/*
 * Builds the two import notices about file names. One is a yes/no question listing up to twenty
 * paths plus a total line. The other is an information message giving the renamed count and up to
 * twenty of the names.
 */
#include "ui/unstorablenames.h"

#include "ui/prompts.h"

#include <QDir>

bool confirmReplacingUnstorable(Prompts &prompts, const QStringList &paths)
{
    constexpr int shown = 20;
    QStringList names;
    for (const QString &path : paths.mid(0, shown))
        names << QDir::toNativeSeparators(path);
    // Example: 25 paths show the first 20, then a line giving the total of 25.
    if (paths.size() > shown)
        names << QStringLiteral("……共 %1 个").arg(paths.size());
    return prompts.confirm(QStringLiteral("提示"),
                           QStringLiteral("以下名称含有数据库不能保存的字符：\n%1\n\n把这些字符换成“_”后导入吗？")
                               .arg(names.join(QLatin1Char('\n'))),
                           Prompts::Icon::Question);
}

void tellRenamed(Prompts &prompts, const QStringList &renamed)
{
    // An empty list shows no message.
    if (renamed.isEmpty())
        return;
    prompts.message(QStringLiteral("提示"),
                    QStringLiteral("以下 %1 个文件名无法识别，已用替代名称导入：\n%2")
                        .arg(renamed.size())
                        .arg(renamed.mid(0, 20).join(QLatin1Char('\n'))),
                    Prompts::Icon::Information);
}
