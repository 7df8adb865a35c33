/*
 * Helpers that read stored values back for checks, and helpers that fill a database: one titled
 * item in a database file, or a given number of one-megabyte file contents.
 */
#include "storedvalues.h"

#include "store/database.h"
#include "store/query.h"
#include "store/statements.h"

QString storedValue(store::Database &db, const QString &sql)
{
    store::Query query(db);
    query.setSql(sql);
    query.open();
    return query.next() ? store::toText(query.value(0)) : QStringLiteral("<none>");
}

QString storedColumn(store::Database &db, qint64 key, const QString &column)
{
    // Column and key are spliced into the text, e.g. (7, "Title") gives "select Title from
    // Document where KindCode=7".
    return storedValue(db, QStringLiteral("select %1 from Document where KindCode=%2").arg(column).arg(key));
}

void putOneItem(const QString &database, const QString &title)
{
    store::Database db;
    db.open(database);
    store::Query insert(db);
    // Key 1, parent '0', layer 1, sort 0, and the title bound as a parameter. The connection is
    // opened and closed here.
    insert.setSql(QStringLiteral("insert into Document (KindCode, ParentCode, Layer, SortID, Title, Property) "
                                 "values (1, '0', 1, 0, :Title, 0)"));
    insert.bind(QStringLiteral("Title"), title);
    insert.execute();
    db.close();
}

void putMegabyteFiles(store::Database &db, qint64 first, int count)
{
    store::Query insert(db);
    insert.setSql(QString::fromLatin1(store::sql::InsertFileContent));
    for (int i = 0; i < count; ++i) {
        insert.bind(QStringLiteral("KindCode"), first + i);
        // Each blob is 1 << 20 = 1,048,576 bytes of one letter, cycling a..z by index, so i = 27
        // gives 'b'. One commit covers them all.
        insert.bindBlob(QStringLiteral("Filecontent"), QByteArray(1 << 20, char('a' + i % 26)));
        insert.execute();
    }
    db.commitRetaining();
}
