#pragma once

#include "store/actionrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace store {

class Database;

// One row of the record, as shown.
struct RecordRow
{
    qint64 id = 0;
    QString at; // "yyyy-MM-dd hh:mm:ss"
    QString userId;
    QString workstation;
    QString act; // its name
    qint64 key = 0;
    QString title;
    QString detail;
};

// Which rows: each part that is set narrows them.
struct RecordFilter
{
    QDateTime from;    // at or after
    QDateTime to;      // before
    QString userId;
    int act = -1;      // an Act, or any
    qint64 key = 0;    // the item's, and with `branch` those of items below it
    bool branch = false;
};

// Up to `count` rows matching, newest first, older than the row `before` (0: from the
// newest): the next page starts after the last row of this one.
std::vector<RecordRow> readRecords(Database &db, const RecordFilter &filter, qint64 before, int count);

// The users' IDs, for choosing one.
QStringList knownUsers(Database &db);

// How many rows match; with no filter, how many the record holds.
qint64 countRecords(Database &db, const RecordFilter &filter = {});

// Every row matching into a CSV file, UTF-8 with a byte order mark so that a spreadsheet
// program reads the Chinese right; `progress` hears the rows written so far. Returns them.
qint64 exportRecords(Database &db, const RecordFilter &filter, const QString &path,
                     const std::function<void(qint64)> &progress = {});

// Removes the rows older than `before` and records that it did, in one commit. Returns
// how many went.
qint64 pruneRecords(Database &db, const QDateTime &before);

// Records that the connection's actor viewed an item, at most once a minute for one
// item, and commits.
void recordView(Database &db, const RecordSubject &subject);

}
