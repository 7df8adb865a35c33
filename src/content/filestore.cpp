#include "content/filestore.h"

#include "content/fileerrors.h"
#include "store/query.h"
#include "store/statements.h"

#include <QFile>

namespace content {

namespace {

bool rowExists(store::Query &query, qint64 kindCode)
{
    query.close();
    query.setSql(QString::fromLatin1(store::sql::FileExists));
    query.bind(QStringLiteral("KindCode"), kindCode);
    query.open();
    const bool exists = query.next() && store::toInt(query.value(0)) >= 1;
    query.close();
    return exists;
}

}

void storeContent(store::Query &query, qint64 kindCode, const QString &attachedPath, QIODevice *savedObject)
{
    QFile file(attachedPath);
    const bool pending = !attachedPath.isEmpty();
    if (pending && !file.open(QIODevice::ReadOnly))
        throw readError(file);

    const bool exists = rowExists(query, kindCode);
    if (exists && !pending)
        return;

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
