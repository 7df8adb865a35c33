#pragma once

#include <QString>

namespace content {

// What attaching a file sets in its item.
struct AttachedFields
{
    QString fileName; // the full path as chosen
    QString title;    // the file's name, extension included
    QString ext;      // up to four characters after the first '.' of the name
};

// The extension as items keep it: the characters after the first '.' of the file's
// name, at most four, in their own letter case; empty without a '.'.
QString extensionOf(const QString &fileName);

// The fields for a chosen path, each cut to its column's size in bytes on a
// character boundary (80, 80 and 10). A character the database cannot hold is refused
// here, naming the field, before anything is changed.
AttachedFields fieldsFromPath(const QString &path);

// The longest start of text that fits into so many bytes of the database's encoding.
QString cutToBytes(const QString &text, int maxBytes);

}
