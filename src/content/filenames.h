#pragma once

#include <QString>

// File names and extensions as the database stores them and as a folder takes them.
namespace content {

// The extension as every desktop reads it: what follows the last '.' of the file's name,
// in its own letter case; empty without a '.'. Callers cut it to the column.
QString extensionOf(const QString &fileName);
// The extension as older workstations took it: at most four characters after the first
// '.' ("会议纪要2024.03.15.docx" gave "03.1"), to recognise what they stored.
QString olderExtensionOf(const QString &fileName);

// How a length in bytes is counted: in the database's encoding (a column's size), or in
// the file system's (a name in a folder).
enum class Bytes { Stored, FileSystem };

// The longest start of text that fits into so many bytes, never cutting a character.
QString cutToBytes(const QString &text, int maxBytes, Bytes in = Bytes::Stored);
// A file name cut to so many bytes by its stem, so that it keeps its extension (the part
// after the last '.', when it takes no more than half).
QString cutNameToBytes(const QString &name, int maxBytes, Bytes in = Bytes::Stored);

}
