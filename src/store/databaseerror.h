#pragma once

#include "store/apperror.h"

namespace store {

// The one error type of the database layer. Its text is the database's own
// (the whole Firebird status), or the layer's own refusal of a value.
class DatabaseError : public AppError
{
public:
    // What the database's error means for the program.
    enum class Cause {
        Other,
        // Another transaction holds the row (a no-wait lock conflict).
        Conflict,
        // The connection to the database is gone (a network error, the server shut down).
        ConnectionLost,
    };

    explicit DatabaseError(const QString &text, Cause cause = Cause::Other)
        : AppError(text)
        , m_cause(cause)
    {
    }

    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

}
