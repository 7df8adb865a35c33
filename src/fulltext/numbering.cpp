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
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        bool making = false;
        try {
            query.setSql(QStringLiteral("update FT_STATE set Scanned=Scanned where ID=2"));
            if (query.execute() > 0)
                return;
            // The row is missing (its insert failed at connect time): made, which holds it.
            making = true;
            query.setSql(QStringLiteral("insert into FT_STATE (ID, SCANNED) values (2, 0)"));
            query.execute();
            return;
        } catch (const store::DatabaseError &error) {
            // The transaction does not wait for a lock: tried again, as is the update once
            // another workstation has made the row.
            const bool again = error.cause() == store::DatabaseError::Cause::Conflict
                || (making && error.cause() == store::DatabaseError::Cause::Other);
            if (!again || waited.elapsed() > PatienceMs)
                throw;
        }
        QThread::msleep(20);
    }
}

}
