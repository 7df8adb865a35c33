#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace formats {

// At most this much of a stored file is read for its text, and at most this much text
// is kept of it: a zip that unpacks to gigabytes stops here.
constexpr qint64 MaxReadBytes = 20LL * 1024 * 1024;
constexpr qint64 MaxTextBytes = 20LL * 1024 * 1024;
// Larger files are recorded as having no text without being read.
constexpr qint64 MaxFileBytes = 512LL * 1024 * 1024;

// What reads the text of one format. The program knows PDF (scanned pages recognised),
// the Office XML formats, other Office formats through a converter, pictures of pages
// (recognised) and text files; another reader is one more entry in extractors(). A risky reader (a parser of a complex format) runs in a child process,
// so that a crash or a hang in it costs only that file.
struct Extractor
{
    const char *name;
    // Whether it reads a file: its extension (lower case, without ".") and first bytes.
    bool (*accepts)(const QString &ext, const QByteArray &head);
    // The text of the file at path; nothing when it has none or cannot be read.
    std::optional<QString> (*extract)(const QString &path);
    bool risky;
};

// Thrown by a reader that cannot start now (another holds what it needs): the file is
// read later, not recorded as having no text.
struct ReaderBusy
{
};
// The child's exit code for it.
constexpr int ReaderBusyExitCode = 4;

// Thrown by a reader whose engine is not installed on this workstation (text
// recognition without its languages): another workstation may read the file.
struct ReaderMissing
{
};
constexpr int ReaderMissingExitCode = 5;

// Raised whenever a reader is added or reads more: the files an older set of readers
// found no text in are read again, once per database.
constexpr int ReadersVersion = 2;

// The readers in the order they are asked; the first that accepts a file reads it.
const std::vector<Extractor> &extractors();
const Extractor *extractorFor(const QString &ext, const QByteArray &head);
const Extractor *extractorNamed(const QString &name);

}
