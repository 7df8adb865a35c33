#include "fulltext/indexing.h"

#include "fulltext/extraction.h"
#include "fulltext/textindex.h"
#include "store/database.h"
#include "store/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace fulltext {

namespace {

// How long a child may read one file: longer than a conversion may take in it.
constexpr int ExtractLimitMs = 90000;

struct Pending
{
    qint64 key;
    qint64 blobId;
    QString ext;
};

}

Indexing::Indexing(store::Database &db, QString extractProgram, const std::atomic<bool> *stop)
    : m_db(db)
    , m_extractProgram(std::move(extractProgram))
    , m_stop(stop)
{
}

QString Indexing::defaultExtractProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/huijian-extract");
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(HUIJIAN_EXTRACT_FALLBACK);
}

int Indexing::run(const Progress &progress)
{
    // What is stored, with the blob each text was read from.
    store::Query scan(m_db);
    scan.setSql(QStringLiteral("select B.KindCode, B.FileContent, D.Ext, T.BlobId from BlobFile B "
                               "join Document D on D.KindCode=B.KindCode "
                               "left join FT_TEXT T on T.KindCode=B.KindCode"));
    scan.open();
    std::vector<Pending> pending;
    while (scan.next()) {
        const qint64 blobId = scan.blobId(QStringLiteral("FILECONTENT"));
        const store::Value kept = scan.value(3);
        if (blobId != 0 && (store::isNull(kept) || store::toInt(kept) != blobId))
            pending.push_back({store::toInt(scan.value(0)), blobId, store::trimmed(store::toText(scan.value(2))).toLower()});
    }
    scan.close();
    store::Query stale(m_db);
    stale.setSql(QStringLiteral("delete from FT_TERM where KindCode in (select T.KindCode from FT_TEXT T where not exists "
                                "(select 1 from BlobFile B where B.KindCode=T.KindCode and B.FileContent is not null))"));
    stale.execute();
    stale.setSql(QStringLiteral("delete from FT_TEXT T where not exists "
                                "(select 1 from BlobFile B where B.KindCode=T.KindCode and B.FileContent is not null)"));
    stale.execute();
    m_db.commitRetaining();

    const int total = int(pending.size());
    int done = 0;
    for (const Pending &file : pending) {
        if (aborted() || (progress && !progress(done, total)))
            return done;
        try {
            const std::optional<QString> text = textOf(file.key, file.ext);
            if (aborted())
                return done;
            keepText(m_db, file.key, file.blobId, text);
            m_db.commitRetaining();
        } catch (const std::exception &) {
            // The row is busy or gone: the next pass sees it again.
            m_db.rollbackRetaining();
        }
        ++done;
    }
    if (progress)
        progress(total, total);
    return done;
}

// The text of an item's stored file as it is now; nothing when it has none. A file of
// the current blob is read; one replaced meanwhile is read again at the next pass.
std::optional<QString> Indexing::textOf(qint64 key, const QString &ext)
{
    store::Query query(m_db);
    query.setSql(QStringLiteral("select FileContent from BlobFile where KindCode=:KindCode"));
    query.bind(QStringLiteral("KindCode"), key);
    query.open();
    if (!query.next())
        return std::nullopt;
    const qint64 size = query.blobSize(QStringLiteral("FILECONTENT"));
    if (size <= 0 || size > MaxFileBytes)
        return std::nullopt;
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder");
    // Named with its extension: a converter takes the format from it.
    QString suffix = ext;
    suffix.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const QString path = folder.filePath(suffix.isEmpty() ? QStringLiteral("file") : QStringLiteral("file.") + suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("no temporary file");
        query.readBlob(QStringLiteral("FILECONTENT"), file);
    }
    query.close();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const Extractor *extractor = extractorFor(ext, file.read(64 * 1024));
    file.close();
    if (!extractor)
        return std::nullopt;
    if (!extractor->risky)
        return extractor->extract(path);

    QProcess child;
    child.setProgram(m_extractProgram);
    child.setArguments({QString::fromLatin1(extractor->name), path});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start();
    if (!child.waitForStarted())
        return std::nullopt;
    QByteArray out;
    QElapsedTimer spent;
    spent.start();
    while (child.state() != QProcess::NotRunning) {
        if (aborted() || spent.elapsed() > ExtractLimitMs) {
            child.kill();
            child.waitForFinished();
            return std::nullopt;
        }
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
        if (out.size() > MaxTextBytes * 2) {
            child.kill();
            child.waitForFinished();
            return std::nullopt;
        }
    }
    out += child.readAllStandardOutput();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(out);
}

}
