/*
 * Runs SQL against the database's attachment. `:name` parameters are rewritten to `?`, the text is
 * encoded with `gb2312::encode`, and it is prepared once in the database's transaction. At each
 * `execute` or `open`, the values bound by upper-cased name are planned, laid out and filled into
 * an input message; blobs are written first and passed by id. `open` describes the output columns
 * into a row buffer, `next` fetches into that buffer, and the readers decode fields from it by
 * offset. A `Query` registers with its `Database` when constructed and detaches when destroyed;
 * after `forgetDatabase`, any call that needs handles throws. `setSql` frees the prepared
 * statement and clears the bindings, so values must be bound after it.
 */
#include "store/query.h"

#include "store/blobdevice.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/fbapi.h"
#include "store/gb2312.h"
#include "store/progress.h"

#include <ibase.h>

#include <QDir>
#include <QFileDevice>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>

#include <cstring>
#include <utility>
#include <vector>

using namespace Firebird;
using store::fb::Status;

namespace store {

namespace {

// Used to pass a text bound to a non-text parameter as bytes with no character set.
constexpr unsigned CharsetNone = 0;

// A name starts with a letter or underscore and may go on with digits and `$`. So `:a$1` is one
// parameter, while `:1` is not a parameter.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Where the statement's parameters end. In an execute block only its input list holds
// parameters: a :name in its body is one of its own variables.
int parameterScopeEnd(const QString &sql)
{
    static const QRegularExpression block(QStringLiteral("^\\s*execute\\s+block\\s*"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch head = block.match(sql);
    if (!head.hasMatch())
        return int(sql.size());
    int i = int(head.capturedEnd());
    // Without an input list, the parameter scope ends right after the keywords, so nothing in the
    // body becomes a `?`.
    if (i >= sql.size() || sql[i] != QLatin1Char('('))
        return i;
    // Finds the `(` that matches the one opening the list; if the text is unbalanced, the whole
    // text stays in scope. Example: in `execute block (x int = :x) as begin y = :x; end` only the
    // first `:x` becomes a parameter.
    for (int depth = 0; i < sql.size(); ++i) {
        if (sql[i] == QLatin1Char('('))
            ++depth;
        else if (sql[i] == QLatin1Char(')') && --depth == 0)
            return i + 1;
    }
    return int(sql.size());
}

// Replaces each :Name outside literals and comments by '?' and lists the names in order.
QString translate(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const int n = parameterScopeEnd(sql);
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Quoted text is copied unchanged, with a doubled quote read as part of the text, so
        // `'it''s :x'` holds no parameter. An unclosed quote runs to the end of the scope.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            if (j < 0)
                j = n - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNamePart(sql[j]))
                ++j;
            // Names are upper-cased, as `bind` does, so they match in any case. A name used twice
            // is listed twice, and both places take the same bound value.
            names << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
            // Leaves `i` on the name's last character, so the loop's `++i` moves to the character
            // after it.
            i = j - 1;
        } else {
            out += c;
        }
    }
    // Whatever lies beyond the parameter scope is appended unchanged.
    out += QStringView(sql).mid(n);
    return out;
}

bool isTextType(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

QString readFailure(const QIODevice &source)
{
    // When the source is a file, the error names that file.
    if (const auto *file = qobject_cast<const QFileDevice *>(&source))
        return QStringLiteral("读取文件“%1”时出错。").arg(QDir::toNativeSeparators(file->fileName()));
    return QStringLiteral("读取要保存的数据时出错。");
}

}

struct Query::Impl
{
    // A value, or a stream to be read into a blob at execute time. `blob` forces the value to be
    // passed as a blob whatever the statement describes.
    struct Bound
    {
        Value value;
        QIODevice *stream = nullptr;
        bool blob = false;
    };

