#include "fulltext/postings.h"

#include <algorithm>
#include <stdexcept>

namespace fulltext::postings {

namespace {

// How much text is sorted at a time: its records take about four times as much.
constexpr qint64 RunTextBytes = 4 * 1024 * 1024;

void putVarint(std::string &out, quint64 value)
{
    while (value >= 0x80) {
        out.push_back(char(value | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

quint64 getVarint(const uchar *&at, const uchar *end)
{
    quint64 value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= end)
            throw std::runtime_error("全文索引的数据不完整");
        const uchar byte = *at++;
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
    throw std::runtime_error("全文索引的数据有误");
}

// One term of one run, read back while the runs are joined.
struct RunCursor
{
    const uchar *at;
    const uchar *end;
    Term term = 0;
    QByteArrayView segment;

    bool next()
    {
        if (at >= end)
            return false;
        term = getVarint(at, end);
        const quint64 length = getVarint(at, end);
        segment = QByteArrayView(at, qsizetype(length));
        at += length;
        return true;
    }
};

}

int bucketOf(Term term)
{
    // Fibonacci hashing: neighbouring terms land far apart.
    return int((term * 0x9E3779B97F4A7C15ULL) >> (64 - 13));
}
static_assert(Buckets == 1 << 13);

BatchBuilder::BatchBuilder() = default;

void BatchBuilder::add(qint64 key, const QString &normalizedText)
{
    const std::vector<char32_t> points = codePoints(normalizedText);
    const DocumentTerms terms = documentTerms(points);
    for (const Term term : terms.characters)
        m_records.push_back({term, quint32(key), 0, 0});
    for (size_t i = 0; i < terms.pairs.size();) {
        size_t end = i;
        while (end < terms.pairs.size() && terms.pairs[end].term == terms.pairs[i].term)
            ++end;
        const size_t offset = m_places.size();
        putVarint(m_places, end - i);
        quint32 previous = 0;
        for (size_t p = i; p < end; ++p) {
            putVarint(m_places, terms.pairs[p].position - previous);
            previous = terms.pairs[p].position;
        }
        m_records.push_back({terms.pairs[i].term, quint32(key), quint32(offset), quint32(m_places.size() - offset)});
        i = end;
    }
    ++m_documents;
    const qint64 bytes = normalizedText.toUtf8().size();
    m_textBytes += bytes;
    m_runBytes += bytes;
    if (m_runBytes >= RunTextBytes)
        closeRun();
}

void BatchBuilder::closeRun()
{
    if (m_records.empty())
        return;
    // Documents came in rising order of key, so a stable sort by term keeps the keys of
    // each term rising.
    std::stable_sort(m_records.begin(), m_records.end(), [](const Record &a, const Record &b) {
        const int ba = bucketOf(a.term);
        const int bb = bucketOf(b.term);
        return ba != bb ? ba < bb : a.term < b.term;
    });
    std::vector<std::string> run(Buckets);
    std::string segment;
    for (size_t i = 0; i < m_records.size();) {
        size_t end = i;
        while (end < m_records.size() && m_records[end].term == m_records[i].term)
            ++end;
        segment.clear();
        putVarint(segment, end - i);
        quint32 previous = 0;
        for (size_t r = i; r < end; ++r) {
            putVarint(segment, m_records[r].key - previous);
            previous = m_records[r].key;
            segment.append(m_places, m_records[r].offset, m_records[r].length);
        }
        std::string &bucket = run[size_t(bucketOf(m_records[i].term))];
        putVarint(bucket, m_records[i].term);
        putVarint(bucket, segment.size());
        bucket += segment;
        i = end;
    }
    m_runs.push_back(std::move(run));
    m_records.clear();
    m_records.shrink_to_fit();
    m_places.clear();
    m_places.shrink_to_fit();
    m_runBytes = 0;
}

std::vector<QByteArray> BatchBuilder::finish()
{
    closeRun();
    std::vector<QByteArray> buckets(Buckets);
    std::string directory;
    std::string data;
    for (int b = 0; b < Buckets; ++b) {
        std::vector<RunCursor> cursors;
        for (const auto &run : m_runs) {
            const std::string &bytes = run[size_t(b)];
            RunCursor cursor{reinterpret_cast<const uchar *>(bytes.data()),
                             reinterpret_cast<const uchar *>(bytes.data()) + bytes.size(), 0, {}};
            if (cursor.next())
                cursors.push_back(cursor);
        }
        if (cursors.empty())
            continue;
        directory.clear();
        data.clear();
        quint64 count = 0;
        Term previous = 0;
        // Runs in order of their documents: a term's segments are joined as they come.
        while (!cursors.empty()) {
            Term lowest = cursors.front().term;
            for (const RunCursor &cursor : cursors)
                lowest = std::min(lowest, cursor.term);
            const size_t before = data.size();
            for (auto it = cursors.begin(); it != cursors.end();) {
                if (it->term == lowest) {
                    data.append(it->segment.data(), size_t(it->segment.size()));
                    if (!it->next()) {
                        it = cursors.erase(it);
                        continue;
                    }
                }
                ++it;
            }
            putVarint(directory, lowest - previous);
            putVarint(directory, data.size() - before);
            previous = lowest;
            ++count;
        }
        std::string head;
        putVarint(head, count);
        putVarint(head, directory.size());
        QByteArray &bucket = buckets[size_t(b)];
        bucket.reserve(qsizetype(head.size() + directory.size() + data.size()));
        bucket.append(head.data(), qsizetype(head.size()));
        bucket.append(directory.data(), qsizetype(directory.size()));
        bucket.append(data.data(), qsizetype(data.size()));
    }
    m_runs.clear();
    return buckets;
}

BucketReader::BucketReader(QByteArrayView bucket)
    : m_bucket(bucket)
{
}

QByteArrayView BucketReader::find(Term term) const
{
    if (m_bucket.isEmpty())
        return {};
    const uchar *at = reinterpret_cast<const uchar *>(m_bucket.data());
    const uchar *end = at + m_bucket.size();
    const quint64 count = getVarint(at, end);
    const quint64 directoryBytes = getVarint(at, end);
    if (directoryBytes > quint64(end - at))
        throw std::runtime_error("全文索引的数据不完整");
    const uchar *data = at + directoryBytes;
    Term current = 0;
    quint64 offset = 0;
    for (quint64 i = 0; i < count; ++i) {
        current += getVarint(at, data);
        const quint64 length = getVarint(at, data);
        if (current > term)
            return {};
        if (current == term) {
            if (offset + length > quint64(end - data))
                throw std::runtime_error("全文索引的数据不完整");
            return QByteArrayView(data + offset, qsizetype(length));
        }
        offset += length;
    }
    return {};
}

PostingCursor::PostingCursor(QByteArrayView postings, bool positions)
    : m_at(reinterpret_cast<const uchar *>(postings.data()))
    , m_end(m_at + postings.size())
    , m_positions(positions)
{
}

bool PostingCursor::next()
{
    if (!m_placesRead)
        places();
    if (m_left == 0) {
        if (m_at >= m_end)
            return false;
        m_left = getVarint(m_at, m_end);
        if (m_left == 0)
            return false;
        // A segment's first key is whole.
        m_key = 0;
    }
    m_key += qint64(getVarint(m_at, m_end));
    --m_left;
    m_placesRead = !m_positions;
    return true;
}

const std::vector<quint32> &PostingCursor::places()
{
    if (!m_placesRead) {
        m_places.clear();
        const quint64 count = getVarint(m_at, m_end);
        quint32 place = 0;
        for (quint64 i = 0; i < count; ++i) {
            place += quint32(getVarint(m_at, m_end));
            m_places.push_back(place);
        }
        m_placesRead = true;
    }
    return m_places;
}

}
