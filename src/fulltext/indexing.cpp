#include "fulltext/indexing.h"

#include "formats/extraction.h"
#include "formats/officeconversion.h"
#include "formats/scratchfolders.h"
#include "fulltext/batches.h"
#include "fulltext/numbering.h"
#include "fulltext/textindex.h"
#include "store/database.h"
#include "store/databaseerror.h"
#include "store/fileversion.h"
#include "store/query.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

#include <csignal>

#include <atomic>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fulltext {

namespace {

// How long a child may read one file: longer than a conversion may take in it.
constexpr int ExtractLimitMs = 150000; // a wait for the converter and a conversion
std::atomic<qint64> readerMemoryLimit{2LL * 1024 * 1024 * 1024};

// A file this workstation cannot read now; another may, or this one later. Its text says
// why, to the user.
struct NotHere : std::runtime_error
{
    explicit NotHere(const QString &why)
        : std::runtime_error(why.toStdString())
    {
    }
};

// The program is ending: the file at hand is left as it is.
struct Stopping
{
};

// Kept texts go into a batch of the term index when this much waits, or this long.
// A kept text is found through a batch only, so they are posted soon; a text kept just
// before a long conversion waits for it, at most ExtractLimitMs.
constexpr qint64 PostEveryBytes = 16 * 1024 * 1024;
constexpr qint64 PostEveryMs = 5000;

// Runs writes and commits them; refused (another workstation holds a row it needs, or
// is at the same work), they are rolled back and left to a later pass: false. Only a
// lost connection ends the pass.
bool committedOrLeft(store::Database &db, const std::function<void()> &writes)
{
    try {
        writes();
        db.commitRetaining();
        return true;
    } catch (const store::DatabaseError &error) {
        db.rollbackRetaining();
        if (error.cause() == store::DatabaseError::Cause::ConnectionLost)
            throw;
        return false;
    }
}

struct Pending
{
    qint64 key;
    qint64 upTo; // the last change of its file seen
    QString ext;
};

}

Indexing::Indexing(store::Database &db, QString extractProgram, const std::atomic<bool> *stop,
                   std::set<std::pair<qint64, qint64>> *skipped)
    : m_db(db)
    , m_extractProgram(std::move(extractProgram))
    , m_stop(stop)
    , m_skipped(skipped)
{
}

void Indexing::setReaderMemoryLimit(qint64 bytes)
{
    readerMemoryLimit = bytes;
}

QString Indexing::defaultExtractProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/huijian-extract");
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(HUIJIAN_EXTRACT_FALLBACK);
}

QString Indexing::workstation()
{
    static const QString name = QStringLiteral("%1:%2").arg(QSysInfo::machineHostName().left(40)).arg(::getpid());
    return name;
}

