#include "content/extensionmend.h"

#include "content/attaching.h"
#include "content/filenames.h"
#include "fulltext/textindex.h"
#include "store/clientdataset.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/gb2312.h"
#include "store/query.h"
#include "store/savepoint.h"
#include "store/statements.h"
#include "tree/workspace.h"

#include <algorithm>
#include <vector>

namespace content {

namespace {

// The extension a name proves wrong, or nothing.
QString mendedFrom(const QString &name, const QString &stored)
{
    if (name.count(QLatin1Char('.')) < 2 || olderExtensionOf(name) != stored)
        return {};
    const QString ext = cutToBytes(extensionOf(name), store::ClientDataSet::textSize(store::item::Ext));
    return ext == stored ? QString() : ext;
}

}

int mendExtensions(tree::Workspace &ws, int first, int count)
{
    store::ClientDataSet &items = ws.items();
    const int fileNameBytes = store::ClientDataSet::textSize(store::item::FileName);
    struct Mend
    {
        store::CachedDataSet::Bookmark row;
        qint64 key;
        QString stored;
        QString ext;
    };
    std::vector<Mend> todo;
    const int end = count < 0 ? items.rowCount() : std::min(items.rowCount(), first + count);
    for (int i = first; i < end; ++i) {
        const QString stored = store::toText(items.valueAt(i, items.ext));
        if (stored.isEmpty())
            continue;
        // The file's name as attached proves the extension; the title, which the user may
        // have changed, is asked only when there is no such name (an import) or the path
        // was cut to its column and may have lost the end of its name.
        const QString path = store::trimmed(store::toText(items.valueAt(i, items.fileName)));
        const bool whole = !path.isEmpty() && store::gb2312::byteLength(path) < fileNameBytes;
        const QString ext =
            whole ? mendedFrom(path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1),
                               stored)
                  : mendedFrom(store::trimmed(store::toText(items.valueAt(i, items.title))), stored);
        if (!ext.isEmpty())
            todo.push_back({items.bookmarkAt(i), store::toInt(items.valueAt(i, items.kindCode)), stored, ext});
    }
    if (todo.empty())
        return 0;
    // On a connection of its own: rows come in while the user works, and a commit of the
    // window's connection would end the lock of an item being edited, or commit part of
    // a step under way.
    store::Database db;
    db.open(ws.db().name());
    std::vector<const Mend *> done;
    for (const Mend &mend : todo) {
        try {
            store::atomically(db, QStringLiteral("MEND_EXT"), [&] {
                store::Query update(db);
                update.setSql(QString::fromLatin1(store::sql::MendItemExt));
                update.bind(QStringLiteral("Ext"), mend.ext);
                update.bind(QStringLiteral("KindCode"), mend.key);
                update.bind(QStringLiteral("OldExt"), mend.stored);
                if (update.execute() > 0)
                    fulltext::readAgain(db, mend.key);
            });
        } catch (const store::DatabaseError &error) {
            if (error.cause() != store::DatabaseError::Cause::Conflict)
                throw;
            continue;
        }
        done.push_back(&mend);
    }
    if (done.empty())
        return 0;
    db.commitRetaining();
    for (const Mend *mend : done) {
        if (items.bookmarkValid(mend->row))
            items.setStoredValue(mend->row, items.ext, mend->ext);
    }
    return int(done.size());
}

}
