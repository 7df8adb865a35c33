/*
 * Builds a new database. It creates the base tables, indexes and generator from Tables one
 * statement at a time, inserts the first user and that user's three function rights, and commits.
 * It then calls the ensure functions of the other store parts. createDatabase makes the file,
 * attaches to it, runs createSchema and detaches.
 */
#include "store/schema.h"

#include "store/actionrecord.h"
#include "store/bintables.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/indextables.h"
#include "store/versiontables.h"
#include "store/query.h"
#include "store/rightnames.h"
#include "store/statements.h"

#include <QFileInfo>

namespace store {

namespace {

// Text columns hold GB 2312 bytes without a declared character set, so that a
// column's size is its size in bytes, as the editors count it.
const char *const Tables[] = {
    "create table DOCUMENT ("
    " KINDCODE integer not null,"
    " TITLE varchar(80) not null,"
    " PARENTCODE varchar(20) not null,"
    " PROPERTY integer,"
    " LAYER integer,"
    " LASTLAYER integer,"
    " FILENAME varchar(80),"
    " MEMO varchar(1000),"
    " SORTID integer,"
    " CONTRACTNO varchar(30),"
    " EXT varchar(10),"
    " constraint PK_DOCUMENT primary key (KINDCODE))",
    "create index IX_DOCUMENT_PARENT on DOCUMENT (PARENTCODE, SORTID)",
    "create table BLOBFILE ("
    " KINDCODE integer not null,"
    " CONTENT blob sub_type binary,"
    " FILECONTENT blob sub_type binary,"
    " constraint PK_BLOBFILE primary key (KINDCODE))",
    "create table MSYSUSERS ("
    " USERID varchar(10) not null,"
    " POSITIONID varchar(10) not null,"
    " USERNAME varchar(10) not null,"
    " USERPWD varchar(10),"
    " constraint PK_MSYSUSERS primary key (USERID))",
    "create table ROLES ("
    " USERID varchar(10) not null,"
    " KINDCODE integer not null,"
    " DOCROLE integer,"
    " constraint PK_ROLES primary key (USERID, KINDCODE))",
    "create table SALEGROUP ("
    " GROUPID varchar(20),"
    " USERID varchar(10))",
    "create index IX_SALEGROUP_USER on SALEGROUP (USERID)",
    // Starts at 0, so the first key handed out is 1.
    "create generator GEN_DOCUMENT_ID",
};

}

void createSchema(Database &db)
{
    Query query(db);
    for (const char *ddl : Tables) {
        // One Query is reused throughout, and setSql closes it and forgets earlier bound values.
        query.setSql(QString::fromLatin1(ddl));
        query.execute();
        // Tables must exist before the rows that follow can be prepared.
        db.commitRetaining();
    }

    query.setSql(QString::fromLatin1(sql::InsertUser));
    query.bind(QStringLiteral("USERID"), QStringLiteral("admin"));
    query.bind(QStringLiteral("POSITIONID"), QStringLiteral("013"));
    query.bind(QStringLiteral("USERNAME"), QStringLiteral("管理员"));
    query.bind(QStringLiteral("USERPWD"), QStringLiteral("402715"));
    query.execute();

    // The same text serves all three rights. Each pass binds both parameters again before
    // executing, which writes one SALEGROUP row per right.
    query.setSql(QString::fromLatin1(sql::InsertUserRight));
    for (const QString &right : {rights::add(), rights::remove(), rights::exportFiles()}) {
        query.bind(QStringLiteral("GroupID"), right);
        query.bind(QStringLiteral("UserID"), QStringLiteral("admin"));
        query.execute();
    }
    // The commit comes before the calls below, so a failure in them leaves the base tables and the
    // first user in place.
    db.commitRetaining();
    ensureItemOrderIndex(db);
    ensureIndexTables(db);
    ensureBinTables(db);
    ensureVersionTables(db);
    ensureRecordTable(db);
}

void createDatabase(const QString &path)
{
    // The check runs before Database::create, so an existing file is refused with DatabaseError,
    // not overwritten.
    if (QFileInfo::exists(path))
        throw DatabaseError(QStringLiteral("数据库文件已存在：%1").arg(path));
    Database::create(path);
    Database db;
    // createSchema needs an attached connection, so the new file is opened like any other
    // database.
    db.open(path);
    createSchema(db);
    db.close();
}

}