int Indexing::run(const Progress &progress)
{
    lookAtEveryFileIfNeeded();
    readAgainWhatOlderReadersMissed();

    store::Query query(m_db);
    // Files changed since their text was read; one another workstation is reading (a
    // claim of the last ten minutes on any of its changes) is left to it.
    query.setSql(QStringLiteral("select C.KindCode, max(C.Seq), max(D.Ext) from FT_CHANGE C "
                                "left join Document D on D.KindCode=C.KindCode group by C.KindCode "
                                "having max(iif(C.Owner<>:Me and C.Claimed >= dateadd(-10 minute to current_timestamp), "
                                "1, 0)) = 0"));
    query.bind(QStringLiteral("Me"), m_workstation);
    query.open();
    std::vector<Pending> pending;
    while (query.next()) {
        const Pending file{store::toInt(query.value(0)), store::toInt(query.value(1)),
                           store::trimmed(store::toText(query.value(2))).toLower()};
        if (!m_skipped || !m_skipped->count({file.key, file.upTo}))
            pending.push_back(file);
    }
    query.close();
    Batches batches(m_db, m_workstation, m_stop);
    const int waiting = batches.waiting();
    if (pending.empty() && waiting == 0)
        return 0;

    const int total = int(pending.size()) + waiting;
    int done = 0;
    int posted = 0;
    qint64 unposted = 0;
    QElapsedTimer sincePost;
    sincePost.start();
    // A batch that cannot be written now (another workstation holds the lock rows for
    // long) is written by a later pass; only a lost connection ends this one.
    const auto post = [&] {
        int added = 0;
        committedOrLeft(m_db, [&] {
            added = batches.addWaiting([&](int) {
                ++posted;
                return !aborted() && (!progress || progress(std::min(done + posted, total - 1), total));
            });
        });
        unposted = 0;
        sincePost.restart();
        return added;
    };
    int read = 0;
    for (const Pending &file : pending) {
        if (aborted() || (progress && !progress(done + posted, total)))
            return read;
        try {
            if (!claim(file.key, file.upTo)) {
                ++done;
                continue;
            }
            qint64 version = 0;
            int confidence = -1;
            const std::optional<QString> text = textOf(file.key, file.ext, version, confidence);
            if (aborted()) {
                release(file.key);
                return read;
            }
            const bool kept = version == 0 ? dropText(m_db, file.key, file.upTo)
                                           : keepText(m_db, file.key, version, text, file.upTo, confidence);
            m_db.commitRetaining();
            if (kept) {
                ++read;
                unposted += text ? text->size() * 2 : 0;
            }
        } catch (const Stopping &) {
            m_db.rollbackRetaining();
            release(file.key);
            return read;
        } catch (const formats::ReaderBusy &) {
            // The converter is showing a document to the user: the next pass reads it.
            m_db.rollbackRetaining();
            release(file.key);
        } catch (const NotHere &why) {
            // This workstation cannot read it (no converter, no reader program): left for
            // one that can, and not tried again in this run. The user hears why.
            m_db.rollbackRetaining();
            release(file.key);
            if (m_skipped)
                m_skipped->insert({file.key, file.upTo});
            if (cannotRead)
                cannotRead(QString::fromStdString(why.what()));
        } catch (const store::DatabaseError &error) {
            m_db.rollbackRetaining();
            if (error.cause() == store::DatabaseError::Cause::ConnectionLost)
                throw;
            // The row is busy or gone: the next pass sees it again.
            release(file.key);
        } catch (const std::exception &error) {
            // No room for a temporary copy, say: the next pass tries again.
            m_db.rollbackRetaining();
            release(file.key);
            if (cannotRead)
                cannotRead(QStringLiteral("全文索引暂时无法读取文件：%1").arg(QString::fromUtf8(error.what())));
        }
        ++done;
        if (unposted >= PostEveryBytes || (unposted > 0 && sincePost.elapsed() >= PostEveryMs))
            post();
    }
    // Texts added or gone: the batches may be tidied.
    if (!aborted() && (post() > 0 || read > 0) && !aborted())
        committedOrLeft(m_db, [&] { batches.tidy(); });
    if (progress)
        progress(total, total);
    return read;
}

// A claim on the item's changes up to upTo, committed, so that other workstations leave
// the file to this one; false when another holds them or takes them at this moment.
bool Indexing::claim(qint64 key, qint64 upTo)
{
    qint64 claimed = 0;
    return committedOrLeft(m_db, [&] {
        store::Query query(m_db);
        query.setSql(QStringLiteral("update FT_CHANGE set Owner=:Me, Claimed=current_timestamp "
                                    "where KindCode=:KindCode and Seq<=:Seq and (Owner is null or Owner=:Me "
                                    "or Claimed < dateadd(-10 minute to current_timestamp))"));
        query.bind(QStringLiteral("Me"), m_workstation);
        query.bind(QStringLiteral("KindCode"), key);
        query.bind(QStringLiteral("Seq"), upTo);
        claimed = query.execute();
    }) && claimed > 0;
}

// Gives up this workstation's claim on an item's changes, so that another need not wait
// for it to expire; failing, the claim expires.
void Indexing::release(qint64 key)
{
    committedOrLeft(m_db, [&] {
        store::Query query(m_db);
        query.setSql(QStringLiteral("update FT_CHANGE set Owner=null, Claimed=null where KindCode=:KindCode and Owner=:Me"));
        query.bind(QStringLiteral("KindCode"), key);
        query.bind(QStringLiteral("Me"), m_workstation);
        query.execute();
    });
}

// Files an older set of readers found no text in (pictures and scans before they were
// recognised) are read again, once per database: the workstation that records the new
// set asks for them in the same commit.
void Indexing::readAgainWhatOlderReadersMissed()
{
    store::Query query(m_db);
    query.setSql(QStringLiteral("select coalesce(Readers, 0) from FT_STATE where ID=1"));
    query.open();
    const int readers = query.next() ? int(store::toInt(query.value(0))) : formats::ReadersVersion;
    query.close();
    if (readers >= formats::ReadersVersion)
        return;
    // Another workstation at the same at once: its rows serve.
    committedOrLeft(m_db, [&] {
        query.setSql(QStringLiteral("update FT_STATE set Readers=:Readers where ID=1 and coalesce(Readers, 0) < :Readers"));
        query.bind(QStringLiteral("Readers"), qint64(formats::ReadersVersion));
        if (query.execute() == 0)
            return;
        query.setSql(QStringLiteral("insert into FT_CHANGE (Seq, KindCode) select gen_id(FT_SEQ, 1), KindCode "
                                    "from FT_TEXT where State=2 and BlobId<>0"));
        query.execute();
    });
}