    // Where a field lies in the row buffer and how to read it. The type is stored with its
    // nullable bit cleared.
    struct Column
    {
        QString name;
        unsigned type = 0;
        unsigned subType = 0;
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned length = 0;
        int scale = 0;
    };

    Database *db = nullptr;
    QString sql;
    QStringList paramNames;
    QHash<QString, Bound> bound;

    IStatement *statement = nullptr;
    IResultSet *cursor = nullptr;
    std::vector<unsigned char> row;
    std::vector<Column> columns;
    // Set only by a successful fetch in `next`; `column` refuses to read while it is false.
    bool onRow = false;

    Database::Handles &handles() const
    {
        if (!db)
            throw DatabaseError(QStringLiteral("数据库未连接"));
        return db->handles();
    }

    void prepare(ThrowStatusWrapper *status)
    {
        Database::Handles &h = handles();
        // The transaction is fetched before the early return, so it is ensured on every `execute`
        // and `open`, not only on the first one.
        ITransaction *transaction = h.ensureTransaction(*status);
        if (statement)
            return;
        // Parameter names are rebuilt only at preparation, from the same text that is prepared, so
        // they stay in step with the statement. The `3` passed to `prepare` is the SQL dialect.
        paramNames.clear();
        const QByteArray text = gb2312::encode(translate(sql, paramNames));
        statement = h.attachment->prepare(status, transaction, 0, text.constData(), 3,
                                          IStatement::PREPARE_PREFETCH_METADATA);
    }

    QByteArray encodeText(const QString &text) const { return gb2312::encode(text); }

    void writeBlob(ThrowStatusWrapper *status, const Bound &value, ISC_QUAD *id)
    {
        Database::Handles &h = handles();
        // Stream blobs: read back, they can be read from any position, so that a viewer
        // takes a document straight from the database instead of from a copy on disk.
        const unsigned char bpb[] = {isc_bpb_version1, isc_bpb_type, 1, isc_bpb_type_stream};
        // The blob is created in the current transaction, and its id is written straight into the
        // message field.
        IBlob *blob = h.attachment->createBlob(status, h.transaction, id, sizeof bpb, bpb);
        try {
            // A stream is copied in `SegmentSize` chunks, with progress reported after each one. A
            // failed read throws, using `readFailure` for the message.
            if (value.stream) {
                std::vector<char> chunk(SegmentSize);
                for (;;) {
                    const qint64 got = value.stream->read(chunk.data(), SegmentSize);
                    if (got < 0)
                        throw DatabaseError(readFailure(*value.stream));
                    if (got == 0)
                        break;
                    blob->putSegment(status, unsigned(got), chunk.data());
                    reportProgress();
                }
            } else {
                // Bytes are written as they are; any other value is first converted to text and
                // encoded. An empty value writes no segments.
                const QByteArray bytes = std::holds_alternative<QByteArray>(value.value)
                                             ? std::get<QByteArray>(value.value)
                                             : encodeText(toText(value.value));
                for (qsizetype at = 0; at < bytes.size(); at += SegmentSize) {
                    const unsigned part = unsigned(qMin<qsizetype>(SegmentSize, bytes.size() - at));
                    blob->putSegment(status, part, bytes.constData() + at);
                }
            }
            blob->close(status);
        } catch (...) {
            blob->release();
            throw;
        }
    }

    // How one parameter travels, decided once from the value bound and the statement's
    // description: the message is laid out and filled from the same decision.
    struct Parameter
    {
        enum class Kind { Blob, Integer, Text, AsDescribed };

        Kind kind = Kind::AsDescribed;
        const Bound *value = nullptr;
        unsigned describedType = 0;
        unsigned length = 0; // of a text in the message
        bool columnCharset = true; // else bytes without a character set
        QByteArray text;
    };

