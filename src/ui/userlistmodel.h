#pragma once

#include <QAbstractTableModel>

namespace store {
class CachedDataSet;
}

// The users as the grid lists them: ID and name, one row per user record.
class UserListModel : public QAbstractTableModel
{
public:
    UserListModel(store::CachedDataSet &users, int idField, int nameField, QObject *parent = nullptr);

    // The records changed: the grid reads them again.
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    store::CachedDataSet &m_users;
    int m_fields[2];
};
