#include "fulltext/numbering.h"

#include "store/database.h"
#include "store/databaseerror.h"
#include "store/query.h"

#include <QElapsedTimer>
#include <QThread>

namespace fulltext {

namespace {

constexpr qint64 PatienceMs = 30000;

}

void holdNumbering(store::Database &db)
{
    store::Query query(db);
    query.setSql(QStringLiteral("update FT_STATE set Scanned=Scanned where ID=2"));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            query.execute();
            return;
        } catch (const store::DatabaseError &error) {
            // The transaction does not wait for a lock: the statement is tried again.
            if (error.cause() != store::DatabaseError::Cause::Conflict || waited.elapsed() > PatienceMs)
                throw;
        }
        QThread::msleep(20);
    }
}

}
