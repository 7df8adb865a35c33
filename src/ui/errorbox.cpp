#include "ui/errorbox.h"

#include "store/databaseerror.h"
#include "ui/application.h"
#include "ui/prompts.h"

#include <cstdio>

#include <exception>

QString applicationTitle()
{
    return QStringLiteral("汇笺电子文档管理系统");
}

QString standardErrorText(const QString &text)
{
    // Only a sentence of a Western language (the database's own texts) gets the dot; a
    // Chinese one ends as it stands, its own punctuation or none.
    if (!text.isEmpty() && text.back().unicode() > u'.' && text.back().unicode() < 0x80)
        return text + QLatin1Char('.');
    return text;
}

void showStandardError(Prompts &prompts, const QString &text)
{
    prompts.message(applicationTitle(), standardErrorText(text), Prompts::Icon::Error);
}

namespace {
std::function<void(const QString &)> connectionLost;
}

void setConnectionLostHandler(std::function<void(const QString &text)> handler)
{
    connectionLost = std::move(handler);
}

bool reportErrors(Prompts &prompts, const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        const auto *database = dynamic_cast<const store::DatabaseError *>(&error);
        if (Application::endRequested()) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        } else if (database && database->cause() == store::DatabaseError::Cause::ConnectionLost && connectionLost) {
            // The handler's own failure is shown as any other.
            reportErrors(prompts, [&text] {
                const auto handle = connectionLost;
                handle(text);
            });
        } else {
            showStandardError(prompts, text);
        }
    }
    return false;
}
