/*
 * Presents a CachedDataSet of users as a flat two-column table. Each cell is read from the data
 * set on demand, so refresh() only resets the model to make views read it again after the data
 * changes.
 */
#include "ui/userlistmodel.h"

#include "store/cacheddataset.h"

UserListModel::UserListModel(store::CachedDataSet &users, int idField, int nameField, QObject *parent)
    : QAbstractTableModel(parent)
    , m_users(users)
    , m_fields{idField, nameField}
{
}

void UserListModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int UserListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_users.rowCount();
}

int UserListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    // Rows past the data set's current count return an empty value.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_users.rowCount())
        return {};
    return store::toText(m_users.valueAt(index.row(), m_fields[index.column()]));
}

QVariant UserListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    return section == 0 ? QStringLiteral("用户编号") : QStringLiteral("用户姓名");
}
