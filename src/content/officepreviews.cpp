/*
 * Converts stored Office files to PDF in a background process, one at a time, and keeps the
 * results in a cache folder. request() either starts a conversion or parks it as the single
 * waiting one. start() launches the converter with a shared profile and arms a time limit that
 * kills it. finished() moves the produced PDF into the cache, or records a failure, trims the
 * cache, calls the caller back, then starts the waiting request. cached() touches a file's time,
 * and trim() removes the oldest files first.
 */
#include "content/officepreviews.h"

#include "formats/officeconversion.h"
#include "store/database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>

namespace content {

OfficePreviews::OfficePreviews(const store::Database &db)
    : m_db(db)
    , m_cache(formats::officeCacheFolder() + QStringLiteral("/previews"))
    , m_work(formats::officeCacheFolder() + QStringLiteral("/work-%1").arg(QCoreApplication::applicationPid()))
    , m_context(std::make_unique<QObject>())
    , m_limit(std::make_unique<QTimer>())
{
    sweepLeftovers();
    QDir().mkpath(m_cache);
    QDir().mkpath(m_work);
    m_limit->setSingleShot(true);
    // The slot belongs to m_context, so it can no longer run once that object is gone.
    QObject::connect(m_limit.get(), &QTimer::timeout, m_context.get(), [this] {
        if (m_process && m_process->state() != QProcess::NotRunning)
            formats::killOfficeProcess(*m_process);
    });
}

OfficePreviews::~OfficePreviews()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Disconnecting first keeps any signal that the kill brings from reaching finished() on an
        // object being destroyed.
        m_process->disconnect();
        formats::killOfficeProcess(*m_process);
    }
    QDir(m_work).removeRecursively();
}

// Work folders of programs that ended without removing them, and the profiles that
// earlier versions made for each run.
void OfficePreviews::sweepLeftovers()
{
    const QDir folder(formats::officeCacheFolder());
    for (const QString &name : folder.entryList({QStringLiteral("work-*"), QStringLiteral("profile-view-*")}, QDir::Dirs)) {
        // The pid is the last dash-separated part, so "work-1234" gives 1234; a folder whose tail
        // is not a number gives 0 and is skipped. Only ESRCH (no such process) counts as gone, so
        // a folder whose process exists under another user stays.
        const qint64 pid = name.section(QLatin1Char('-'), -1).toLongLong();
        if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(folder.filePath(name)).removeRecursively();
    }
}

bool OfficePreviews::available()
{
    return !formats::officeProgram().isEmpty();
}

