/*
 * Makes the recycle bin's tables, their time index, the entry sequence and the shared settings
 * table when a database lacks them; each object is made through ensure only when its check finds
 * it missing.
 */
#include "store/bintables.h"

#include "store/schemaobjects.h"
#include "store/settings.h"

namespace store {

void ensureBinTables(Database &db)
{
    // ENTRYID is the primary key, one row per deletion.
    ensure(db, "BIN_ENTRY", tableExists,
           {"create table BIN_ENTRY (ENTRYID integer not null, ROOTKEY integer not null, TITLE varchar(80), "
            "PARENTCODE varchar(20), SORTID integer, ANCESTORS varchar(1000), PLACE varchar(2000), "
            "DELETEDBY varchar(10), DELETEDAT timestamp not null, ITEMS integer not null, BYTES bigint not null, "
            "constraint PK_BIN_ENTRY primary key (ENTRYID))"});
    // Lets entries be found or ordered by when they were deleted.
    ensure(db, "IX_BIN_ENTRY_TIME", indexExists, {"create index IX_BIN_ENTRY_TIME on BIN_ENTRY (DELETEDAT)"});
    ensure(db, "BIN_ENTRY_SEQ", generatorExists, {"create sequence BIN_ENTRY_SEQ"});
    // The columns of DOCUMENT and ROLES as they stand, after the entry's number.
    ensure(db, "BIN_DOCUMENT", tableExists,
           {"create table BIN_DOCUMENT (ENTRYID integer not null, KINDCODE integer not null, TITLE varchar(80) not null, "
            "PARENTCODE varchar(20) not null, PROPERTY integer, LAYER integer, LASTLAYER integer, "
            "FILENAME varchar(80), MEMO varchar(1000), SORTID integer, CONTRACTNO varchar(30), EXT varchar(10), "
            "constraint PK_BIN_DOCUMENT primary key (ENTRYID, KINDCODE))"});
    // Keyed by entry, user and item, so each grant is kept once per deletion.
    ensure(db, "BIN_ROLES", tableExists,
           {"create table BIN_ROLES (ENTRYID integer not null, USERID varchar(10) not null, KINDCODE integer not null, "
            "DOCROLE integer, constraint PK_BIN_ROLES primary key (ENTRYID, USERID, KINDCODE))"});
    // The settings table comes from the settings module, made along with the bin's tables.
    ensureSettingTable(db);
}

}
