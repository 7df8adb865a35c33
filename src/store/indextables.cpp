#include "store/indextables.h"

#include "store/query.h"
#include "store/database.h"

namespace store {

namespace {

bool exists(store::Database &db, const char *sql, const char *name)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(sql));
    query.bind(QStringLiteral("Name"), QString::fromLatin1(name));
    query.open();
    return query.next() && store::toInt(query.value(0)) > 0;
}

bool tableExists(store::Database &db, const char *name)
{
    return exists(db, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME=:Name", name);
}

bool indexExists(store::Database &db, const char *name)
{
    return exists(db, "select count(*) from RDB$INDICES where RDB$INDEX_NAME=:Name", name);
}

// Makes one object unless it is there; two workstations starting at once may both try,
// and the one that comes second finds it made.
void ensure(store::Database &db, const char *name, bool (*isThere)(store::Database &, const char *), const char *sql)
{
    if (isThere(db, name))
        return;
    try {
        store::Query query(db);
        query.setSql(QString::fromLatin1(sql));
        query.execute();
        db.commitRetaining();
    } catch (...) {
        db.rollbackRetaining();
        if (!isThere(db, name))
            throw;
    }
}

}

// Each object is looked for on its own: a table made at one start whose index failed
// gets the index at the next, never staying without it.
void ensureIndexTables(Database &db)
{
    // The text is kept as UTF-8 bytes, whatever the database's own character set; BLOBID
    // holds the version of the file it was read from (fileVersion), not the bare blob id.
    ensure(db, "FT_TEXT", tableExists,
           "create table FT_TEXT (KINDCODE integer not null, BLOBID bigint not null, STATE smallint not null, "
           "BODY blob sub_type binary, constraint PK_FT_TEXT primary key (KINDCODE))");
    ensure(db, "FT_TERM", tableExists, "create table FT_TERM (TERM bigint not null, KINDCODE integer not null)");
    ensure(db, "IX_FT_TERM", indexExists, "create index IX_FT_TERM on FT_TERM (TERM)");
    ensure(db, "IX_FT_TERM_ITEM", indexExists, "create index IX_FT_TERM_ITEM on FT_TERM (KINDCODE)");
}

}
