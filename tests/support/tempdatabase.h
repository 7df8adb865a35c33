#pragma once

#include "store/database.h"

#include <QString>
#include <QTemporaryDir>

// A new database for one test, created from the schema in a folder of its own and
// opened; removed with the folder afterwards.
class TempDatabase
{
public:
    TempDatabase();
    ~TempDatabase();

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    store::Database &db() { return m_db; }

    // Runs one statement and commits; for setting up fixtures.
    void exec(const QString &sql);

private:
    QTemporaryDir m_dir;
    QString m_path;
    store::Database m_db;
};
