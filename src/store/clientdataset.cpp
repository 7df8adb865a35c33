#include "store/clientdataset.h"

#include "store/statements.h"

namespace store {

namespace {

std::vector<FieldDef> itemFields()
{
    using K = FieldDef::Kind;
    return {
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
}

}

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
    setUpdateSql(QString::fromLatin1(sql::InsertItem), QString::fromLatin1(sql::ModifyItem),
                 QString::fromLatin1(sql::DeleteItem));
    setGenerator(item::KindCode, QString::fromLatin1(sql::DocumentKeys));
    setGoneText(item::Gone);
}

void ClientDataSet::setUser(const QString &userId, bool administrator)
{
    const bool everything = administrator;
    m_itemQuery = QStringList{QString::fromLatin1(sql::ItemQueryHead),
                              QString::fromLatin1(everything ? sql::ItemQueryAllItems : sql::ItemQueryGrantedItems),
                              QString::fromLatin1(sql::ItemQueryTail)}
                      .join(QLatin1Char('\n'));
    setSelectSql(m_itemQuery);
    if (!everything)
        bindSelect(QStringLiteral("UserID"), userId);
}

}
