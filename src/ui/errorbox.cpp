#include "ui/errorbox.h"

#include "ui/prompts.h"

#include <exception>

QString applicationTitle()
{
    return QStringLiteral("汇笺电子文档管理系统");
}

QString standardErrorText(const QString &text)
{
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + QLatin1Char('.');
    return text;
}

void showStandardError(Prompts &prompts, const QString &text)
{
    prompts.message(applicationTitle(), standardErrorText(text), Prompts::Icon::Error);
}

bool reportErrors(Prompts &prompts, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        showStandardError(prompts, QString::fromUtf8(error.what()));
    }
    return false;
}