// Files stored before the change trigger existed (an older database, one restored from
// an older backup) are looked at once, each whose text is missing or of another
// version asked for again; without the trigger (it could not be made while others used
// the table) at every pass.
void Indexing::lookAtEveryFileIfNeeded()
{
    store::Query query(m_db);
    query.setSql(QStringLiteral("select S.Scanned, (select count(*) from RDB$TRIGGERS "
                                "where RDB$TRIGGER_NAME='FT_BLOBFILE_CHANGED') from FT_STATE S where S.ID=1"));
    query.open();
    const bool scanned = query.next() && store::toInt(query.value(0)) == 1;
    const bool trigger = store::toInt(query.value(1)) > 0;
    query.close();
    if (scanned && trigger)
        return;
    query.setSql(QStringLiteral("select B.KindCode, B.FileContent, octet_length(B.FileContent), T.BlobId, "
                                "(select count(*) from FT_CHANGE C where C.KindCode=B.KindCode) "
                                "from BlobFile B left join FT_TEXT T on T.KindCode=B.KindCode"));
    query.open();
    std::vector<qint64> again;
    while (query.next()) {
        const qint64 version =
            store::fileVersion(query.blobId(QStringLiteral("FILECONTENT")), store::toInt(query.value(2)));
        const store::Value kept = query.value(3);
        const bool asked = store::toInt(query.value(4)) > 0;
        const bool current = store::isNull(kept) ? version == 0 : store::toInt(kept) == version;
        if (!asked && !current)
            again.push_back(store::toInt(query.value(0)));
    }
    query.close();
    query.setSql(QStringLiteral("select T.KindCode from FT_TEXT T where T.BlobId<>0 and not exists "
                                "(select 1 from BlobFile B where B.KindCode=T.KindCode) and not exists "
                                "(select 1 from FT_CHANGE C where C.KindCode=T.KindCode)"));
    query.open();
    while (query.next())
        again.push_back(store::toInt(query.value(0)));
    query.close();
    // Another workstation at the same at once: its rows serve.
    committedOrLeft(m_db, [&] {
        for (const qint64 key : again)
            readAgain(m_db, key);
        // Texts kept by an older version have no change number: given one, every
        // workstation learns of them (fulltext/liveness) and they wait for a batch.
        holdNumbering(m_db);
        query.setSql(QStringLiteral("update FT_TEXT set Seq=gen_id(FT_TEXT_SEQ, 1) where Seq is null"));
        query.execute();
        if (trigger) {
            query.setSql(QStringLiteral("update FT_STATE set Scanned=1 where ID=1"));
            query.execute();
        }
    });
}

