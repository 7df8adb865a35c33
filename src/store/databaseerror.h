#pragma once

#include "store/apperror.h"

namespace store {

// The one error type of the database layer. Its text is the database's own
// (the whole Firebird status), or the layer's own refusal of a value.
class DatabaseError : public AppError
{
public:
    using AppError::AppError;
};

}
