#include "content/filestore.h"

#include "content/fileerrors.h"
#include "store/query.h"
#include "store/statements.h"

#include <QFile>

namespace content {

namespace {

bool rowExists(store::Database &db, qint64 kindCode)
{
    store::Query query(db);
    query.setSql(QString::fromLatin1(store::sql::FileExists));
    query.bind(QStringLiteral("KindCode"), kindCode);
    query.open();
    return query.next() && store::toInt(query.value(0)) >= 1;
}

}

void storeContent(store::Database &db, qint64 kindCode, const QString &attachedPath, QIODevice *savedObject)
{
    QFile file(attachedPath);
    const bool pending = !attachedPath.isEmpty();
    if (pending && !file.open(QIODevice::ReadOnly))
        throw readError(file);

    const bool exists = rowExists(db, kindCode);
    if (exists && !pending)
        return;

    store::Query query(db);
    const QString fileContent = QStringLiteral("Filecontent");
    if (!savedObject)
        query.setSql(QString::fromLatin1(exists ? store::sql::UpdateFileContent : store::sql::InsertFileContent));
    else
        query.setSql(QString::fromLatin1(exists ? store::sql::UpdateFileWithObject : store::sql::InsertFileWithObject));
    query.bind(QStringLiteral("KindCode"), kindCode);
    if (savedObject)
        query.bindBlob(QStringLiteral("Content"), savedObject);
    if (pending)
        query.bindBlob(fileContent, &file);
    else
        query.bindNull(fileContent);
    query.executeOnOneRow(QStringLiteral("该项目的文件已被其他用户删除"));
}

}
