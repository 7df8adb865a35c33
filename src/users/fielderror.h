#pragma once

#include "store/apperror.h"

namespace users {

// A refusal that names the box the user must correct, so that the window can put the
// focus there before the error is shown.
class FieldError : public AppError
{
public:
    enum class Field { UserId, UserName, OldPassword, NewPassword };

    FieldError(Field field, const QString &text)
        : AppError(text)
        , m_field(field)
    {
    }
    Field field() const { return m_field; }

private:
    Field m_field;
};

}