QString OfficePreviews::cachePath(qint64 kindCode, qint64 blobId) const
{
    // For example, tag "3f2a…", kindCode 42 and blobId 31 give "3f2a…-42-1f.pdf"; the unsigned
    // cast prints a negative id as hex without a minus sign.
    const QByteArray tag = QCryptographicHash::hash(m_db.name().toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return m_cache + QStringLiteral("/%1-%2-%3.pdf").arg(QString::fromLatin1(tag)).arg(kindCode).arg(quint64(blobId), 0, 16);
}

QString OfficePreviews::cached(qint64 kindCode, qint64 blobId)
{
    const QString path = cachePath(kindCode, blobId);
    if (!QFileInfo::exists(path))
        return {};
    // Shown now: the last to go when the cache is trimmed.
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
    return path;
}

bool OfficePreviews::failed(qint64 kindCode, qint64 blobId) const
{
    return m_failed.count({kindCode, blobId}) > 0;
}

QString OfficePreviews::inputFile(const QString &ext) const
{
    // Each input gets its own folder, so its converted PDF cannot clash with another's, and
    // removing the folder clears exactly that request.
    const QString folder = m_work + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/document.") + ext;
}

void OfficePreviews::request(qint64 kindCode, qint64 blobId, const QString &input,
                             std::function<void(const QString &)> done)
{
    Request request{kindCode, blobId, input, std::move(done)};
    // Only one request waits; the one it replaces has its input folder removed and its done is
    // never called.
    if (m_running) {
        if (m_waiting)
            QDir(QFileInfo(m_waiting->input).absolutePath()).removeRecursively();
        m_waiting = std::move(request);
        return;
    }
    start(std::move(request));
}

void OfficePreviews::start(Request request, bool restarted)
{
    m_running = std::move(request);
    // start() can run from a deferred call after the old process's finished signal, so the old
    // object is deleted later rather than at once.
    if (m_process)
        m_process.release()->deleteLater();
    m_process = std::make_unique<QProcess>();
    // Taken at the first conversion and kept while the program runs.
    if (!m_profile)
        m_profile = formats::OfficeProfile::take(QStringLiteral("view"), MaxPrograms, 0);
    if (!m_profile) {
        finished(-1, false);
        return;
    }
    formats::prepareOfficeProcess(*m_process, m_running->input, QFileInfo(m_running->input).absolutePath(),
                                   QStringLiteral("pdf"), m_profile->path());
    QObject::connect(m_process.get(), &QProcess::finished, m_context.get(),
                     [this, restarted](int exitCode, QProcess::ExitStatus status) {
                         if (!restarted && status == QProcess::NormalExit && exitCode == formats::OfficeRestartCode) {
                             // A new profile was made: the converter asks to be started again.
                             QTimer::singleShot(0, m_context.get(), [this] {
                                 if (!m_running)
                                     return;
                                 Request again = std::move(*m_running);
                                 m_running.reset();
                                 start(std::move(again), true);
                             });
                             return;
                         }
                         finished(exitCode, status == QProcess::NormalExit);
                     });
    // Other errors, such as a crash or the kill at the time limit, also arrive as finished with an
    // abnormal exit.
    QObject::connect(m_process.get(), &QProcess::errorOccurred, m_context.get(), [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finished(-1, false);
    });
    if (!restarted)
        m_limit->start(formats::officeTimeLimitMs());
    m_process->start();
}

void OfficePreviews::finished(int exitCode, bool normalExit)
{
    // Both errorOccurred and finished can report the same run; the second call finds no running
    // request and returns.
    if (!m_running)
        return;
    m_limit->stop();
    Request request = std::move(*m_running);
    m_running.reset();
    const QString folder = QFileInfo(request.input).absolutePath();
    // The converter writes the PDF beside its input under the same base name: "document.docx"
    // gives "document.pdf".
    const QString converted = folder + QLatin1Char('/') + QFileInfo(request.input).completeBaseName() + QStringLiteral(".pdf");
    QString result;
    if (normalExit && exitCode == 0 && QFileInfo(converted).size() > 0) {
        result = cachePath(request.kindCode, request.blobId);
        // The old cache file is removed because QFile::rename does not overwrite an existing
        // target.
        QFile::remove(result);
        if (!QFile::rename(converted, result))
            result.clear();
    }
    QDir(folder).removeRecursively();
    if (result.isEmpty())
        m_failed.insert({request.kindCode, request.blobId});
    else
        trim();
    // The process object goes after its signal has been served.
    if (m_process)
        m_process.release()->deleteLater();
    // m_running is already empty here, so a request() made from done starts at once; the check
    // below then skips the waiting one.
    if (request.done)
        request.done(result);
    if (m_waiting && !m_running) {
        Request next = std::move(*m_waiting);
        m_waiting.reset();
        start(std::move(next));
    }
}

void OfficePreviews::trim()
{
    // Oldest first: with a bound of 500 MB and files of 300 MB (old) and 300 MB (new), the total
    // of 600 MB drops to 300 MB after the old file goes.
    QFileInfoList files = QDir(m_cache).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    for (const QFileInfo &file : files) {
        if (total <= m_cacheBytes)
            break;
        total -= file.size();
        QFile::remove(file.filePath());
    }
}

}