    // Blobs are passed by id (written first), integers as 64-bit, texts in the column's
    // own size; a text longer than its column is refused, never cut.
    Parameter plan(const QString &name, const Bound &value, unsigned describedType, unsigned describedLength) const
    {
        Parameter p;
        p.value = &value;
        p.describedType = describedType;
        // A null value bound to a blob column, when not bound as a blob, stays `AsDescribed` and
        // is sent as null.
        if (value.blob || (describedType == SQL_BLOB && !store::isNull(value.value))) {
            p.kind = Parameter::Kind::Blob;
        } else if (std::holds_alternative<qint64>(value.value)) {
            p.kind = Parameter::Kind::Integer;
        } else if (const auto *text = std::get_if<QString>(&value.value)) {
            p.kind = Parameter::Kind::Text;
            p.text = encodeText(*text);
            if (isTextType(describedType)) {
                // A cut password or name is a different one.
                if (p.text.size() > qsizetype(describedLength))
                    throw DatabaseError(QStringLiteral("字段“%1”的值“%2”太长：%3 个字节，最多 %4 个字节。")
                                            .arg(name, *text)
                                            .arg(p.text.size())
                                            .arg(describedLength));
                // The length is the column's declared length, counted in encoded bytes. Example:
                // for a column declared 10 bytes long, a 12-byte encoded text throws.
                p.length = describedLength;
            } else {
                // For a column that is not text, the text goes as bytes without a character set.
                // Its length is at least 1, so an empty text still has a field.
                p.columnCharset = false;
                p.length = unsigned(qMax<qsizetype>(1, p.text.size()));
            }
        }
        return p;
    }

    static void layOut(ThrowStatusWrapper *status, IMetadataBuilder *builder, unsigned i, const Parameter &p)
    {
        // Every type is set with `+1`, the nullable bit, so that any parameter can be sent as
        // null.
        switch (p.kind) {
        case Parameter::Kind::Blob:
            builder->setType(status, i, SQL_BLOB + 1);
            // A blob bound to a column that is not a blob is given subtype 0.
            if (p.describedType != SQL_BLOB)
                builder->setSubType(status, i, 0);
            builder->setLength(status, i, sizeof(ISC_QUAD));
            break;
        case Parameter::Kind::Integer:
            builder->setType(status, i, SQL_INT64 + 1);
            builder->setScale(status, i, 0);
            builder->setLength(status, i, sizeof(ISC_INT64));
            break;
        case Parameter::Kind::Text:
            if (!p.columnCharset)
                builder->setCharSet(status, i, CharsetNone);
            builder->setLength(status, i, p.length);
            builder->setType(status, i, SQL_VARYING + 1);
            break;
        case Parameter::Kind::AsDescribed:
            builder->setType(status, i, p.describedType + 1);
            break;
        }
    }

    void fill(ThrowStatusWrapper *status, unsigned char *field, short *nullFlag, const Parameter &p)
    {
        // A bound stream has a null value but is not null; it is read in `writeBlob`.
        if (store::isNull(p.value->value) && !p.value->stream) {
            *nullFlag = -1;
            return;
        }
        *nullFlag = 0;
        switch (p.kind) {
        case Parameter::Kind::Blob:
            writeBlob(status, *p.value, reinterpret_cast<ISC_QUAD *>(field));
            break;
        case Parameter::Kind::Integer: {
            const ISC_INT64 v = std::get<qint64>(p.value->value);
            std::memcpy(field, &v, sizeof v);
            break;
        }
        // Written in the `SQL_VARYING` layout: a two-byte length, then the bytes. The length fits
        // because `plan` either checked the text against its column or sized the field to it.
        case Parameter::Kind::Text: {
            const auto size = static_cast<unsigned short>(p.text.size());
            std::memcpy(field, &size, sizeof size);
            std::memcpy(field + sizeof size, p.text.constData(), size);
            break;
        }
        case Parameter::Kind::AsDescribed:
            break;
        }
    }