// The text of an item's stored file as it is now; nothing when it has none. A file of
// the current blob is read; one replaced meanwhile is read again at the next pass.
std::optional<QString> Indexing::textOf(qint64 key, const QString &ext, qint64 &version, int &confidence)
{
    store::Query query(m_db);
    query.setSql(QStringLiteral("select FileContent from BlobFile where KindCode=:KindCode"));
    query.bind(QStringLiteral("KindCode"), key);
    query.open();
    if (!query.next())
        return std::nullopt;
    const qint64 size = query.blobSize(QStringLiteral("FILECONTENT"));
    version = store::fileVersion(query.blobId(QStringLiteral("FILECONTENT")), size);
    if (size <= 0 || size > formats::MaxFileBytes)
        return std::nullopt;
    // Which reader takes it is told by its extension and first bytes; a file no reader
    // takes is not copied at all.
    QByteArray head;
    {
        const std::unique_ptr<QIODevice> device = query.openBlob(QStringLiteral("FILECONTENT"));
        if (device)
            head = device->read(64 * 1024);
    }
    const formats::Extractor *extractor = formats::extractorFor(ext, head);
    if (!extractor) {
        if (formats::isOfficeDocument(ext) && formats::officeProgram().isEmpty())
            throw NotHere(QStringLiteral("本机没有安装 LibreOffice，Office 文档的文字无法读取，按内容查询找不到其中的文字。"));
        return std::nullopt;
    }
    // Named as the program's other scratch folders: the next start removes it should
    // this program be killed meanwhile.
    QTemporaryDir folder(formats::scratchFolderTemplate(QStringLiteral("index")));
    if (!folder.isValid())
        throw std::runtime_error(QStringLiteral("无法在 %1 建立临时文件夹").arg(QDir::tempPath()).toStdString());
    // Named with its extension: a converter takes the format from it.
    QString suffix = ext;
    suffix.remove(QRegularExpression(QStringLiteral("[^a-z0-9]")));
    const QString path = folder.filePath(suffix.isEmpty() ? QStringLiteral("file") : QStringLiteral("file.") + suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("无法在 %1 建立临时文件").arg(QDir::tempPath()).toStdString());
        // A reader in this process reads no further than its bound; a stop ends the copy.
        const qint64 limit = extractor->risky ? size : formats::MaxReadBytes;
        qint64 copied = 0;
        struct Enough
        {
        };
        try {
            query.readBlob(QStringLiteral("FILECONTENT"), [&](const char *data, unsigned length) {
                if (aborted())
                    throw Stopping();
                const qint64 take = std::min<qint64>(length, limit - copied);
                if (file.write(data, take) != take)
                    throw std::runtime_error(
                        QStringLiteral("无法写入 %1 里的临时文件（磁盘满了？）").arg(QDir::tempPath()).toStdString());
                copied += take;
                if (copied >= limit)
                    throw Enough();
            });
        } catch (const Enough &) {
        }
    }
    query.close();
    if (!extractor->risky)
        return extractor->extract(path);

    QProcess child;
    child.setProgram(m_extractProgram);
    child.setArguments({QString::fromLatin1(extractor->name), path});
    child.setStandardInputFile(QProcess::nullDevice());
    // Text recognition on one thread: its own threads only slow it down beside others.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // In a group of its own (with the converter it may start), ended with this program,
    // behind the user's work, and with no more memory than the limit.
    const rlim_t memory = rlim_t(readerMemoryLimit.load());
    child.setChildProcessModifier([memory] {
        const rlimit limit{memory, memory};
        ::setrlimit(RLIMIT_DATA, &limit);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::nice(10) == -1) {
            // Left at the program's priority.
        }
    });
    child.start();
    if (!child.waitForStarted())
        throw NotHere(QStringLiteral("读取文档文字的程序 %1 无法启动，PDF 和 Office 文档的文字无法读取，按内容查询找不到其中的文字。")
                          .arg(QDir::toNativeSeparators(m_extractProgram)));
    QByteArray out;
    QByteArray pages;
    qint64 confidenceSum = 0;
    int recognisedPages = 0;
    QElapsedTimer spent;
    spent.start();
    while (child.state() != QProcess::NotRunning) {
        if (aborted()) {
            formats::killOfficeProcess(child);
            throw Stopping();
        }
        // A file that holds its reader past the limit has no text to give.
        if (spent.elapsed() > ExtractLimitMs) {
            formats::killOfficeProcess(child);
            return std::nullopt;
        }
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
        // Each page recognised is a sign of life: a scan of many pages takes as long as
        // its pages do, each within its own limit.
        pages += child.readAllStandardError();
        for (qsizetype end = pages.indexOf('\n'); end >= 0; end = pages.indexOf('\n')) {
            const QList<QByteArray> words = pages.left(end).split(' ');
            pages.remove(0, end + 1);
            if (words.size() == 3 && words[0] == "page") {
                spent.restart();
                if (recognising)
                    recognising(words[1].toInt(), words[2].toInt());
            } else if (words.size() == 2 && words[0] == "recognised") {
                confidenceSum += words[1].toInt();
                ++recognisedPages;
            }
        }
        if (out.size() > formats::MaxTextBytes * 2) {
            formats::killOfficeProcess(child);
            return std::nullopt;
        }
    }
    out += child.readAllStandardOutput();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == formats::ReaderBusyExitCode)
        throw formats::ReaderBusy();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == formats::ReaderMissingExitCode)
        throw NotHere(QStringLiteral("本机没有安装文字识别（Tesseract 及其简体中文数据），扫描件和图片里的文字无法读取，按内容查询找不到其中的文字。"));
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    if (recognisedPages > 0)
        confidence = int(confidenceSum / recognisedPages);
    return QString::fromUtf8(out);
}

}
