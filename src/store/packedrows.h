#pragma once

#include "store/value.h"

#include <QByteArrayView>

#include <memory>
#include <string>
#include <vector>

namespace store {

class Query;

// Rows as read, packed one after another into large blocks: each field a tag byte, then
// an integer as a variable-length number, or a text as its length and its bytes in the
// database's encoding, decoded only when asked for. A million items take tens of
// megabytes this way, where a value per field would take hundreds. Rows never change
// here; a changed row is held as values by its owner. Moving the set keeps every row's
// address.
class PackedRows
{
public:
    PackedRows() = default;
    PackedRows(PackedRows &&) noexcept = default;
    PackedRows &operator=(PackedRows &&) noexcept = default;

    // Packs the query's current row: the columns given in order, -1 for a null field.
    void add(const Query &query, const std::vector<int> &columns);
    // Copies a row packed elsewhere, of so many fields.
    void addPacked(const char *row, int fieldCount);

    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    const char *row(int index) const { return m_rows[size_t(index)]; }

    // The value of one field of a packed row.
    static Value value(const char *row, int field);
    // Every field of a packed row.
    static std::vector<Value> values(const char *row, int fieldCount);

    // The rows (their indexes, ascending) whose text field holds these bytes, found by
    // one pass over the blocks. A row may be named whose decoded text does not hold the
    // words decoded (a two-byte character cut in half): callers check the text.
    std::vector<int> rowsWithBytes(int field, QByteArrayView bytes) const;

private:
    static const char *skipField(const char *at);
    char *room(size_t bytes);
    void append(const char *data, size_t size);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<size_t> m_blockUsed;
    std::vector<int> m_blockFirstRow;
    std::vector<const char *> m_rows;
    std::string m_scratch;
};

}
