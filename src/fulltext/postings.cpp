/*
 * Builds and reads the term index's buckets. BatchBuilder::add files, for each text, every
 * distinct character once without a place and every neighbouring pair of code points with its
 * place, into one of 8192 buckets chosen by bucketOf; each 8 MiB of text closes a run, sorted per
 * bucket and written as one segment per term. finish joins the runs bucket by bucket into a head,
 * a directory of term steps and segment lengths, and the joined data. BucketReader::find walks
 * that directory to one term's segment, and PostingCursor steps through its keys and, for terms
 * with positions, their places. Every number is a varint, seven bits at a time, lowest first.
 */
#include "fulltext/postings.h"

#include <algorithm>
#include <stdexcept>

namespace fulltext::postings {

namespace {

// How much text is sorted at a time: its records take about four times as much.
constexpr qint64 RunTextBytes = 8 * 1024 * 1024;

// The high bit marks that more bytes follow; for example 300 is written as 0xAC 0x02 (low seven
// bits 0x2C with the flag, then 2).
void putVarint(std::string &out, quint64 value)
{
    if (value < 0x80) {
        out.push_back(char(value));
        return;
    }
    while (value >= 0x80) {
        out.push_back(char(value | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}

// Advances at past the bytes read and throws runtime_error if the bytes end before a byte without
// the high bit, or if none comes within ten bytes.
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

    // Reads a term, whole within its run, and its segment's length; the segment is a view into the
    // run's string, not a copy. Returns false at the end of the run.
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

// The top 13 bits of the product give 0 to 8191; terms 0 to 63 all have term >> 6 equal to 0 and
// so land in bucket 0.
int bucketOf(Term term)
{
    // Terms of one group of 64 (a pair's first character and the block of its second)
    // share a bucket, so that the directory counts small steps between them; the groups
    // are spread by Fibonacci hashing.
    return int(((term >> 6) * 0x9E3779B97F4A7C15ULL) >> (64 - 13));
}
static_assert(Buckets == 1 << 13);

BatchBuilder::BatchBuilder() = default;

// Places are indices of code points in the text. The batch's first key is the first document's
// key, and the finished index stores keys as steps from it.
void BatchBuilder::add(qint64 key, const QString &normalizedText)
{
    if (m_documents == 0)
        m_firstKey = quint32(key);
    if (m_seen.empty()) {
        // One slot per code point, allocated on the first add, so no later lookup needs a bounds
        // check.
        m_seen.assign(0x110000, 0);
        m_open.resize(Buckets);
    }
    ++m_serial;
    const std::vector<char32_t> points = codePoints(normalizedText);
    qint64 bytes = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // The clamp keeps the index into m_seen within its 0x110000 slots.
        const char32_t c = std::min<char32_t>(points[i], 0x10FFFF);
        // Its length in UTF-8, as the text is kept.
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // A slot holds the serial of the last document that used the character, so each character
        // is recorded once per document without clearing the table between documents.
        if (m_seen[c] != m_serial) {
            m_seen[c] = m_serial;
            m_open[size_t(bucketOf(characterTerm(c)))].push_back({characterTerm(c), quint32(key), NoPlace});
        }
        if (i + 1 < points.size()) {
            const Term pair = pairTerm(c, std::min<char32_t>(points[i + 1], 0x10FFFF));
            m_open[size_t(bucketOf(pair))].push_back({pair, quint32(key), quint32(i)});
        }
    }
    ++m_documents;
    m_textBytes += bytes;
    m_runBytes += bytes;
    if (m_runBytes >= RunTextBytes)
        closeRun();
}

// The occurrences by term, each term's in the order gathered (of key and place). A term
// takes 43 bits: with the index of the occurrence beside it, one integer sorts them.
void BatchBuilder::sortByTerm(const std::vector<Occurrence> &gathered, std::vector<quint64> &order,
                              std::vector<Occurrence> &sorted)
{
    // 21 bits remain for the index, so the packed sort serves up to 2,097,151 occurrences. Ties on
    // term fall to the index, keeping gathered order just as the stable_sort fallback does.
    constexpr int IndexBits = 64 - 43;
    order.resize(gathered.size());
    sorted.resize(gathered.size());
    if (gathered.size() < (size_t(1) << IndexBits)) {
        for (size_t i = 0; i < gathered.size(); ++i)
            order[i] = (gathered[i].term << IndexBits) | i;
        std::sort(order.begin(), order.end());
        for (size_t i = 0; i < order.size(); ++i)
            sorted[i] = gathered[order[i] & ((quint64(1) << IndexBits) - 1)];
        return;
    }
    sorted = gathered;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Occurrence &x, const Occurrence &y) { return x.term < y.term; });
}

// Each bucket's occurrences sorted by term, written as one segment per term; many small
// sorts that stay in the cache.
void BatchBuilder::closeRun()
{
    // Nothing has been gathered since the last run, or finish has already released the buckets.
    if (m_runBytes == 0 && m_open.empty())
        return;
    std::vector<std::string> run(Buckets);
    std::string segment;
    std::vector<quint64> order;
    std::vector<Occurrence> open;
    for (size_t b = 0; b < m_open.size(); ++b) {
        std::vector<Occurrence> &gathered = m_open[b];
        sortByTerm(gathered, order, open);
        std::string &bucket = run[b];
        // A segment is its document count, then for each document its key as a step from the
        // previous one and, for terms with positions, its places. Keys 5, 5, 9 with places 3 and
        // 10 in 5 and 2 in 9 give: 2; 5, 5, 3, 7; 4, 4.
        for (size_t i = 0; i < open.size();) {
            const Term term = open[i].term;
            segment.clear();
            // Counted first: the documents of the term.
            quint64 documents = 0;
            size_t end = i;
            // Occurrences of one term keep the order add saw them in, so a document's occurrences
            // sit together and distinct keys count its documents.
            for (quint32 last = 0; end < open.size() && open[end].term == term; ++end) {
                if (end == i || open[end].key != last)
                    ++documents;
                last = open[end].key;
            }
            putVarint(segment, documents);
            quint32 previousKey = 0;
            for (size_t d = i; d < end;) {
                const quint32 key = open[d].key;
                size_t next = d;
                while (next < end && open[next].key == key)
                    ++next;
                // The first step is taken from 0, so the segment's first key is whole; finish
                // rewrites it relative to the previous segment's first key.
                putVarint(segment, key - previousKey);
                previousKey = key;
                if (hasPositions(term)) {
                    // Most pairs stand once in a document: its place alone, doubled.
                    if (next - d == 1) {
                        putVarint(segment, quint64(open[d].place) << 1);
                    } else {
                        putVarint(segment, (quint64(next - d) << 1) | 1);
                        quint32 previous = 0;
                        for (size_t p = d; p < next; ++p) {
                            putVarint(segment, open[p].place - previous);
                            previous = open[p].place;
                        }
                    }
                }
                d = next;
            }
            putVarint(bucket, term);
            putVarint(bucket, segment.size());
            bucket += segment;
            i = end;
        }
        gathered.clear();
    }
    // A run is one string per bucket; finish reads every run's string for a bucket together.
    m_runs.push_back(std::move(run));
    m_runBytes = 0;
}

std::vector<QByteArray> BatchBuilder::finish()
{
    closeRun();
    // What sorting needed is given back before the buckets are joined.
    std::vector<std::vector<Occurrence>>().swap(m_open);
    std::vector<quint32>().swap(m_seen);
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
            quint64 previousFirst = m_firstKey;
            for (auto it = cursors.begin(); it != cursors.end();) {
                if (it->term == lowest) {
                    // A segment's first key, whole in its run, becomes its step from the
                    // previous segment's first key (from the batch's first for the first).
                    const uchar *at = reinterpret_cast<const uchar *>(it->segment.data());
                    const uchar *end = at + it->segment.size();
                    const quint64 documents = getVarint(at, end);
                    const quint64 first = getVarint(at, end);
                    putVarint(data, documents);
                    // With the batch's first key 100 and segments beginning at 120 and 300, the
                    // steps written are 20 and 180; PostingCursor adds them back from the base.
                    putVarint(data, first - previousFirst);
                    previousFirst = first;
                    data.append(reinterpret_cast<const char *>(at), size_t(end - at));
                    if (!it->next()) {
                        it = cursors.erase(it);
                        continue;
                    }
                }
                ++it;
            }
            // A directory entry is the step from the previous term and the term's byte count in
            // the joined data.
            putVarint(directory, lowest - previous);
            putVarint(directory, data.size() - before);
            previous = lowest;
            ++count;
        }
        std::string head;
        // The head is the term count, the directory's size in bytes and the batch's first key.
        putVarint(head, count);
        putVarint(head, directory.size());
        putVarint(head, m_firstKey);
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

// Sums the directory's steps in ascending term order and stops as soon as it passes the term, so a
// missing term costs at most one walk of the directory. Returns an empty Postings when the term is
// absent or the bucket is empty.
Postings BucketReader::find(Term term) const
{
    if (m_bucket.isEmpty())
        return {};
    const uchar *at = reinterpret_cast<const uchar *>(m_bucket.data());
    const uchar *end = at + m_bucket.size();
    const quint64 count = getVarint(at, end);
    const quint64 directoryBytes = getVarint(at, end);
    const qint64 base = qint64(getVarint(at, end));
    // The directory must lie within the bucket before data is set past it.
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
            return {QByteArrayView(data + offset, qsizetype(length)), base};
        }
        offset += length;
    }
    return {};
}

