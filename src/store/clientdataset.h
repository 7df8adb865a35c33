#pragma once

#include "store/cacheddataset.h"

namespace store {

// Field names of the item data set.
namespace item {
inline const QString KindCode = QStringLiteral("KINDCODE");
inline const QString Title = QStringLiteral("TITLE");
inline const QString ParentCode = QStringLiteral("PARENTCODE");
inline const QString Property = QStringLiteral("PROPERTY");
inline const QString Layer = QStringLiteral("LAYER");
inline const QString LastLayer = QStringLiteral("LASTLAYER");
inline const QString FileName = QStringLiteral("FILENAME");
inline const QString Memo = QStringLiteral("MEMO");
inline const QString SortId = QStringLiteral("SORTID");
inline const QString ContractNo = QStringLiteral("CONTRACTNO");
inline const QString Ext = QStringLiteral("EXT");
// What a workstation is told when an item it works on was deleted by another.
inline const QString Gone = QStringLiteral("该项目已被其他用户删除");
}

// The index that lets the item query hand its first rows over at once, in the order of
// layers and positions, instead of after sorting every item; made when a database lacks
// it (one of an older program). Commits.
void ensureItemOrderIndex(Database &db);

// The item data set: every DOCUMENT row the user may see, written back through the
// item statements; new rows take their key from the item generator.
class ClientDataSet : public CachedDataSet
{
public:
    explicit ClientDataSet(Database &db);

    // The item query for this user: every item for the administrator, only the granted
    // ones for anybody else.
    void setUser(const QString &userId, bool administrator);
    // The item query's text: every item, or the ones granted to the user bound as UserID,
    // in the load order (by layer and position), or only the first rows of it (as many
    // as bound as Rows), or in no order at all.
    enum class Reading { InOrder, FirstRows, Unordered };
    static QString selectFor(bool administrator, Reading reading = Reading::InOrder);
    // The size in bytes of an item's text column.
    static int textSize(const QString &field);

    // Field positions, looked up once.
    const int kindCode;
    const int title;
    const int parentCode;
    const int layer;
    const int sortId;
    const int memo;
    const int fileName;
    const int ext;
};

}
