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

// One pass of the index over a database: every stored file whose text is not kept yet,
// or was read from another blob than the one stored now (a file replaced here, by
// another workstation or by an older program), is read and its text kept, one commit
// per file; rows of files no longer stored go. A file that cannot be read is kept as
// having no text and is not read again until it changes. A failure of the database for
// one file (another workstation holds its row) leaves it for the next pass.
class Indexing
{
public:
    // Told before each file and once at the end (done == total); returns whether to go on.
    using Progress = std::function<bool(int done, int total)>;

    // extractProgram: the child that reads risky formats (huijian-extract); stop, when
    // given, set from another thread ends the pass at once, a child at work killed.
    // skipped, when given, collects the files (item, blob) this workstation cannot read
    // (no converter here) so that later passes of this run leave them alone.
    Indexing(store::Database &db, QString extractProgram, const std::atomic<bool> *stop = nullptr,
             std::set<std::pair<qint64, qint64>> *skipped = nullptr);

    // Returns how many files it read.
    int run(const Progress &progress);

    // Told why a file cannot be read on this workstation (no converter, the reader
    // program missing, no room for a copy), each time it happens.
    std::function<void(const QString &why)> cannotRead;

    // Where the child program is: beside the program, or in the build's bin folder.
    static QString defaultExtractProgram();

private:
    std::optional<QString> textOf(qint64 key, const QString &ext);
    void forgetRemovedFiles();

    store::Database &m_db;
    QString m_extractProgram;
    bool aborted() const { return m_stop && *m_stop; }

    const std::atomic<bool> *m_stop;
    std::set<std::pair<qint64, qint64>> *m_skipped;
};

}
