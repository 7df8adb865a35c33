#pragma once

#include <QString>

#include <vector>

class QIODevice;

namespace store {
class Database;
}
namespace tree {
class Workspace;
}

namespace content {

class ViewFolder;

// A file an item held before another was stored in its place.
struct FileVersion
{
    qint64 id = 0;
    QString fileName;   // its own name, as the item had it
    QString ext;
    qint64 bytes = 0;
    QString storedBy;   // empty when stored before versions were kept
    QString storedAt;   // "yyyy-MM-dd hh:mm", or empty
    QString replacedAt; // "yyyy-MM-dd hh:mm"
};

// Inside the step that stores a new file for an item: keeps the file it holds now, if
// any, as its newest earlier version, under the name and extension the item had for it.
// Whether there was one.
bool keepStoredFile(store::Database &db, qint64 key, const QString &fileName, const QString &ext);
// Then, in the same step: only the newest versionsKept() stay. Returns how many went.
int trimVersions(store::Database &db, qint64 key);
// Inside the same step, once the new file is stored: who stored it, and now.
void stampStoredFile(store::Database &db, qint64 key, const QString &userId);

// An item's earlier versions, newest first.
std::vector<FileVersion> fileVersions(store::Database &db, qint64 key);
// Writes a version's bytes to `sink`.
void writeVersion(store::Database &db, qint64 versionId, QIODevice &sink);
// A file of the view folder holding a version of the selected item's file, for the
// viewer: refused when the user no longer sees the item, recorded as a view of it.
QString versionFile(tree::Workspace &ws, const FileVersion &version, ViewFolder &folder);

// Makes an earlier version the current item's file again, keeping the file it replaces
// as a version: one step with one commit, the item's file name and extension with it.
// Returns how many older versions went to keep the bound.
int makeVersionCurrent(tree::Workspace &ws, qint64 versionId);

// How many earlier versions an item keeps (for all workstations).
int versionsKept(store::Database &db);
void setVersionsKept(store::Database &db, int count);

}
