#include "fulltext/indexing.h"

#include "formats/extraction.h"
#include "formats/officeconversion.h"
#include "formats/scratchfolders.h"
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
#include <QTemporaryDir>

#include <map>
#include <memory>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace fulltext {

namespace {

// How long a child may read one file: longer than a conversion may take in it.
constexpr int ExtractLimitMs = 150000; // a wait for the converter and a conversion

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

struct Pending
{
    qint64 key;
    qint64 blobId;
    QString ext;
    bool stale; // a text of the file it replaced is kept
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

QString Indexing::defaultExtractProgram()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/huijian-extract");
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(HUIJIAN_EXTRACT_FALLBACK);
}

int Indexing::run(const Progress &progress)
{
    // What is stored, with the version of the file each text was read from.
    store::Query scan(m_db);
    scan.setSql(QStringLiteral("select B.KindCode, B.FileContent, D.Ext, T.BlobId, octet_length(B.FileContent) "
                               "from BlobFile B "
                               "join Document D on D.KindCode=B.KindCode "
                               "left join FT_TEXT T on T.KindCode=B.KindCode"));
    scan.open();
    std::vector<Pending> pending;
    while (scan.next()) {
        const qint64 blobId =
            store::fileVersion(scan.blobId(QStringLiteral("FILECONTENT")), store::toInt(scan.value(4)));
        const store::Value kept = scan.value(3);
        const qint64 key = store::toInt(scan.value(0));
        if (m_skipped && m_skipped->count({key, blobId}))
            continue;
        if (blobId != 0 && (store::isNull(kept) || store::toInt(kept) != blobId))
            pending.push_back({store::toInt(scan.value(0)), blobId, store::trimmed(store::toText(scan.value(2))).toLower(),
                               !store::isNull(kept)});
    }
    scan.close();
    forgetRemovedFiles();

    const int total = int(pending.size());
    int done = 0;
    for (const Pending &file : pending) {
        if (aborted() || (progress && !progress(done, total)))
            return done;
        try {
            // The text of the file it replaced goes first, on its own: until the new one
            // is read (by this workstation, or another that can), the file is searched
            // by its stored bytes.
            if (file.stale) {
                forgetText(m_db, file.key);
                m_db.commitRetaining();
            }
            const std::optional<QString> text = textOf(file.key, file.ext);
            if (aborted())
                return done;
            keepText(m_db, file.key, file.blobId, text);
            m_db.commitRetaining();
        } catch (const Stopping &) {
            m_db.rollbackRetaining();
            return done;
        } catch (const formats::ReaderBusy &) {
            // The converter is showing a document to the user: the next pass reads it.
            m_db.rollbackRetaining();
        } catch (const NotHere &why) {
            // This workstation cannot read it (no converter, no reader program): left for
            // one that can, and not tried again in this run. The user hears why.
            m_db.rollbackRetaining();
            if (m_skipped)
                m_skipped->insert({file.key, file.blobId});
            if (cannotRead)
                cannotRead(QString::fromStdString(why.what()));
        } catch (const store::DatabaseError &error) {
            m_db.rollbackRetaining();
            if (error.cause() == store::DatabaseError::Cause::ConnectionLost)
                throw;
            // The row is busy or gone: the next pass sees it again.
        } catch (const std::exception &error) {
            // No room for a temporary copy, say: the next pass tries again.
            m_db.rollbackRetaining();
            if (cannotRead)
                cannotRead(QStringLiteral("全文索引暂时无法读取文件：%1").arg(QString::fromUtf8(error.what())));
        }
        ++done;
    }
    if (progress)
        progress(total, total);
    return done;
}

// Texts of files no longer stored go, each by its item's key (an indexed look-up); a
// row another workstation removes at the same time is left to it.
void Indexing::forgetRemovedFiles()
{
    store::Query stale(m_db);
    stale.setSql(QStringLiteral("select T.KindCode from FT_TEXT T where not exists "
                                "(select 1 from BlobFile B where B.KindCode=T.KindCode and B.FileContent is not null)"));
    stale.open();
    std::vector<qint64> keys;
    while (stale.next())
        keys.push_back(store::toInt(stale.value(0)));
    stale.close();
    for (const qint64 key : keys) {
        try {
            forgetText(m_db, key);
            m_db.commitRetaining();
        } catch (const store::DatabaseError &error) {
            m_db.rollbackRetaining();
            if (error.cause() == store::DatabaseError::Cause::ConnectionLost)
                throw;
        }
    }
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
    child.setStandardErrorFile(QProcess::nullDevice());
    // In a group of its own (with the converter it may start), ended with this program.
    child.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    child.start();
    if (!child.waitForStarted())
        throw NotHere(QStringLiteral("读取文档文字的程序 %1 无法启动，PDF 和 Office 文档的文字无法读取，按内容查询找不到其中的文字。")
                          .arg(QDir::toNativeSeparators(m_extractProgram)));
    QByteArray out;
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
        if (out.size() > formats::MaxTextBytes * 2) {
            formats::killOfficeProcess(child);
            return std::nullopt;
        }
    }
    out += child.readAllStandardOutput();
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == formats::ReaderBusyExitCode)
        throw formats::ReaderBusy();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(out);
}

}