PostingCursor::PostingCursor(const Postings &postings, bool positions)
    : m_at(reinterpret_cast<const uchar *>(postings.bytes.data()))
    , m_end(m_at + postings.bytes.size())
    , m_positions(positions)
    , m_segmentFirst(postings.base)
{
}

// Unread places of the previous document are skipped first so that m_at rests on the next key.
// m_left counts the keys left in the current segment; a segment's first key is a step from the
// previous segment's first (from the base at the start), and later keys are steps from the key
// before.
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
        m_key = m_segmentFirst + qint64(getVarint(m_at, m_end));
        m_segmentFirst = m_key;
    } else {
        m_key += qint64(getVarint(m_at, m_end));
    }
    --m_left;
    m_placesRead = !m_positions;
    return true;
}

// An even first value is a single place doubled; an odd one carries the count in its upper bits,
// followed by steps. For example 5 means two places, then their steps.
const std::vector<quint32> &PostingCursor::places()
{
    if (!m_placesRead) {
        m_places.clear();
        const quint64 first = getVarint(m_at, m_end);
        if (!(first & 1)) {
            m_places.push_back(quint32(first >> 1));
        } else {
            quint32 place = 0;
            for (quint64 i = 0; i < (first >> 1); ++i) {
                place += quint32(getVarint(m_at, m_end));
                m_places.push_back(place);
            }
        }
        m_placesRead = true;
    }
    return m_places;
}

}
