#include "store/versiontables.h"

#include "store/schemaobjects.h"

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
    // The settings table is the bin's: made here too for a database that has only this.
    ensure(db, "HJ_SETTING", tableExists,
           {"create table HJ_SETTING (NAME varchar(31) not null, INTVALUE integer, "
            "constraint PK_HJ_SETTING primary key (NAME))"});
}

}
