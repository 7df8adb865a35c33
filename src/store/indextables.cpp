#include "store/indextables.h"

#include "store/database.h"
#include "store/query.h"
#include "store/schemaobjects.h"

#include <utility>

namespace store {

// Each object is looked for on its own: a table made at one start whose index failed
// gets the index at the next, never staying without it.
void ensureIndexTables(Database &db)
{
    // The text is kept as UTF-8 bytes, whatever the database's own character set; BLOBID
    // holds the version of the file it was read from (fileVersion), not the bare blob id.
    ensure(db, "FT_TEXT", tableExists,
           {"create table FT_TEXT (KINDCODE integer not null, BLOBID bigint not null, STATE smallint not null, "
            "BODY blob sub_type binary, SEQ bigint, BATCH integer, RECOGNISED smallint, "
            "constraint PK_FT_TEXT primary key (KINDCODE))"});
    ensure(db, "FT_TEXT.SEQ", columnExists, {"alter table FT_TEXT add SEQ bigint"});
    ensure(db, "FT_TEXT.BATCH", columnExists, {"alter table FT_TEXT add BATCH integer"});
    ensure(db, "FT_TEXT.RECOGNISED", columnExists, {"alter table FT_TEXT add RECOGNISED smallint"});
    ensure(db, "IX_FT_TEXT_SEQ", indexExists, {"create index IX_FT_TEXT_SEQ on FT_TEXT (SEQ)"});
    ensure(db, "IX_FT_TEXT_BATCH", indexExists, {"create index IX_FT_TEXT_BATCH on FT_TEXT (BATCH)"});
    // Numbers for changes of stored files, for writings of texts and for batches.
    ensure(db, "FT_SEQ", generatorExists, {"create sequence FT_SEQ"});
    ensure(db, "FT_TEXT_SEQ", generatorExists, {"create sequence FT_TEXT_SEQ"});
    ensure(db, "FT_BATCH_SEQ", generatorExists, {"create sequence FT_BATCH_SEQ"});
    ensure(db, "FT_CHANGE", tableExists,
           {"create table FT_CHANGE (SEQ bigint not null, KINDCODE integer not null, OWNER varchar(64), "
            "CLAIMED timestamp, constraint PK_FT_CHANGE primary key (SEQ))"});
    ensure(db, "IX_FT_CHANGE_ITEM", indexExists, {"create index IX_FT_CHANGE_ITEM on FT_CHANGE (KINDCODE)"});
    ensure(db, "FT_BATCH", tableExists,
           {"create table FT_BATCH (BATCHID integer not null, FORMAT smallint not null, DOCS integer not null, "
            "TEXTBYTES bigint not null, INDEXBYTES bigint not null, constraint PK_FT_BATCH primary key (BATCHID))"});
    ensure(db, "FT_POSTING", tableExists,
           {"create table FT_POSTING (BUCKET integer not null, BATCHID integer not null, BODY blob sub_type binary, "
            "constraint PK_FT_POSTING primary key (BUCKET, BATCHID))"});
    ensure(db, "IX_FT_POSTING_BATCH", indexExists, {"create index IX_FT_POSTING_BATCH on FT_POSTING (BATCHID)"});
    // Files stored before the trigger existed have to be looked at once (SCANNED 0).
    ensure(db, "FT_STATE", tableExists,
           {"create table FT_STATE (ID integer not null, SCANNED smallint not null, POSTER varchar(64), "
            "constraint PK_FT_STATE primary key (ID))"});
    // Row 1 is held by the workstation writing a batch, row 2 by the one taking text
    // change numbers (fulltext/numbering).
    const std::pair<const char *, const char *> rows[] = {
        {"select count(*) from FT_STATE where ID=1", "insert into FT_STATE (ID, SCANNED) values (1, 0)"},
        {"select count(*) from FT_STATE where ID=2", "insert into FT_STATE (ID, SCANNED) values (2, 0)"}};
    for (const auto &[present, insert] : rows) {
        if (!exists(db, present)) {
            try {
                run(db, {insert});
            } catch (const std::exception &) {
                // Another workstation made it at the same moment.
            }
        }
    }
    ensure(db, "FT_STATE.READERS", columnExists, {"alter table FT_STATE add READERS smallint"});
    // Every program's saves are seen by the trigger. Made while other workstations use
    // the table it may be refused; then the indexer looks at every file at each pass
    // until a later start makes it (fulltext::Indexing).
    try {
        ensure(db, "FT_BLOBFILE_CHANGED", triggerExists,
               {"create trigger FT_BLOBFILE_CHANGED for BLOBFILE after insert or update or delete as begin "
                "insert into FT_CHANGE (SEQ, KINDCODE) values (gen_id(FT_SEQ, 1), coalesce(new.KINDCODE, old.KINDCODE)); "
                "end",
                "update FT_STATE set SCANNED=0 where ID=1"});
    } catch (const std::exception &) {
    }
    // The index of the older version: one row per term per item. Its texts are indexed
    // again (their BATCH is null); a workstation still using the table keeps it until
    // the next start finds it free.
    if (tableExists(db, "FT_TERM")) {
        try {
            run(db, {"drop table FT_TERM"});
        } catch (const std::exception &) {
        }
    }
}

}