    // The input message for the values bound, in one pass: each parameter planned, the
    // message laid out by the plans, then filled by them.
    IMessageMetadata *inputMessage(ThrowStatusWrapper *status, std::vector<unsigned char> &buffer)
    {
        IMessageMetadata *described = statement->getInputMetadata(status);
        IMetadataBuilder *builder = nullptr;
        IMessageMetadata *message = nullptr;
        try {
            const unsigned count = described->getCount(status);
            // A mismatch here means the statement does not have one `?` for each translated name.
            if (count != unsigned(paramNames.size()))
                throw DatabaseError(QStringLiteral("参数个数不符：%1").arg(sql));
            // With no parameters, the described metadata itself is returned, and the caller
            // releases it.
            if (count == 0)
                return std::exchange(described, nullptr);

            // The vectors are sized before the loop and never grow, because each `Parameter`
            // points at its entry in `values`. An unbound name yields an empty `Bound`, which is
            // sent as null.
            std::vector<Bound> values(count);
            std::vector<Parameter> parameters(count);
            builder = described->getBuilder(status);
            for (unsigned i = 0; i < count; ++i) {
                values[i] = bound.value(paramNames[int(i)]);
                parameters[i] = plan(paramNames[int(i)], values[i], described->getType(status, i) & ~1u,
                                     described->getLength(status, i));
                layOut(status, builder, i, parameters[i]);
            }
            message = builder->getMetadata(status);
            // `std::exchange` nulls each pointer as it is released, so the catch block cannot
            // release it a second time.
            std::exchange(builder, nullptr)->release();
            std::exchange(described, nullptr)->release();

            buffer.assign(message->getMessageLength(status), 0);
            // Filling writes the blobs, so they exist before the statement runs.
            for (unsigned i = 0; i < count; ++i)
                fill(status, buffer.data() + message->getOffset(status, i),
                     reinterpret_cast<short *>(buffer.data() + message->getNullOffset(status, i)), parameters[i]);
            return message;
        } catch (...) {
            if (builder)
                builder->release();
            if (described)
                described->release();
            if (message)
                message->release();
            throw;
        }
    }

    void describeColumns(ThrowStatusWrapper *status, IMessageMetadata *meta)
    {
        const unsigned count = meta->getCount(status);
        columns.assign(count, {});
        for (unsigned i = 0; i < count; ++i) {
            Column &c = columns[i];
            // Column names are taken from the aliases, read as Latin-1.
            c.name = QString::fromLatin1(meta->getAlias(status, i));
            c.type = meta->getType(status, i) & ~1u;
            c.subType = unsigned(meta->getSubType(status, i));
            c.offset = meta->getOffset(status, i);
            c.nullOffset = meta->getNullOffset(status, i);
            c.length = meta->getLength(status, i);
            c.scale = meta->getScale(status, i);
        }
        // The row buffer is sized to the output message, which `next` fetches into.
        row.assign(meta->getMessageLength(status), 0);
    }

    void closeCursor()
    {
        onRow = false;
        closeOrRelease(cursor);
    }

    void freeStatement()
    {
        closeCursor();
        if (!statement)
            return;
        Status status;
        try {
            // If freeing fails with a Firebird error, the statement is only released. Either way,
            // the pointer is cleared.
            statement->free(&status);
        } catch (const FbException &) {
            statement->release();
        }
        statement = nullptr;
    }

    const Column &column(int index) const
    {
        if (!onRow)
            throw DatabaseError(QStringLiteral("查询没有当前记录：%1").arg(sql));
        if (index < 0 || index >= int(columns.size()))
            throw DatabaseError(QStringLiteral("查询中没有第 %1 个字段：%2").arg(index).arg(sql));
        return columns[size_t(index)];
    }

    bool fieldIsNull(const Column &c) const
    {
        short flag;
        std::memcpy(&flag, row.data() + c.nullOffset, sizeof flag);
        return flag != 0;
    }

