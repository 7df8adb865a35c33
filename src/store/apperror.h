#pragma once

#include <QString>

#include <stdexcept>

// An error meant for the user: its text is shown as it stands in the standard error box.
// Validation refusals and the database layer's failures are both of this kind.
class AppError : public std::runtime_error
{
public:
    explicit AppError(const QString &text);

    QString text() const;
};
