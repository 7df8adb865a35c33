/*
 * Writes texts for the term index and looks texts up in it. keepText upserts an item's normalized
 * text into FT_TEXT with a fresh FT_TEXT_SEQ number and a null batch, after clearing the FT_CHANGE
 * rows it handles; readAgain adds such a change row. findText turns a search into terms and loads,
 * for each term, its bucket in every batch of the current format. In each batch that holds every
 * term, it walks their postings together and keeps the live keys whose pair places line up.
 */
#include "fulltext/textindex.h"

#include "fulltext/liveness.h"
#include "fulltext/numbering.h"
#include "fulltext/postings.h"
#include "fulltext/terms.h"
#include "store/indextables.h"
#include "store/query.h"

#include <algorithm>
#include <map>

namespace fulltext {

bool keepText(store::Database &db, qint64 key, qint64 fileVersion, const std::optional<QString> &text,
              qint64 changesUpTo, int recognised)
{
    store::Query query(db);
    // With changesUpTo 0 nothing is deleted, so the call cannot return false.
    if (changesUpTo > 0) {
        query.setSql(QStringLiteral("delete from FT_CHANGE where KindCode=:KindCode and Seq<=:Seq"));
        query.bind(QStringLiteral("KindCode"), key);
        query.bind(QStringLiteral("Seq"), changesUpTo);
        // Gone: another workstation took the changes over (the claim had expired) and
        // kept a text at least as new.
        if (query.execute() == 0)
            return false;
    }
    holdNumbering(db);
    // One row per item: each keep, a drop included, gives it a new, higher Seq, and the null Batch
    // leaves it for the next batch to index.
    query.setSql(QStringLiteral("update or insert into FT_TEXT (KindCode, BlobId, State, Body, Seq, Batch, Recognised) "
                                "values (:KindCode, :BlobId, :State, :Body, gen_id(FT_TEXT_SEQ, 1), null, :Recognised) "
                                "matching (KindCode)"));
    // Pages that gave nothing but their breaks (blank scans, a PDF of empty pages) hold no text.
    const QString body = text ? normalized(*text) : QString();
    // A text that normalizes to nothing, such as blanks alone, is stored as NoText with a null
    // body.
    const bool hasText = !body.trimmed().isEmpty();
    // Confidence is kept only for a non-empty text with recognised 0 or above; the default -1
    // stores null.
    if (recognised >= 0 && hasText)
        query.bind(QStringLiteral("Recognised"), qint64(recognised));
    else
        query.bindNull(QStringLiteral("Recognised"));
    query.bind(QStringLiteral("KindCode"), key);
    query.bind(QStringLiteral("BlobId"), fileVersion);
    query.bind(QStringLiteral("State"), qint64(hasText ? store::TextState::Text : store::TextState::NoText));
    if (hasText)
        query.bindBlob(QStringLiteral("Body"), body.toUtf8());
    else
        query.bindNull(QStringLiteral("Body"));
    query.execute();
    return true;
}

bool dropText(store::Database &db, qint64 key, qint64 changesUpTo)
{
    // Takes the keepText path with no text, so the row becomes NoText with null body and null
    // Recognised.
    return keepText(db, key, 0, std::nullopt, changesUpTo);
}

void readAgain(store::Database &db, qint64 key)
{
    store::Query query(db);
    query.setSql(QStringLiteral("insert into FT_CHANGE (Seq, KindCode) values (gen_id(FT_SEQ, 1), :KindCode)"));
    query.bind(QStringLiteral("KindCode"), key);
    query.execute();
}

namespace {

// Each batch's bucket holding a term, read once per search.
class Buckets
{
public:
    // One prepared query is rebound for each bucket; the join leaves out batches of another
    // format.
    explicit Buckets(store::Database &db)
        : m_query(db)
    {
        m_query.setSql(QStringLiteral("select P.BatchId, P.Body from FT_POSTING P "
                                      "join FT_BATCH B on B.BatchId=P.BatchId and B.Format=:Format "
                                      "where P.Bucket=:Bucket"));
    }

