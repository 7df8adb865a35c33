/*
 * Creates the version table, its per-item index and its key sequence, the table recording who
 * stored each item's current file, and the settings table. Each object is passed by name with the
 * check that finds it, and comes with the DDL used when that check fails.
 */
#include "store/versiontables.h"

#include "store/schemaobjects.h"
#include "store/settings.h"

namespace store {

void ensureVersionTables(Database &db)
{
    ensure(db, "FILE_VERSION", tableExists,
           {"create table FILE_VERSION (VERSIONID integer not null, KINDCODE integer not null, FILENAME varchar(80), "
            "EXT varchar(10), BYTES bigint not null, STOREDBY varchar(10), STOREDAT timestamp, "
            "REPLACEDAT timestamp not null, CONTENT blob sub_type binary, FILECONTENT blob sub_type binary, "
            "constraint PK_FILE_VERSION primary key (VERSIONID))"});
    ensure(db, "IX_FILE_VERSION_ITEM", indexExists, {"create index IX_FILE_VERSION_ITEM on FILE_VERSION (KINDCODE)"});
    ensure(db, "FILE_VERSION_SEQ", generatorExists, {"create sequence FILE_VERSION_SEQ"});
    ensure(db, "FILE_STORED", tableExists,
           {"create table FILE_STORED (KINDCODE integer not null, STOREDBY varchar(10), STOREDAT timestamp, "
            "constraint PK_FILE_STORED primary key (KINDCODE))"});
    // The settings table is made here too, so VersionsKept can be read wherever the version tables
    // exist.
    ensureSettingTable(db);
}

}
