#pragma once

#include "store/database.h"

#include <QString>

// A new database on the test server (the one scripts/test starts; HUIJIAN_SERVER names
// its host), created from the schema and opened; dropped afterwards.
class ServerDatabase
{
public:
    // Whether a server was named; tests skip themselves without one.
    static bool available();

    ServerDatabase();
    ~ServerDatabase();

    // The name a workstation's Config.ini gives as DATAPATH.
    QString name() const { return m_name; }
    // A connection of its own, as a workstation has.
    store::Database &db() { return m_db; }
    // Runs one statement and commits; for setting up fixtures.
    void exec(const QString &sql);

private:
    QString m_name;
    store::Database m_db;
};
