/*
 * Turns kept texts into batches of the term index, and builds small, outdated or mostly dead
 * batches again. Each write first takes the shared lock row through lock(); if another workstation
 * holds it, the work is left for later. build() puts a batch's postings, its FT_BATCH row, its
 * texts' new batch numbers and the removal of any batches it replaces into one commit. tidy()
 * picks which batches to replace and hands their texts back to build().
 */
#include "fulltext/batches.h"

#include "fulltext/liveness.h"
#include "fulltext/numbering.h"
#include "fulltext/postings.h"
#include "fulltext/terms.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/query.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace fulltext {

namespace {

// Batches smaller than this are built again together once there are enough of them.
constexpr qint64 SmallBatchBytes = Batches::BatchTextBytes / 4;
// At a quarter of BatchTextBytes (16 MiB), a batch counts as small; eight of them are needed
// before tidy() merges batches that are small but still mostly live.
constexpr int SmallBatchesToTidy = 8;

// Makes the comma-separated IDs for an SQL "in (...)" list, for example {3, 7} as "3,7".
QString keyList(const std::vector<int> &keys)
{
    QStringList list;
    for (const int key : keys)
        list << QString::number(key);
    return list.join(QLatin1Char(','));
}

}

Batches::Batches(store::Database &db, QString workstation, const std::atomic<bool> *stop)
    : m_db(db)
    , m_workstation(std::move(workstation))
    , m_stop(stop)
{
}

// Asked of what this process knows, brought up to date: a look-up of the rows changed
// since, where a count over the texts would walk every row a batch took for as long as
// a connection keeps its transaction (the versions they leave stay until then).
int Batches::waiting()
{
    // The shared counts are refreshed under their mutex, because the background indexer refreshes
    // them from its own thread as well.
    Liveness &live = Liveness::of(m_db);
    std::lock_guard hold(live.mutex());
    live.refresh(m_db);
    return live.waiting();
}

// Taken for one batch, until its commit; another workstation at it makes this fail at
// once (the transaction does not wait).
bool Batches::lock()
{
    // Writing the workstation's name into the single lock row locks that row until this
    // transaction ends. A conflict means another workstation holds it: false. Any other database
    // error is passed on to the caller.
    try {
        store::Query query(m_db);
        query.setSql(QStringLiteral("update FT_STATE set Poster=:Poster where ID=1"));
        query.bind(QStringLiteral("Poster"), m_workstation.left(64));
        if (query.execute() == 0) {
            // The row is missing (its insert failed at connect time): made, which holds it;
            // the files are looked at once more.
            query.setSql(QStringLiteral("insert into FT_STATE (ID, SCANNED, POSTER) values (1, 0, :Poster)"));
            query.bind(QStringLiteral("Poster"), m_workstation.left(64));
            query.execute();
        }
        return true;
    } catch (const store::DatabaseError &error) {
        // The failed statement is rolled back before the error is thrown on or false is returned,
        // so the connection is left in a usable state.
        m_db.rollbackRetaining();
        if (error.cause() != store::DatabaseError::Cause::Conflict)
            throw;
        return false;
    }
}

int Batches::addWaiting(const Progress &progress)
{
    std::vector<Text> texts;
    {
        store::Query query(m_db);
        // Lists only the texts that are kept (State 1) and not yet in a batch; with none of them,
        // the lock is not taken at all.
        query.setSql(QStringLiteral("select KindCode, Seq from FT_TEXT where Batch is null and State=1 order by KindCode"));
        query.open();
        while (query.next())
            texts.push_back({store::toInt(query.value(0)), query.value(1)});
    }
    return texts.empty() ? 0 : build(texts, progress);
}

