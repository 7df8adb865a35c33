#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// How a user left the main window over one database: its size and place, the splitter,
// the expanded folders and the selected item. Kept in the user's configuration folder
// (QSettings), by database and user; never in Config.ini, which the program only reads.
struct DeskState
{
    QByteArray geometry;
    QByteArray splitter;
    std::vector<qint64> expanded;
    qint64 selected = 0;
};

DeskState readDeskState(const QString &database, const QString &user);
void writeDeskState(const QString &database, const QString &user, const DeskState &state);
