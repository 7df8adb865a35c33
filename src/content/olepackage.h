#pragma once

// Embedded objects as compound files (OLE structured storage). Plain C++ on purpose: the
// implementation is the one place that includes libgsf, whose GLib headers must stay away from Qt.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace content::ole {

// Writes a compound file at compoundPath in the OLE Package layout (a \x01CompObj stream and a
// \x01Ole10Native stream, root class = Package) holding the file at sourcePath under displayName
// (a file name, UTF-8). The file is copied in chunks, never held whole in memory. Throws
// std::runtime_error when the source cannot be read, is too big for the layout (4 GiB), or the
// target cannot be written; a half-written target is removed.
void writePackage(const std::string &sourcePath, const std::string &displayName, const std::string &compoundPath,
                  std::uint64_t maxBytes = UINT64_MAX);

struct Payload {
    enum class Kind { PackedFile, ContentsStream, Word97, Excel97, PowerPoint97, Unknown };
    Kind kind = Kind::Unknown;
    std::string name;        // the packed file's name (UTF-8, no folders) for PackedFile, else empty
    std::uint64_t size = 0;  // bytes written to extractPath
};

// Reads the compound file that lies at byte `offset` of the file at `path`, `length` bytes long,
// and copies what can be shown to extractPath:
//   PackedFile      the packed file's bytes (\x01Ole10Native)
//   ContentsStream  the CONTENTS stream
//   Word97/Excel97/PowerPoint97  the compound file itself (the `length` bytes from `offset`)
// Damaged or unknown input never throws: it gives Kind::Unknown and extractPath is left absent.
// Only a failure to write extractPath throws std::runtime_error.
Payload readPackage(const std::string &path, std::uint64_t offset, std::uint64_t length, const std::string &extractPath);

}  // namespace content::ole