// Writes the texts into new batches, each one commit.
int Batches::build(const std::vector<Text> &texts, const Progress &progress, const std::vector<int> &replaced)
{
    // The texts of batches built again go into one, which replaces them in its commit.
    const qint64 limit = replaced.empty() ? BatchTextBytes : std::numeric_limits<qint64>::max();
    int done = 0;
    size_t next = 0;
    store::Query body(m_db);
    body.setSql(QStringLiteral("select Body from FT_TEXT where KindCode=:KindCode and Seq is not distinct from :Seq "
                               "and State=1"));
    store::Query write(m_db);
    while (next < texts.size()) {
        // Each batch takes the lock again. If another workstation holds it, the count of texts
        // added so far is returned, and the rest wait for a later pass.
        if (!lock())
            return done;
        try {
            postings::BatchBuilder builder;
            std::vector<const Text *> taken;
            while (next < texts.size() && builder.textBytes() < limit) {
                // Stopping rolls back the batch being built. Texts that earlier batches have
                // already committed stay in the index.
                if (m_stop && *m_stop) {
                    m_db.rollbackRetaining();
                    return done;
                }
                const Text &text = texts[next++];
                body.bind(QStringLiteral("KindCode"), text.key);
                body.bind(QStringLiteral("Seq"), text.seq);
                body.open();
                // A text that was removed, or that left State 1, after it was listed is skipped
                // but still counted as done, so progress reaches the total.
                if (body.next()) {
                    // Normalized again: a text kept by an older version may keep blanks this
                    // one drops.
                    builder.add(text.key, normalized(QString::fromUtf8(body.asBlob(QStringLiteral("BODY")))));
                    taken.push_back(&text);
                }
                body.close();
                ++done;
                if (progress && !progress(done)) {
                    m_db.rollbackRetaining();
                    return done;
                }
            }
            // The counts are read before finish(), which hands the builder's buckets over as byte
            // arrays.
            const qint64 batch = m_db.nextValue(QStringLiteral("FT_BATCH_SEQ"));
            const qint64 documents = builder.documents();
            const qint64 textBytes = builder.textBytes();
            const std::vector<QByteArray> buckets = builder.finish();
            qint64 indexBytes = 0;
            write.setSql(QStringLiteral("insert into FT_POSTING (Bucket, BatchId, Body) values (:Bucket, :BatchId, :Body)"));
            // Each bucket's position is stored as its Bucket number. Empty buckets get no row.
            for (size_t b = 0; b < buckets.size(); ++b) {
                if (buckets[b].isEmpty())
                    continue;
                write.bind(QStringLiteral("Bucket"), qint64(b));
                write.bind(QStringLiteral("BatchId"), batch);
                write.bindBlob(QStringLiteral("Body"), buckets[b]);
                write.execute();
                indexBytes += buckets[b].size();
            }
            write.setSql(QStringLiteral("insert into FT_BATCH (BatchId, Format, Docs, TextBytes, IndexBytes) "
                                        "values (:BatchId, :Format, :Docs, :TextBytes, :IndexBytes)"));
            write.bind(QStringLiteral("BatchId"), batch);
            write.bind(QStringLiteral("Format"), qint64(postings::FormatVersion));
            write.bind(QStringLiteral("Docs"), documents);
            write.bind(QStringLiteral("TextBytes"), textBytes);
            write.bind(QStringLiteral("IndexBytes"), indexBytes);
            write.execute();
            holdNumbering(m_db);
            // The old Seq must still match, so a text that another workstation rewrote after it
            // was listed stays out of this batch. "is not distinct from" also matches a text that
            // has no number yet. Each text that is taken gets a fresh change number.
            write.setSql(QStringLiteral("update FT_TEXT set Batch=:BatchId, Seq=gen_id(FT_TEXT_SEQ, 1) "
                                        "where KindCode=:KindCode and Seq is not distinct from :Seq"));
            for (const Text *text : taken) {
                write.bind(QStringLiteral("BatchId"), batch);
                write.bind(QStringLiteral("KindCode"), text->key);
                write.bind(QStringLiteral("Seq"), text->seq);
                write.execute();
            }
            // The batches being replaced are removed in the same commit as the batch that takes
            // their texts, so no text is ever in both or in neither.
            if (!replaced.empty()) {
                write.setSql(QStringLiteral("delete from FT_POSTING where BatchId in (%1)").arg(keyList(replaced)));
                write.execute();
                write.setSql(QStringLiteral("delete from FT_BATCH where BatchId in (%1)").arg(keyList(replaced)));
                write.execute();
            }
            m_db.commitRetaining();
        } catch (...) {
            // Any failure undoes the whole batch, including its sequence-numbered rows, before the
            // error is thrown on.
            m_db.rollbackRetaining();
            throw;
        }
    }
    return done;
}

