#include "fulltext/textindex.h"

#include "fulltext/terms.h"
#include "store/fileversion.h"
#include "store/indextables.h"
#include "store/query.h"

#include <algorithm>

namespace fulltext {

void keepText(store::Database &db, qint64 key, qint64 fileVersion, const std::optional<QString> &text)
{
    store::Query query(db);
    query.setSql(QStringLiteral("delete from FT_TERM where KindCode=:KindCode"));
    query.bind(QStringLiteral("KindCode"), key);
    query.execute();
    query.setSql(QStringLiteral("update or insert into FT_TEXT (KindCode, BlobId, State, Body) "
                                "values (:KindCode, :BlobId, :State, :Body) matching (KindCode)"));
    query.bind(QStringLiteral("KindCode"), key);
    query.bind(QStringLiteral("BlobId"), fileVersion);
    const QString body = text ? normalized(*text) : QString();
    query.bind(QStringLiteral("State"), qint64(text ? store::TextState::Text : store::TextState::NoText));
    if (text)
        query.bindBlob(QStringLiteral("Body"), body.toUtf8());
    else
        query.bindNull(QStringLiteral("Body"));
    query.execute();
    if (!text)
        return;
    store::Query insert(db);
    insert.setSql(QStringLiteral("insert into FT_TERM (Term, KindCode) values (:Term, :KindCode)"));
    for (const qint64 term : documentTerms(body)) {
        insert.bind(QStringLiteral("Term"), term);
        insert.bind(QStringLiteral("KindCode"), key);
        insert.execute();
    }
}

void forgetText(store::Database &db, qint64 key)
{
    store::Query query(db);
    for (const char *table : {"FT_TERM", "FT_TEXT"}) {
        query.setSql(QStringLiteral("delete from %1 where KindCode=:KindCode").arg(QLatin1String(table)));
        query.bind(QStringLiteral("KindCode"), key);
        query.execute();
    }
}

namespace {

std::vector<qint64> keysOf(store::Query &query)
{
    std::vector<qint64> keys;
    query.open();
    while (query.next())
        keys.push_back(store::toInt(query.value(0)));
    query.close();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The keys a query gives whose kept text was read from the file stored now: a text kept
// from a file since replaced (the index has not read the new one yet) is no longer the
// item's text. Columns: the key, the version of the file the text was read from, the
// stored file and its size.
std::vector<qint64> currentKeysOf(store::Query &query)
{
    std::vector<qint64> keys;
    query.open();
    while (query.next()) {
        const qint64 stored = store::fileVersion(query.blobId(QStringLiteral("FILECONTENT")), store::toInt(query.value(3)));
        if (store::toInt(query.value(1)) == stored)
            keys.push_back(store::toInt(query.value(0)));
    }
    query.close();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

}

std::vector<qint64> findText(store::Database &db, const QString &text)
{
    const QString wanted = normalized(text);
    if (wanted.isEmpty())
        return {};
    const std::vector<qint64> terms = searchTerms(wanted);
    std::vector<qint64> candidates;
    store::Query query(db);
    if (terms.empty()) {
        query.setSql(QStringLiteral("select X.KindCode, X.BlobId, B.FileContent, octet_length(B.FileContent) from FT_TEXT X "
                                    "join BlobFile B on B.KindCode=X.KindCode where X.State=1"));
        candidates = currentKeysOf(query);
    } else {
        for (size_t i = 0; i < terms.size(); ++i) {
            // The first term's documents are checked for a current text; the others only
            // narrow them.
            query.setSql(i == 0 ? QStringLiteral("select T.KindCode, X.BlobId, B.FileContent, octet_length(B.FileContent) "
                                                 "from FT_TERM T "
                                                 "join FT_TEXT X on X.KindCode=T.KindCode "
                                                 "join BlobFile B on B.KindCode=T.KindCode where T.Term=:Term")
                                : QStringLiteral("select KindCode from FT_TERM where Term=:Term"));
            query.bind(QStringLiteral("Term"), terms[i]);
            std::vector<qint64> holding = i == 0 ? currentKeysOf(query) : keysOf(query);
            if (i == 0) {
                candidates = std::move(holding);
            } else {
                std::vector<qint64> both;
                std::set_intersection(candidates.begin(), candidates.end(), holding.begin(), holding.end(),
                                      std::back_inserter(both));
                candidates = std::move(both);
            }
            if (candidates.empty())
                return {};
        }
    }
    // One term that is the whole text (a word of one or two Han characters, a short
    // word) needs no second look: its number names exactly that text.
    if (isOneTerm(wanted))
        return candidates;
    std::vector<qint64> found;
    query.setSql(QStringLiteral("select Body from FT_TEXT where KindCode=:KindCode and State=1"));
    for (const qint64 key : candidates) {
        query.bind(QStringLiteral("KindCode"), key);
        query.open();
        // Normalized again: a text kept by an older version may keep blanks this one drops.
        if (query.next() && normalized(QString::fromUtf8(query.asBlob(QStringLiteral("BODY")))).contains(wanted))
            found.push_back(key);
        query.close();
    }
    return found;
}

}
