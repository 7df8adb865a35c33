/*
 * Looks up schema objects in the Firebird system tables by name and creates those that are
 * missing. exists counts matching catalog rows, and each per-kind helper supplies its catalog
 * query. ensure pairs such a check with run, which executes a list of statements under one commit
 * or rolls all of them back.
 */
#include "store/schemaobjects.h"

#include "store/database.h"
#include "store/query.h"

namespace store {

bool exists(Database &db, const char *sql, const char *name, const char *second)
{
    Query query(db);
    query.setSql(QString::fromLatin1(sql));
    if (name)
        query.bind(QStringLiteral("Name"), QString::fromLatin1(name));
    if (second)
        query.bind(QStringLiteral("Second"), QString::fromLatin1(second));
    query.open();
    // No row and a count of 0 both read as absent.
    return query.next() && toInt(query.value(0)) > 0;
}

bool tableExists(Database &db, const char *name)
{
    return exists(db, "select count(*) from RDB$RELATIONS where RDB$RELATION_NAME=:Name", name);
}

bool indexExists(Database &db, const char *name)
{
    return exists(db, "select count(*) from RDB$INDICES where RDB$INDEX_NAME=:Name", name);
}

bool generatorExists(Database &db, const char *name)
{
    return exists(db, "select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME=:Name", name);
}

bool triggerExists(Database &db, const char *name)
{
    return exists(db, "select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME=:Name", name);
}

bool columnExists(Database &db, const char *name)
{
    // The name is split at the first dot: "DOCUMENT.MEMO" looks up relation DOCUMENT and field
    // MEMO.
    const QByteArray both(name);
    const int dot = both.indexOf('.');
    return exists(db,
                  "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME=:Name and RDB$FIELD_NAME=:Second",
                  both.left(dot).constData(), both.mid(dot + 1).constData());
}

void run(Database &db, std::initializer_list<const char *> statements)
{
    try {
        Query query(db);
        for (const char *sql : statements) {
            query.setSql(QString::fromLatin1(sql));
            query.execute();
        }
        // A single commit after all statements, so a list that fails partway keeps none of its
        // changes.
        db.commitRetaining();
    } catch (...) {
        // Rolls back before rethrowing so the shared transaction is clean for the next statement,
        // including ensure's second check.
        db.rollbackRetaining();
        throw;
    }
}

void ensure(Database &db, const char *name, Exists isThere, std::initializer_list<const char *> statements)
{
    if (isThere(db, name))
        return;
    try {
        run(db, statements);
    } catch (...) {
        // The error is swallowed only when the object now exists, as when another workstation made
        // it between the first check and run. Otherwise the original error goes on.
        if (!isThere(db, name))
            throw;
    }
}

}