    // Streams a blob to a callback segment by segment.
    template<typename Sink>
    qint64 readBlob(const Column &c, Sink &&sink) const
    {
        // For a null field, the sink is not called and 0 is returned.
        if (fieldIsNull(c))
            return 0;
        Database::Handles &h = handles();
        Status status;
        ISC_QUAD id;
        std::memcpy(&id, row.data() + c.offset, sizeof id);
        qint64 total = 0;
        IBlob *blob = nullptr;
        try {
            blob = h.attachment->openBlob(&status, h.transaction, &id, 0, nullptr);
            std::vector<char> chunk(SegmentSize);
            for (;;) {
                unsigned got = 0;
                // Segments of up to `SegmentSize` bytes are handed to the sink until the blob
                // reports no more data. The return value is the total number of bytes.
                const int result = blob->getSegment(&status, SegmentSize, chunk.data(), &got);
                if (result == IStatus::RESULT_NO_DATA)
                    break;
                sink(chunk.data(), got);
                total += got;
            }
            blob->close(&status);
        } catch (const FbException &error) {
            if (blob)
                blob->release();
            fb::rethrow(error);
        } catch (...) {
            if (blob)
                blob->release();
            throw;
        }
        return total;
    }
};

Query::Query(Database &db)
    : d(std::make_unique<Impl>())
{
    d->db = &db;
    db.attach(this);
}

// The statement is freed first; the query detaches only if it is still linked to a database.
Query::~Query()
{
    release();
    if (d->db)
        d->db->detach(this);
}

void Query::release()
{
    d->freeStatement();
}

void Query::forgetDatabase()
{
    // After this, every call that needs handles throws, and the destructor does not detach.
    release();
    d->db = nullptr;
}

void Query::setSql(const QString &sql)
{
    d->freeStatement();
    d->sql = sql;
    // Bindings belong to one text of SQL, so values bound before this call are lost.
    d->bound.clear();
}

QString Query::sql() const
{
    return d->sql;
}

void Query::bindNull(const QString &name)
{
    // Binding a name again replaces its earlier value.
    d->bound.insert(name.toUpper(), {});
}

void Query::bind(const QString &name, qint64 value)
{
    d->bound.insert(name.toUpper(), {Value(value)});
}

void Query::bind(const QString &name, const QString &text)
{
    d->bound.insert(name.toUpper(), {Value(text)});
}

void Query::bind(const QString &name, const Value &value)
{
    d->bound.insert(name.toUpper(), {value});
}

void Query::bindBlob(const QString &name, const QByteArray &bytes)
{
    d->bound.insert(name.toUpper(), {Value(bytes), nullptr, true});
}

// The device is read from its current position to its end during `execute`, so it must stay alive
// until then.
void Query::bindBlob(const QString &name, QIODevice *source)
{
    d->bound.insert(name.toUpper(), {Value(), source, true});
}

qint64 Query::execute()
{
    // Any open cursor is closed first, so `next` returns false afterwards.
    d->closeCursor();
    Status status;
    IMessageMetadata *input = nullptr;
    qint64 affected = 0;
    try {
        d->prepare(&status);
        std::vector<unsigned char> buffer;
        input = d->inputMessage(&status, buffer);
        Database::Handles &h = d->handles();
        // A select is opened and closed without fetching, and 0 is returned for it.
        if (d->statement->getType(&status) == isc_info_sql_stmt_select) {
            IResultSet *rs = d->statement->openCursor(&status, h.transaction, input, buffer.data(), nullptr, 0);
            rs->close(&status);
        } else {
            d->statement->execute(&status, h.transaction, input, buffer.data(), nullptr, nullptr);
            affected = qint64(d->statement->getAffectedRecords(&status));
        }
        input->release();
    } catch (const FbException &error) {
        if (input)
            input->release();
        fb::rethrow(error);
    } catch (...) {
        if (input)
            input->release();
        throw;
    }
    return affected;
}

void Query::executeOnOneRow(const QString &whenNone)
{
    // Throws only when no row is affected; more than one affected row is accepted.
    if (execute() == 0)
        throw DatabaseError(whenNone);
}

void Query::open()
{
    d->closeCursor();
    Status status;
    IMessageMetadata *input = nullptr;
    IMessageMetadata *output = nullptr;
    try {
        d->prepare(&status);
        std::vector<unsigned char> buffer;
        input = d->inputMessage(&status, buffer);
        output = d->statement->getOutputMetadata(&status);
        // The columns are described before the cursor opens, so the row buffer matches what `next`
        // fetches.
        d->describeColumns(&status, output);
        d->cursor = d->statement->openCursor(&status, d->handles().transaction, input, buffer.data(),
                                             output, 0);
        input->release();
        output->release();
    } catch (const FbException &error) {
        if (input)
            input->release();
        if (output)
            output->release();
        fb::rethrow(error);
    } catch (...) {
        if (input)
            input->release();
        if (output)
            output->release();
        throw;
    }
}

bool Query::next()
{
    if (!d->cursor)
        return false;
    Status status;
    try {
        d->onRow = d->cursor->fetchNext(&status, d->row.data()) == IStatus::RESULT_OK;
    } catch (const FbException &error) {
        // On error, `onRow` is cleared so that the half-fetched row cannot be read.
        d->onRow = false;
        fb::rethrow(error);
    }
    return d->onRow;
}

void Query::close()
{
    d->closeCursor();
}

bool Query::isOpen() const
{
    return d->cursor != nullptr;
}

// Matches aliases without regard to case, and the first match wins. The columns stay as described
// by the last `open`, even after `close`.
int Query::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < d->columns.size(); ++i) {
        if (d->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

Value Query::value(int index) const
{
    const Impl::Column &c = d->column(index);
    if (d->fieldIsNull(c))
        return {};
    const unsigned char *field = d->row.data() + c.offset;
    // Divides by 10 once for each negative scale step, truncating toward zero. Example: 12345 at
    // scale -2 gives 123, and -12345 gives -123.
    auto scaled = [&c](qint64 v) {
        for (int s = c.scale; s < 0; ++s)
            v /= 10;
        return v;
    };
    switch (c.type) {
    case SQL_VARYING: {
        unsigned short size;
        std::memcpy(&size, field, sizeof size);
        return gb2312::decode(reinterpret_cast<const char *>(field) + sizeof size, size);
    }
    case SQL_TEXT:
        // A fixed-length text is decoded at its full declared length, padding included.
        return gb2312::decode(reinterpret_cast<const char *>(field), int(c.length));
    case SQL_SHORT: {
        qint16 v;
        std::memcpy(&v, field, sizeof v);
        return scaled(v);
    }
    case SQL_LONG: {
        qint32 v;
        std::memcpy(&v, field, sizeof v);
        return scaled(v);
    }
    case SQL_INT64: {
        qint64 v;
        std::memcpy(&v, field, sizeof v);
        return scaled(v);
    }
    case SQL_BOOLEAN:
        return qint64(*field != 0);
    case SQL_BLOB: {
        QByteArray bytes;
        d->readBlob(c, [&bytes](const char *data, unsigned size) { bytes.append(data, size); });
        // A blob of subtype 1 is decoded as text; any other blob is returned as bytes.
        if (c.subType == 1)
            return gb2312::decode(bytes);
        return bytes;
    }
    default:
        throw DatabaseError(QStringLiteral("字段“%1”的类型无法读取").arg(c.name));
    }
}

// Points into the row buffer, so the result is valid only until the next fetch. Returns false for
// null or non-text fields; `PackedRows::add` then falls back to `value`.
bool Query::rawText(int index, const char **data, int *size) const
{
    const Impl::Column &c = d->column(index);
    if (d->fieldIsNull(c))
        return false;
    const unsigned char *field = d->row.data() + c.offset;
    if (c.type == SQL_VARYING) {
        unsigned short length;
        std::memcpy(&length, field, sizeof length);
        *data = reinterpret_cast<const char *>(field) + sizeof length;
        *size = length;
        return true;
    }
    if (c.type == SQL_TEXT) {
        *data = reinterpret_cast<const char *>(field);
        *size = int(c.length);
        return true;
    }
    return false;
}

Value Query::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("查询中没有字段“%1”：%2").arg(name, d->sql));
    return value(index);
}