bool Batches::tidy()
{
    struct Batch
    {
        int id;
        int format;
        qint64 docs;
        qint64 textBytes;
        qint64 live;
    };
    std::vector<Batch> all;
    {
        store::Query query(m_db);
        // "live" counts the texts that still point at the batch. docs is the count the batch was
        // built with, so docs minus live are the texts that have since left it.
        query.setSql(QStringLiteral("select B.BatchId, B.Format, B.Docs, B.TextBytes, "
                                    "(select count(*) from FT_TEXT T where T.Batch=B.BatchId) "
                                    "from FT_BATCH B order by B.TextBytes"));
        query.open();
        while (query.next())
            all.push_back({int(store::toInt(query.value(0))), int(store::toInt(query.value(1))), store::toInt(query.value(2)),
                           store::toInt(query.value(3)), store::toInt(query.value(4))});
    }
    // Batches of an older format cannot be read: their texts wait for a batch again.
    // Those of a newer one belong to a newer program sharing the database, which would
    // build them again in turn: they are left alone, never built down.
    std::vector<int> old;
    // Outdated batches are handled alone on this pass; merging small ones waits for a later pass.
    for (const Batch &batch : all) {
        if (batch.format < postings::FormatVersion)
            old.push_back(batch.id);
    }
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const Batch &batch) { return batch.format != postings::FormatVersion; }),
              all.end());
    if (!old.empty()) {
        if (!lock())
            return false;
        try {
            holdNumbering(m_db);
            store::Query query(m_db);
            // Setting Batch to null, with a new change number, puts the texts back among the
            // waiting ones. Their postings and batch rows go in the same commit.
            query.setSql(QStringLiteral("update FT_TEXT set Batch=null, Seq=gen_id(FT_TEXT_SEQ, 1) where Batch in (%1)")
                             .arg(keyList(old)));
            query.execute();
            query.setSql(QStringLiteral("delete from FT_POSTING where BatchId in (%1)").arg(keyList(old)));
            query.execute();
            query.setSql(QStringLiteral("delete from FT_BATCH where BatchId in (%1)").arg(keyList(old)));
            query.execute();
            m_db.commitRetaining();
        } catch (...) {
            m_db.rollbackRetaining();
            throw;
        }
        // Called after the commit, so the freed texts go into new batches of the current format
        // straight away.
        addWaiting();
        return true;
    }
    std::vector<int> chosen;
    qint64 bytes = 0;
    int small = 0;
    bool mostlyGone = false;
    // Batches come in order of size, smallest first. A batch is "gone" when fewer than half its
    // documents are live, for example 4 of 10, since 8 < 10. Large batches that are still live are
    // skipped. The others are taken while their total stays within 64 MiB, or when nothing has
    // been taken yet.
    for (const Batch &batch : all) {
        const bool gone = batch.live * 2 < batch.docs;
        if (!gone && batch.textBytes >= SmallBatchBytes)
            continue;
        small += batch.textBytes < SmallBatchBytes ? 1 : 0;
        if (bytes + batch.textBytes <= BatchTextBytes || chosen.empty()) {
            chosen.push_back(batch.id);
            bytes += batch.textBytes;
            mostlyGone = mostlyGone || gone;
        }
    }
    // Merging goes ahead when any chosen batch is gone, or when there are at least eight small
    // batches and two or more were chosen. For example, ten live 5 MiB batches are all chosen (50
    // MiB) and built into one.
    if (chosen.empty() || (!mostlyGone && (small < SmallBatchesToTidy || chosen.size() < 2)))
        return false;
    std::vector<Text> texts;
    {
        store::Query query(m_db);
        query.setSql(QStringLiteral("select KindCode, Seq from FT_TEXT where Batch in (%1) and State=1 order by KindCode")
                         .arg(keyList(chosen)));
        query.open();
        while (query.next())
            texts.push_back({store::toInt(query.value(0)), query.value(1)});
    }
    // build() is given the chosen IDs, so its single commit both writes the new batch and deletes
    // these.
    if (!texts.empty()) {
        build(texts, {}, chosen);
        return true;
    }
    // No live texts are left in the chosen batches, so they are deleted under the lock without
    // building anything.
    if (!lock())
        return false;
    try {
        store::Query query(m_db);
        query.setSql(QStringLiteral("delete from FT_POSTING where BatchId in (%1)").arg(keyList(chosen)));
        query.execute();
        query.setSql(QStringLiteral("delete from FT_BATCH where BatchId in (%1)").arg(keyList(chosen)));
        query.execute();
        m_db.commitRetaining();
    } catch (...) {
        m_db.rollbackRetaining();
        throw;
    }
    return true;
}

}
