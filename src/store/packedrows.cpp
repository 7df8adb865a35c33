/*
 * Packs query rows into a few large blocks that only ever grow, and reads single fields back from
 * them. Each field is a tag byte; an integer follows as a zigzag variable-length number, and any
 * other non-null field follows as a length and its bytes. Each row is kept whole inside one block
 * and is addressed by a pointer to its first byte. Blocks are never reallocated, so these pointers
 * stay valid as rows are added. `m_blockFirstRow` lets `rowsWithBytes` scan a block's raw bytes
 * and map each hit back to its row by binary search.
 */
#include "store/packedrows.h"

#include "store/gb2312.h"
#include "store/query.h"

#include <algorithm>
#include <cstring>

namespace store {

namespace {

// The tags are written as the first byte of every field, so their order is part of the packed
// format: reordering them changes what existing rows mean.
enum Tag : char { Null, Integer, EncodedText, Bytes, Unicode };

// A row larger than this gets a block of exactly its own size.
constexpr size_t BlockSize = 256 * 1024;

// Base-128, low bits first: each byte carries seven bits, with the high bit set on every byte but
// the last. Example: 300 becomes 0xAC 0x02.
void putNumber(std::string &out, quint64 n)
{
    while (n >= 0x80) {
        out.push_back(char(n | 0x80));
        n >>= 7;
    }
    out.push_back(char(n));
}

// Reads until a byte without the high bit and leaves `at` just past the number.
quint64 takeNumber(const char *&at)
{
    quint64 n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        n |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return n;
    }
}

void putBytes(std::string &out, Tag tag, const char *data, size_t size)
{
    out.push_back(tag);
    putNumber(out, size);
    out.append(data, size);
}

}

// Opens a new block when there is none or the current one cannot hold `bytes`. The `std::max` lets
// an oversized row fit in a block sized for it. Example: with 250 KiB used, a 10 KiB row makes a
// new block. The new block's first row index is recorded for `rowsWithBytes`.
char *PackedRows::room(size_t bytes)
{
    if (m_blocks.empty() || m_blockUsed.back() + bytes > std::max(BlockSize, bytes)) {
        m_blocks.push_back(std::make_unique<char[]>(std::max(BlockSize, bytes)));
        m_blockUsed.push_back(0);
        m_blockFirstRow.push_back(int(m_rows.size()));
    }
    char *at = m_blocks.back().get() + m_blockUsed.back();
    m_blockUsed.back() += bytes;
    return at;
}

void PackedRows::add(const Query &query, const std::vector<int> &columns)
{
    // The row is built in the reused scratch string first, so its full size is known before `room`
    // is asked for space.
    m_scratch.clear();
    for (const int column : columns) {
        const char *data = nullptr;
        int size = 0;
        if (column < 0) {
            m_scratch.push_back(Null);
        } else if (query.rawText(column, &data, &size)) {
            putBytes(m_scratch, EncodedText, data, size_t(size));
        } else {
            const Value v = query.value(column);
            if (const auto *n = std::get_if<qint64>(&v)) {
                m_scratch.push_back(Integer);
                // Zigzag mapping, so that small negative numbers stay short: 0→0, -1→1, 1→2, -2→3.
                putNumber(m_scratch, (quint64(*n) << 1) ^ quint64(*n >> 63));
            } else if (const auto *text = std::get_if<QString>(&v)) {
                // Text that arrives as a `QString` rather than as raw bytes is stored as UTF-8
                // under its own tag, so `value` decodes it as UTF-8 and not as database text.
                const QByteArray utf8 = text->toUtf8();
                putBytes(m_scratch, Unicode, utf8.constData(), size_t(utf8.size()));
            } else if (const auto *bytes = std::get_if<QByteArray>(&v)) {
                putBytes(m_scratch, Bytes, bytes->constData(), size_t(bytes->size()));
            } else {
                // Any other kind of value is stored as null.
                m_scratch.push_back(Null);
            }
        }
    }
    append(m_scratch.data(), m_scratch.size());
}

void PackedRows::append(const char *data, size_t size)
{
    char *at = room(size);
    std::memcpy(at, data, size);
    m_rows.push_back(at);
}

// Walks the fields to find where the row ends, then copies it as one piece.
void PackedRows::addPacked(const char *row, int fieldCount)
{
    const char *end = row;
    for (int i = 0; i < fieldCount; ++i)
        end = skipField(end);
    append(row, size_t(end - row));
}

// Null has no payload, and an integer's payload is the number itself. Every other tag has a length
// followed by that many bytes.
const char *PackedRows::skipField(const char *at)
{
    const char tag = *at++;
    if (tag == Null)
        return at;
    const quint64 n = takeNumber(at);
    return tag == Integer ? at : at + n;
}

Value PackedRows::value(const char *row, int field)
{
    // Cost grows with the field's position, because every earlier field is skipped in turn.
    for (int i = 0; i < field; ++i)
        row = skipField(row);
    const char tag = *row++;
    if (tag == Null)
        return {};
    const quint64 n = takeNumber(row);
    switch (tag) {
    case Integer:
        // Reverses the zigzag mapping. Example: 3 gives 1 ^ -1 = -2.
        return qint64(n >> 1) ^ -qint64(n & 1);
    case EncodedText:
        return gb2312::decode(row, int(n));
    case Unicode:
        return QString::fromUtf8(row, qsizetype(n));
    // This branch covers the Bytes tag.
    default:
        return QByteArray(row, qsizetype(n));
    }
}

std::vector<Value> PackedRows::values(const char *row, int fieldCount)
{
    std::vector<Value> all;
    all.reserve(size_t(fieldCount));
    // Reads field 0 and then steps past it, so the row is walked once rather than skipped again
    // from its start for each field.
    for (int i = 0; i < fieldCount; ++i) {
        all.push_back(value(row, 0));
        row = skipField(row);
    }
    return all;
}

std::vector<int> PackedRows::rowsWithBytes(int field, QByteArrayView bytes) const
{
    std::vector<int> found;
    // An empty pattern finds nothing.
    if (bytes.isEmpty())
        return found;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const char *begin = m_blocks[b].get();
        const char *end = begin + m_blockUsed[b];
        const int firstRow = m_blockFirstRow[b];
        const int endRow = b + 1 < m_blocks.size() ? m_blockFirstRow[b + 1] : size();
        // `memmem` searches the whole block at once instead of row by row. Because a row never
        // spans two blocks, every hit lies inside one row of this block.
        for (const char *from = begin; from < end;) {
            const auto *hit = static_cast<const char *>(
                memmem(from, size_t(end - from), bytes.data(), size_t(bytes.size())));
            if (!hit)
                break;
            // The row that holds the hit: the last one starting at or before it.
            const auto after = std::upper_bound(m_rows.begin() + firstRow, m_rows.begin() + endRow, hit);
            const int index = int(after - m_rows.begin()) - 1;
            const char *text = m_rows[size_t(index)];
            for (int i = 0; i < field; ++i)
                text = skipField(text);
            const char *textEnd = skipField(text);
            // A hit counts only if it lies within the wanted field and that field holds raw
            // database text.
            if (*text == EncodedText && hit >= text && hit + bytes.size() <= textEnd) {
                found.push_back(index);
                // Once a row is listed, the search resumes at the next row, so each row is named
                // once. For the block's last row, it resumes at the block's end.
                from = index + 1 < endRow ? m_rows[size_t(index) + 1] : end;
            } else {
                // A hit outside the field moves the search on by one byte, so a later match in the
                // same row can still be found.
                from = hit + 1;
            }
        }
    }
    return found;
}

}
