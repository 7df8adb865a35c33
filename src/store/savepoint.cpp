#include "store/savepoint.h"

#include "store/query.h"
#include "store/statements.h"

namespace store {

namespace {

void run(Database &db, const char *sql, const QString &name)
{
    Query query(db);
    query.setSql(QString::fromLatin1(sql).arg(name));
    query.execute();
}

}

void atomically(Database &db, const QString &name, const std::function<void()> &work)
{
    run(db, sql::Savepoint, name);
    try {
        work();
    } catch (...) {
        // The first failure is the one to report; when even the undo fails, the
        // connection is gone and the next statement says so.
        try {
            run(db, sql::UndoToSavepoint, name);
        } catch (const std::exception &) {
        }
        throw;
    }
    run(db, sql::ReleaseSavepoint, name);
}

}
