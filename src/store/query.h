#pragma once

#include "store/value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

namespace store {

class Database;

// One SQL statement with :Name parameters, run in the database's one transaction.
// A name used twice binds one value. Texts cross as GB 2312; a text longer than its
// column, or one GB 2312 cannot hold, is refused with DatabaseError naming the field
// (callers cut a value on purpose before binding it). Parameters not bound are null.
class Query
{
public:
    explicit Query(Database &db);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Closes the query and replaces its text; bound values are forgotten.
    void setSql(const QString &sql);
    QString sql() const;

    void bindNull(const QString &name);
    void bind(const QString &name, qint64 value);
    void bind(const QString &name, int value) { bind(name, qint64(value)); }
    void bind(const QString &name, const QString &text);
    void bind(const QString &name, const Value &value);
    // A binary blob from memory, or read from a device in segments when the statement runs.
    void bindBlob(const QString &name, const QByteArray &bytes);
    void bindBlob(const QString &name, QIODevice *source);

    // Runs a statement that returns no rows (or whose rows are not wanted); the number
    // of rows it changed.
    qint64 execute();
    // Runs a statement that must change a row: changing none (another workstation
    // deleted it) is an error with the given text, never silent.
    void executeOnOneRow(const QString &whenNone);

    // Runs a select; next() moves to the following row and is false after the last.
    void open();
    bool next();
    void close();
    bool isOpen() const;

    // Index of a field by name, case-insensitive; -1 when there is none.
    int fieldIndex(const QString &name) const;

    // Values of the current row. Texts come back exactly as stored (untrimmed);
    // blob fields read as bytes.
    Value value(int index) const;
    Value value(const QString &name) const;
    // A text field of the current row as the database returned it, in its encoding and
    // undecoded (pointing into the row: valid until the next move); false for any other
    // kind of field, which value() reads.
    bool rawText(int index, const char **data, int *size) const;
    bool isNull(const QString &name) const;
    qint64 asInt(const QString &name) const;
    QString asText(const QString &name) const;
    QByteArray asBlob(const QString &name) const;
    // Length of a blob field in bytes without reading it; -1 when it is null.
    qint64 blobSize(const QString &name) const;
    // The id of the blob a field holds (0 for null): it changes whenever the blob is
    // written again, and reading it reads nothing of the blob.
    qint64 blobId(const QString &name) const;
    // Copies a blob field to a device in segments; returns the bytes written (0 for null).
    qint64 readBlob(const QString &name, QIODevice &sink) const;
    // The same, each segment given to a callback as it is read.
    qint64 readBlob(const QString &name, const std::function<void(const char *data, unsigned size)> &sink) const;
    // A blob field as a device of its own, open for reading, that outlives the row and
    // the query (not the connection); null when the field is null. Random access for the
    // stream blobs this program writes, front to back for segmented ones.
    std::unique_ptr<QIODevice> openBlob(const QString &name) const;

    struct Impl;

private:
    friend class Database;
    // The database frees statements before it detaches, and lets go of a query it outlives not.
    void release();
    void forgetDatabase();

    std::unique_ptr<Impl> d;
};

}
