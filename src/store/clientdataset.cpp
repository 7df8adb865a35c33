/*
 * Builds the item data set on top of the cached data set. A single field list serves every
 * instance, and the constructor looks each field position up once. It also wires in the item
 * statements and the key generator. The select text is joined from statement pieces, chosen by
 * administrator or not and by how rows are read. setUser sets that select and binds UserID only
 * for non-administrators.
 */
#include "store/clientdataset.h"

#include "store/schemaobjects.h"
#include "store/statements.h"

namespace store {

namespace {

// A function-local static, built on first call and shared by every instance; its order is the
// field order that appendRows expects.
const std::vector<FieldDef> &itemFields()
{
    using K = FieldDef::Kind;
    static const std::vector<FieldDef> fields{
        {item::Title, K::Text, 80, true},
        {item::ParentCode, K::Text, 20, true},
        {item::Property, K::Integer, 0, false},
        {item::Layer, K::Integer, 0, false},
        {item::LastLayer, K::Integer, 0, false},
        {item::FileName, K::Text, 80, false},
        {item::Memo, K::Text, 1000, false},
        {item::KindCode, K::Integer, 0, true},
        {item::SortId, K::Integer, 0, false},
        {item::ContractNo, K::Text, 30, false},
        {item::Ext, K::Text, 10, false},
    };
    return fields;
}

}

// Linear search by name. An unknown field and an Integer field both give 0.
int ClientDataSet::textSize(const QString &field)
{
    for (const FieldDef &def : itemFields()) {
        if (def.name == field)
            return def.size;
    }
    return 0;
}

// fieldIndex throws if any of these names is missing from itemFields.
ClientDataSet::ClientDataSet(Database &db)
    : CachedDataSet(db, itemFields())
    , kindCode(fieldIndex(item::KindCode))
    , title(fieldIndex(item::Title))
    , parentCode(fieldIndex(item::ParentCode))
    , layer(fieldIndex(item::Layer))
    , sortId(fieldIndex(item::SortId))
    , memo(fieldIndex(item::Memo))
    , fileName(fieldIndex(item::FileName))
    , ext(fieldIndex(item::Ext))
{
    setUpdateSql(QString::fromLatin1(sql::InsertItem), sql::ModifyItem,
                 QString::fromLatin1(sql::DeleteItem));
    setGenerator(item::KindCode, QString::fromLatin1(sql::DocumentKeys));
    setGoneText(item::Gone);
}

QString ClientDataSet::selectFor(bool administrator, Reading reading)
{
    // For example, selectFor(false, Reading::Unordered) gives two lines: the plain head and the
    // granted-items part, without the ordering tail.
    QStringList lines{QString::fromLatin1(reading == Reading::FirstRows ? sql::ItemQueryFirstHead : sql::ItemQueryHead),
                      QString::fromLatin1(administrator ? sql::ItemQueryAllItems : sql::ItemQueryGrantedItems)};
    if (reading != Reading::Unordered)
        lines << QString::fromLatin1(sql::ItemQueryTail);
    return lines.join(QLatin1Char('\n'));
}

void ClientDataSet::setUser(const QString &userId, bool administrator)
{
    setSelectSql(selectFor(administrator));
    if (!administrator)
        bindSelect(QStringLiteral("UserID"), userId);
}

void ensureItemOrderIndex(Database &db)
{
    ensure(db, "IX_DOCUMENT_ORDER", indexExists, {sql::CreateItemOrderIndex});
}

}
