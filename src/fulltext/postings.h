#pragma once

#include "fulltext/terms.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string>
#include <vector>

// The term index's own format. A batch of documents is cut into buckets by term; a
// bucket is one blob:
//   varint count of terms, varint length of the directory, varint first key of the batch
//   count times: varint term minus the previous term, varint length of its postings
//   the postings of each term, in that order
// A term's postings are segments, each: varint count of documents, then for each its
// key minus the previous key of the segment (the first one minus the first key of the
// previous segment, or of the batch), and for a pair term its places: one place as
// twice its value, several as twice their count plus one followed by each place minus
// the previous one. Keys rise across the segments of a term too, so a reader walks
// them as one list.
namespace fulltext::postings {

// Kept in FT_BATCH.FORMAT: a batch of another format is built again, never read.
constexpr int FormatVersion = 3;
constexpr int Buckets = 8192;

int bucketOf(Term term);

// Builds the buckets of one batch; documents come in rising order of key. Memory stays
// near the size of the index being built: occurrences are sorted a few megabytes of text
// at a time, and the sorted runs are joined at the end.
class BatchBuilder
{
public:
    BatchBuilder();

    void add(qint64 key, const QString &normalizedText);
    qint64 documents() const { return m_documents; }
    qint64 textBytes() const { return m_textBytes; }

    // The encoded buckets by number; an empty one holds no term. Ends the builder.
    std::vector<QByteArray> finish();

private:
    static constexpr quint32 NoPlace = 0xFFFFFFFF;
    struct Occurrence
    {
        Term term;
        quint32 key;
        quint32 place; // NoPlace for a character
    };
    static void sortByTerm(const std::vector<Occurrence> &gathered, std::vector<quint64> &order,
                           std::vector<Occurrence> &sorted);
    void closeRun();

    qint64 m_documents = 0;
    quint32 m_firstKey = 0;
    qint64 m_textBytes = 0;
    qint64 m_runBytes = 0;
    // The run being gathered: each bucket's occurrences.
    std::vector<std::vector<Occurrence>> m_open;
    // For each code point, the document that last had it (m_serial): a character is
    // kept once per document.
    std::vector<quint32> m_seen;
    quint32 m_serial = 0;
    // For each run, each bucket's terms in order: varint term, varint length, segment.
    std::vector<std::vector<std::string>> m_runs;
};

// A term's postings in one batch.
struct Postings
{
    QByteArrayView bytes;
    qint64 base = 0; // the batch's first key
    bool isEmpty() const { return bytes.isEmpty(); }
};

// Finds terms in one bucket.
class BucketReader
{
public:
    explicit BucketReader(QByteArrayView bucket);
    // The postings of a term; empty when the bucket does not hold it.
    Postings find(Term term) const;

private:
    QByteArrayView m_bucket;
};

// Walks the documents of a term's postings, and the places of a pair in each.
class PostingCursor
{
public:
    PostingCursor(const Postings &postings, bool positions);

    bool next();
    qint64 key() const { return m_key; }
    // The places of the current document, rising.
    const std::vector<quint32> &places();

private:
    const uchar *m_at;
    const uchar *m_end;
    bool m_positions;
    qint64 m_key = 0;
    qint64 m_segmentFirst;
    quint64 m_left = 0; // documents left in the segment
    bool m_placesRead = true;
    std::vector<quint32> m_places;
};

}
