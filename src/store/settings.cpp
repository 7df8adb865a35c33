/*
 * Keeps named integer settings in HJ_SETTING, one row per name, and the table must exist before
 * either function runs. Reading falls back quietly on any doubt, while writing refuses a bad value
 * before any SQL runs.
 */
#include "store/settings.h"

#include "store/apperror.h"
#include "store/database.h"
#include "store/query.h"
#include "store/schemaobjects.h"

namespace store {

void ensureSettingTable(Database &db)
{
    ensure(db, "HJ_SETTING", tableExists,
           {"create table HJ_SETTING (NAME varchar(31) not null, INTVALUE integer, "
            "constraint PK_HJ_SETTING primary key (NAME))"});
}

int readSetting(Database &db, const NumberSetting &setting)
{
    Query query(db);
    query.setSql(QStringLiteral("select INTVALUE from HJ_SETTING where NAME=:Name"));
    query.bind(QStringLiteral("Name"), QString::fromLatin1(setting.name));
    query.open();
    // A missing row and a null INTVALUE both give the fallback, and so does a stored value out of
    // range: for BinDays, a stored 0 reads as 30.
    if (query.next() && !query.isNull(QStringLiteral("INTVALUE"))) {
        const qint64 value = toInt(query.value(0));
        if (value >= setting.low && value <= setting.high)
            return int(value);
    }
    return setting.fallback;
}

void writeSetting(Database &db, const NumberSetting &setting, int value)
{
    if (value < setting.low || value > setting.high)
        throw AppError(QString::fromUtf8(setting.refusal));
    Query query(db);
    // Update or insert matching NAME leaves exactly one row per setting, whether or not it
    // existed.
    query.setSql(QStringLiteral("update or insert into HJ_SETTING (NAME, INTVALUE) values (:Name, :Value) "
                                "matching (NAME)"));
    query.bind(QStringLiteral("Name"), QString::fromLatin1(setting.name));
    query.bind(QStringLiteral("Value"), qint64(value));
    query.execute();
    db.commitRetaining();
}

}