    // Batch → bucket.
    const std::map<int, QByteArray> &of(Term term)
    {
        const int bucket = postings::bucketOf(term);
        // Terms that share a bucket number read it once.
        auto it = m_read.find(bucket);
        if (it != m_read.end())
            return it->second;
        // std::map nodes never move, so the reference returned here stays valid while later
        // buckets are added; findText keeps pointers to these maps.
        std::map<int, QByteArray> &batches = m_read[bucket];
        m_query.bind(QStringLiteral("Format"), qint64(postings::FormatVersion));
        m_query.bind(QStringLiteral("Bucket"), qint64(bucket));
        m_query.open();
        while (m_query.next())
            batches[int(store::toInt(m_query.value(0)))] = m_query.asBlob(QStringLiteral("BODY"));
        m_query.close();
        return batches;
    }

private:
    store::Query m_query;
    std::map<int, std::map<int, QByteArray>> m_read;
};

// Whether the places of the search's terms line up in the current document of each
// cursor: a place of the first with each other term at its offset from it.
bool linedUp(std::vector<postings::PostingCursor> &cursors, const std::vector<SearchTerm> &terms)
{
    const std::vector<quint32> &first = cursors[0].places();
    for (const quint32 start : first) {
        bool all = true;
        for (size_t j = 1; j < cursors.size() && all; ++j) {
            const std::vector<quint32> &places = cursors[j].places();
            // Example: for "abcde" the terms sit at offsets 0, 2 and 3, so a first place of 10
            // needs the second pair at 12 and the third at 13.
            all = std::binary_search(places.begin(), places.end(), start + terms[j].offset - terms[0].offset);
        }
        if (all)
            return true;
    }
    return false;
}

// The documents of one batch holding every term, at their offsets when there are
// several.
void findInBatch(const std::vector<postings::Postings> &lists, const std::vector<SearchTerm> &terms, int batch,
                 const Liveness &live, std::vector<qint64> &found)
{
    std::vector<postings::PostingCursor> cursors;
    for (size_t i = 0; i < lists.size(); ++i)
        cursors.emplace_back(lists[i], hasPositions(terms[i].term));
    // A single term needs no places: every live key in its postings matches.
    if (cursors.size() == 1) {
        while (cursors[0].next()) {
            if (live.isLive(cursors[0].key(), batch))
                found.push_back(cursors[0].key());
        }
        return;
    }
    // Any empty list means no document of this batch holds every term.
    for (auto &cursor : cursors) {
        if (!cursor.next())
            return;
    }
    // Leapfrog: the cursors behind move up to the one ahead until all stand on one key.
    for (;;) {
        // Example: keys {3,7} and {5,7}. Highest is 5, so the first cursor moves to 7 and the keys
        // differ. Next round highest is 7, and the second cursor moves to 7.
        qint64 highest = cursors[0].key();
        for (const auto &cursor : cursors)
            highest = std::max(highest, cursor.key());
        bool same = true;
        for (auto &cursor : cursors) {
            while (cursor.key() < highest) {
                if (!cursor.next())
                    return;
            }
            same = same && cursor.key() == highest;
        }
        if (!same)
            continue;
        // Places are decoded only for live documents, because the liveness test comes first.
        if (live.isLive(highest, batch) && linedUp(cursors, terms))
            found.push_back(highest);
        // Moving only the first cursor is enough: on the next round the others catch up to it.
        if (!cursors[0].next())
            return;
    }
}

}

std::vector<qint64> findText(store::Database &db, const QString &text)
{
    // Normalized the same way as the kept texts, so case and blanks compare alike.
    const std::vector<SearchTerm> terms = searchTerms(codePoints(normalized(text)));
    if (terms.empty())
        return {};
    Liveness &live = Liveness::of(db);
    // The lock is held until findText returns, across every use of live.
    std::lock_guard lock(live.mutex());
    live.refresh(db);

    Buckets buckets(db);
    std::vector<const std::map<int, QByteArray> *> ofTerm;
    for (const SearchTerm &term : terms)
        ofTerm.push_back(&buckets.of(term.term));
    std::vector<qint64> found;
    // Batches come from the first term's buckets. A batch missing from any other term's map, or
    // lacking that term, breaks the inner loop early and is skipped.
    for (const auto &[batch, bucket] : *ofTerm[0]) {
        std::vector<postings::Postings> lists;
        for (size_t i = 0; i < terms.size(); ++i) {
            const auto it = ofTerm[i]->find(batch);
            const postings::Postings list =
                it == ofTerm[i]->end() ? postings::Postings() : postings::BucketReader(it->second).find(terms[i].term);
            if (list.isEmpty())
                break;
            lists.push_back(list);
        }
        if (lists.size() == terms.size())
            findInBatch(lists, terms, batch, live, found);
    }
    // Keys arrive batch by batch rather than in overall order, and one key may come from several
    // batches; sort then unique gives the sorted distinct list.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QString indexStamp(store::Database &db)
{
    store::Query query(db);
    // gen_id with step 0 reads each generator without moving it.
    query.setSql(QStringLiteral("select gen_id(FT_SEQ, 0), gen_id(FT_TEXT_SEQ, 0), gen_id(FT_BATCH_SEQ, 0) "
                                "from RDB$DATABASE"));
    query.open();
    if (!query.next())
        return {};
    // For example "120/45/7": changes noted, texts kept, batches built.
    return QStringLiteral("%1/%2/%3").arg(store::toInt(query.value(0))).arg(store::toInt(query.value(1))).arg(store::toInt(query.value(2)));
}

}
