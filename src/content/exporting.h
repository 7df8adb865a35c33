#pragma once

#include "store/query.h"

#include <QString>

#include <functional>

#include <set>

namespace tree {
struct Node;
class Workspace;
}

namespace content {

class FileWriterThread;

// The name an item's file gets on export: the title as stored when it holds a "." and
// ends in the item's extension (or the item has none), otherwise the trimmed title, "."
// and the trimmed extension ("Report" and "doc" give "Report.doc", "会议纪要2024.03.15" and
// "docx" give "会议纪要2024.03.15.docx"; with no extension "Report.").
QString exportFileName(const QString &title, const QString &ext);

// A name the file system takes and that stays inside its folder: "/", "\" and control
// characters become "_", so does a leading ".."; a name too long for the file system
// is cut on a character boundary, keeping its extension.
QString safeFileName(const QString &name);

// Writing stored files to disk: the selected item's file, or its whole branch as folders
// (items with children) and files (the others). Files are read from the database and
// written in segments, never whole in memory.
struct FileVersion;

class Exporting
{
public:
    explicit Exporting(tree::Workspace &ws);

    // The name the save dialog proposes for the selected item, cleaned as a branch
    // export cleans it; empty without one.
    QString proposedName() const;
    // Whether the selected item has a stored file to export.
    bool selectedHasStoredFile();
    // Writes the selected item's stored file to path, replacing what is there only once
    // it is complete; an item without a stored file writes nothing (false). The
    // database's own file and its folder are refused.
    bool exportSelected(const QString &path);
    // Writes an earlier version of the selected item's file to path in the same way,
    // recorded as an export of the item naming the version.
    void exportVersion(const FileVersion &version, const QString &path);
    // Writes the selected item's branch into folder: a folder named after each item with
    // children (reused when it exists; its own stored file goes inside it), a file for
    // each other item that has a stored file (replacing one that was there before, a link
    // included, never what a link points to; a link where a folder goes is refused). The
    // database's folder is refused. Two items that come to the same name
    // in one export do not overwrite each other: the later is "name (2).ext", and so on.
    // Children go last to first; the selection ends on the last item visited, which the
    // viewer then shows. Returns how many files were written.
    int exportBranch(const QString &folder);

private:
    void exportNode(tree::Node *node, const QString &folder, tree::Node *&last);
    // A path in folder for name that no other item of this export has taken.
    QString unusedPath(const QString &folder, const QString &name);
    // Writes an item's stored file; false when it has none.
    bool writeStoredFile(const tree::Node *node, const QString &path, const std::function<void()> &beforeWriting = {});
    void writeFileOf(const tree::Node *node, const QString &folder);
    void refuseDatabaseTarget(const QString &path) const;

    tree::Workspace &m_ws;
    store::Query m_stored; // the stored file of one item, prepared once for a whole branch
    std::set<QString> m_taken;
    int m_written = 0;
    FileWriterThread *m_writer = nullptr; // during a branch export
};

}
