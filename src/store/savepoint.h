#pragma once

#include <QString>

#include <functional>

namespace store {

class Database;

// Runs work as one step of the shared transaction: when it throws, whatever it executed
// is undone (rollback to a savepoint of that name) and the error goes on. Committing
// stays with the caller, so that the step becomes durable with the rest of its operation.
void atomically(Database &db, const QString &name, const std::function<void()> &work);

}
