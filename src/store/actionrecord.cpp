/*
 * Keeps the action record: each Act is paired with a stored code and a shown name by a table laid
 * out in the enum's order. append binds one row into a statement prepared once per connection,
 * with each text cut to its column's width, and executes it without committing. ensureRecordTable
 * makes the table, its two indexes and the number sequence when a database lacks them. record,
 * recordFor and recordByProgram differ only in the user ID and subject they pass to append.
 */
#include "store/actionrecord.h"

#include "store/database.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/schemaobjects.h"

#include <QSysInfo>

namespace store {

namespace {

// One act's stored code and shown name; Acts is indexed by the Act's integer value, so a row's
// place in the table is what ties it to its act.
struct ActText
{
    const char *code;
    const char *name;
};

// In the order of Act.
constexpr ActText Acts[] = {
    {"login", "登录"}, {"login-refused", "登录被拒绝"}, {"logout", "退出"},
    {"create", "新建"}, {"rename", "改名"}, {"memo", "修改备注"}, {"move", "移动"},
    {"to-bin", "删除到回收站"}, {"purge", "彻底删除"}, {"restore", "还原"},
    {"attach", "附加文件"}, {"replace", "替换文件"}, {"version", "设为当前版本"}, {"view", "查看"},
    {"export-file", "导出文档"}, {"export-branch", "导出目录"}, {"import", "导入目录"},
    {"grant", "授予文档权限"}, {"withdraw", "收回文档权限"}, {"function-rights", "修改功能权限"},
    {"user", "修改用户"}, {"password", "修改密码"},
    {"backup", "备份数据库"}, {"restore-db", "恢复数据库"}, {"prune", "清理操作记录"},
};
// An Act added without a row, or a row added without an Act, stops the build here; two rows
// swapped are not caught.
static_assert(std::size(Acts) == ActCount);

// The host name passed through gb2312::storable with the WORKSTATION column's width of 64, worked
// out once per process by the function-local static and reused for every row.
QString workstation()
{
    static const QString name = gb2312::storable(QSysInfo::machineHostName(), 64);
    return name;
}

void append(Database &db, const QString &userId, Act act, const RecordSubject &subject, const QString &detail)
{
    // Prepared once for the connection: the row costs the step little more than its pages.
    Query &insert = db.keptQuery(QStringLiteral(
        "insert into ACTION_RECORD (RECORDID, DONEAT, USERID, WORKSTATION, ACT, KINDCODE, TITLE, ANCESTORS, DETAIL) "
        "values (gen_id(ACTION_RECORD_SEQ, 1), current_timestamp, :UserID, :Workstation, :Act, :KindCode, "
        ":Title, :Ancestors, :Detail)"));
    // A key of 0 means no subject, as recordFor passes a default RecordSubject, so KINDCODE is
    // stored as null rather than 0.
    if (subject.key == 0)
        insert.bindNull(QStringLiteral("KindCode"));
    else
        insert.bind(QStringLiteral("KindCode"), subject.key);
    // Each text is limited to its column's width: USERID 10, TITLE 80, DETAIL 1000, WORKSTATION
    // 64.
    insert.bind(QStringLiteral("UserID"), gb2312::storable(userId, 10));
    insert.bind(QStringLiteral("Workstation"), workstation());
    // The Latin-1 code from Acts, for example "create" for Act::Create.
    insert.bind(QStringLiteral("Act"), QString::fromLatin1(actCode(act)));
    insert.bind(QStringLiteral("Title"), gb2312::storable(subject.title, 80));
    // The ancestor path is only cut to 1000 characters, with no call to gb2312::storable.
    insert.bind(QStringLiteral("Ancestors"), subject.ancestors.left(1000));
    insert.bind(QStringLiteral("Detail"), gb2312::storable(detail, 1000));
    insert.execute();
}

}

const char *actCode(Act act)
{
    return Acts[int(act)].code;
}

QString actName(Act act)
{
    return QString::fromUtf8(Acts[int(act)].name);
}

// A linear search of Acts: "purge" gives 8, the position of Act::Purge; any unknown code gives -1.
int actOfCode(const QString &code)
{
    for (int i = 0; i < ActCount; ++i)
        if (code == QLatin1String(Acts[i].code))
            return i;
    return -1;
}

// Each ensure runs its statement only when its check finds the object missing, so running this
// again on a database that has everything changes nothing.
void ensureRecordTable(Database &db)
{
    ensure(db, "ACTION_RECORD", tableExists,
           {"create table ACTION_RECORD (RECORDID bigint not null, DONEAT timestamp not null, USERID varchar(10), "
            "WORKSTATION varchar(64), ACT varchar(20) not null, KINDCODE integer, TITLE varchar(80), "
            "ANCESTORS varchar(1000), DETAIL varchar(1000))"});
    // Newest first is how the record is read, a page at a time: the number's one index is
    // unique and descending, with no second one ascending, and the only other is the
    // item's. Each index is one more page every recorded step writes.
    ensure(db, "IX_ACTION_RECORD_NEWEST", indexExists,
           {"create unique descending index IX_ACTION_RECORD_NEWEST on ACTION_RECORD (RECORDID)"});
    // Lets the acts done to one item be found by its key.
    ensure(db, "IX_ACTION_RECORD_ITEM", indexExists,
           {"create index IX_ACTION_RECORD_ITEM on ACTION_RECORD (KINDCODE)"});
    // The sequence that append's gen_id(ACTION_RECORD_SEQ, 1) draws each RECORDID from.
    ensure(db, "ACTION_RECORD_SEQ", generatorExists, {"create sequence ACTION_RECORD_SEQ"});
}

void record(Database &db, Act act, const RecordSubject &subject, const QString &detail)
{
    // The row is written under the connection's own actor.
    append(db, db.actor(), act, subject, detail);
}

void recordFor(Database &db, const QString &userId, Act act, const QString &detail)
{
    // No subject, so the row's KINDCODE is null and its title and ancestors are empty.
    append(db, userId, act, {}, detail);
}

void recordByProgram(Database &db, Act act, const RecordSubject &subject, const QString &detail)
{
    append(db, ProgramActor, act, subject, detail);
}

}
