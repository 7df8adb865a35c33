#include "store/indextables.h"

#include "store/query.h"
#include "store/database.h"

#include <initializer_list>

namespace store {

namespace {

bool tableExists(store::Database &db, const char *name)
{
    store::Query query(db);
    query.setSql(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME=:Name"));
    query.bind(QStringLiteral("Name"), QString::fromLatin1(name));
    query.open();
    return query.next() && store::toInt(query.value(0)) > 0;
}

void run(store::Database &db, const char *sql)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(sql));
    query.execute();
}

// Makes a table with its indexes unless it is there; two workstations starting at once
// may both try, and the one that comes second finds it made.
void ensureTable(store::Database &db, const char *name, std::initializer_list<const char *> statements)
{
    if (tableExists(db, name))
        return;
    try {
        for (const char *sql : statements) {
            run(db, sql);
            db.commitRetaining();
        }
    } catch (...) {
        db.rollbackRetaining();
        if (!tableExists(db, name))
            throw;
    }
}

}

void ensureIndexTables(Database &db)
{
    // The text is kept as UTF-8 bytes, whatever the database's own character set.
    ensureTable(db, "FT_TEXT",
                {"create table FT_TEXT (KINDCODE integer not null, BLOBID bigint not null, STATE smallint not null, "
                 "BODY blob sub_type binary, constraint PK_FT_TEXT primary key (KINDCODE))"});
    ensureTable(db, "FT_TERM",
                {"create table FT_TERM (TERM bigint not null, KINDCODE integer not null)",
                 "create index IX_FT_TERM on FT_TERM (TERM)", "create index IX_FT_TERM_ITEM on FT_TERM (KINDCODE)"});
}

}
