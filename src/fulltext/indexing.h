#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace store {
class Database;
}

namespace fulltext {

// One pass of the index over a database: the files changed since their text was read
// (FT_CHANGE, written by the saves themselves) are claimed, read and their texts kept,
// one commit per file, and the kept texts go into the term index in batches. A file
// that cannot be read is kept as having no text and is not read again until it
// changes; an item without a file loses its text. A failure of the database for one
// file (another workstation holds its row) leaves it for the next pass.
class Indexing
{
public:
    // Told before each file and once at the end (done == total); returns whether to go on.
    using Progress = std::function<bool(int done, int total)>;

    // extractProgram: the child that reads risky formats (huijian-extract); stop, when
    // given, set from another thread ends the pass at once, a child at work killed.
    // skipped, when given, collects the files (item, last change) this workstation cannot read
    // (no converter here) so that later passes of this run leave them alone.
    Indexing(store::Database &db, QString extractProgram, const std::atomic<bool> *stop = nullptr,
             std::set<std::pair<qint64, qint64>> *skipped = nullptr);

    // Returns how many files it read.
    int run(const Progress &progress);

    // Told why a file cannot be read on this workstation (no converter, the reader
    // program missing, no room for a copy), each time it happens.
    std::function<void(const QString &why)> cannotRead;
    // Told of each page of a scan or picture as it is recognised.
    std::function<void(int page, int pages)> recognising;

    // Where the child program is: beside the program, or in the build's bin folder.
    static QString defaultExtractProgram();
    // The most memory the reader of one risky file may take (2 GiB unless set; tests set
    // less): a file whose content inflates without end ends its reader, and is a file
    // without text.
    static void setReaderMemoryLimit(qint64 bytes);

    // This workstation's name in the claims it makes: its host and process.
    static QString workstation();
    // Another name, for two indexers of one process that stand for two workstations.
    void setWorkstation(const QString &name) { m_workstation = name; }

private:
    // confidence: the mean of the recognised pages' (0 to 100), or left as it is when
    // no page was recognised.
    std::optional<QString> textOf(qint64 key, const QString &ext, qint64 &version, int &confidence);
    bool claim(qint64 key, qint64 upTo);
    void release(qint64 key);
    void readAgainWhatOlderReadersMissed();
    void lookAtEveryFileIfNeeded();

    store::Database &m_db;
    QString m_extractProgram;
    bool aborted() const { return m_stop && *m_stop; }

    const std::atomic<bool> *m_stop;
    QString m_workstation = workstation();
    std::set<std::pair<qint64, qint64>> *m_skipped;
};

}
