/*
 * A user-facing error whose text is held as UTF-8 in runtime_error.
 */
#include "store/apperror.h"

AppError::AppError(const QString &text)
    : std::runtime_error(text.toStdString())
{
}

QString AppError::text() const
{
    return QString::fromUtf8(what());
}