bool Query::isNull(const QString &name) const
{
    return store::isNull(value(name));
}

qint64 Query::asInt(const QString &name) const
{
    return toInt(value(name));
}

QString Query::asText(const QString &name) const
{
    return toText(value(name));
}

QByteArray Query::asBlob(const QString &name) const
{
    const Value v = value(name);
    if (const auto *bytes = std::get_if<QByteArray>(&v))
        return *bytes;
    // A field that is not bytes is given as its text, encoded.
    return gb2312::encode(toText(v));
}

qint64 Query::blobId(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("查询中没有字段“%1”：%2").arg(name, d->sql));
    const Impl::Column &c = d->column(index);
    if (d->fieldIsNull(c))
        return 0;
    qint64 id = 0;
    // The eight-byte blob id is copied bit for bit into an integer; a null field gives 0.
    static_assert(sizeof id == sizeof(ISC_QUAD));
    std::memcpy(&id, d->row.data() + c.offset, sizeof id);
    return id;
}

qint64 Query::blobSize(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("查询中没有字段“%1”：%2").arg(name, d->sql));
    const Impl::Column &c = d->column(index);
    // A null blob gives -1, which is distinct from a blob of size 0.
    if (d->fieldIsNull(c))
        return -1;
    Database::Handles &h = d->handles();
    Status status;
    ISC_QUAD id;
    std::memcpy(&id, d->row.data() + c.offset, sizeof id);
    IBlob *blob = nullptr;
    try {
        blob = h.attachment->openBlob(&status, h.transaction, &id, 0, nullptr);
        const qint64 size = blobInfo(blob).size;
        closeOrRelease(blob);
        return size;
    } catch (const FbException &error) {
        if (blob)
            blob->release();
        fb::rethrow(error);
    }
}

