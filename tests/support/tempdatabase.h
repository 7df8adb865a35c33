#pragma once

#include "store/database.h"

#include <QString>
#include <QTemporaryDir>

// A new database for one test, created from the schema in a folder of its own and
// opened; removed with the folder afterwards.
class TempDatabase
{
public:
    // pageSize: 0 for the program's own kind of database; otherwise one created with
    // that page size, as older builds and other tools made them.
    explicit TempDatabase(int pageSize = 0);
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
