#pragma once

#include <QString>

namespace tree {
class Workspace;
}

namespace content {

class Container;
class ViewFolder;

// What attaching a file sets in its item.
struct AttachedFields
{
    QString fileName; // the full path as chosen
    QString title;    // the file's name, extension included
    QString ext;      // what follows the last '.' of the name
};

// The fields for a chosen path, each cut to its column's size in bytes on a
// character boundary (the title keeping its extension). A character the database cannot
// hold is refused here, naming the field, before anything is changed.
AttachedFields fieldsFromPath(const QString &path);

// Attaching a file to the current item and storing it with the item's row.
class Attaching
{
public:
    Attaching(tree::Workspace &ws, ViewFolder &folder);

    // Whether there is a current item to attach to.
    bool canAttach() const;

    // What a just attached file shows: the file, by the kind of its extension, or for the
    // container's kind the object made from it.
    struct Preview
    {
        QString path;
        QString ext;
        const Container *object = nullptr;
    };
    // Makes the file the current item's pending file: its name, title and extension go
    // into the item being edited, and for the container's kind its object is made at
    // once. What cannot be stored is refused before anything changes. A second attach
    // before saving replaces the first.
    Preview attach(const QString &path);

    // Makes scanned pages, written to `path`, the current item's pending file under
    // `name`: the item keeps a title it has (the clerk names the item, then scans into
    // it), else takes the name.
    Preview attachScan(const QString &path, const QString &name);

    // Saves the current item with its pending file, as one step with one commit.
    // Returns what the user is told of it: that the item's oldest versions went to keep
    // the bound, or nothing.
    QString save();

private:
    Preview attachAs(const QString &path, const AttachedFields &fields, bool keepTitle);

    tree::Workspace &m_ws;
    ViewFolder &m_folder;
};

}