std::unique_ptr<QIODevice> Query::openBlob(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("查询中没有字段“%1”：%2").arg(name, d->sql));
    const Impl::Column &c = d->column(index);
    // A null field gives an empty pointer. If opening fails, the blob is released before the error
    // passes on.
    if (d->fieldIsNull(c))
        return {};
    Database::Handles &h = d->handles();
    Status status;
    ISC_QUAD id;
    std::memcpy(&id, d->row.data() + c.offset, sizeof id);
    IBlob *blob = nullptr;
    try {
        blob = h.attachment->openBlob(&status, h.transaction, &id, 0, nullptr);
        return blobDevice(blob);
    } catch (const FbException &error) {
        if (blob)
            blob->release();
        fb::rethrow(error);
    }
}

qint64 Query::readBlob(const QString &name, QIODevice &sink) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("查询中没有字段“%1”：%2").arg(name, d->sql));
    return d->readBlob(d->column(index), [&sink](const char *data, unsigned size) {
        // A short write throws, naming the file when the sink is a file.
        if (sink.write(data, size) != qint64(size)) {
            const auto *file = qobject_cast<const QFileDevice *>(&sink);
            throw DatabaseError(file ? QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(file->fileName()))
                                     : QStringLiteral("无法写出读到的数据。"));
        }
    });
}

qint64 Query::readBlob(const QString &name, const std::function<void(const char *data, unsigned size)> &sink) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatabaseError(QStringLiteral("查询中没有字段“%1”：%2").arg(name, d->sql));
    // The sink receives each segment as it is read, so the blob is never held whole in memory.
    return d->readBlob(d->column(index), sink);
}

}
