/*
 * Finds LibreOffice, runs it headless as a child process to convert Office files, and hands out
 * profile folders under lock files. A caller first takes an OfficeProfile, then passes its path to
 * convertOffice. convertOffice prepares the child, waits within one shared time limit, and kills
 * the child's whole process group when the limit passes. The profile's lock is held until the
 * OfficeProfile is destroyed, so callers release it as soon as the conversion returns.
 */
#include "formats/officeconversion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace formats {

namespace {

std::atomic<int> timeLimitMs{60000};

}

bool isOfficeDocument(const QString &ext)
{
    static const QStringList known{
        QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"),
        QStringLiteral("ppt"),  QStringLiteral("pptx"), QStringLiteral("wps"), QStringLiteral("rtf"),
        QStringLiteral("odt"),  QStringLiteral("ods"),  QStringLiteral("odp"), QStringLiteral("et"),
        QStringLiteral("dps")};
    // Lower-cased first, so "DOCX" matches as well.
    return known.contains(ext.toLower());
}

QString officeProgram()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        return {};
    // Symlinks are resolved first, so a link on the path leads to the folder that really holds
    // soffice.bin.
    const QString binary = QFileInfo(QFileInfo(found).canonicalFilePath()).absolutePath() + QStringLiteral("/soffice.bin");
    return QFileInfo(binary).isExecutable() ? binary : found;
}

int officeTimeLimitMs()
{
    return timeLimitMs;
}

void setOfficeTimeLimitMs(int ms)
{
    timeLimitMs = ms;
}

void prepareOfficeProcess(QProcess &process, const QString &input, const QString &outFolder, const QString &format,
                          const QString &profile)
{
    process.setProgram(officeProgram());
    // UserInstallation takes a file URL, not a plain path, hence fromLocalFile.
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                          QStringLiteral("--nolockcheck"),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outFolder, input});
    // The profile is this process's alone while it holds it: nobody else writes there.
    const QString scratch = profile + QStringLiteral("-tmp");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR sends the child's temporary files into the profile's scratch folder instead of the
    // system one.
    environment.insert(QStringLiteral("TMPDIR"), scratch);
    process.setProcessEnvironment(environment);
    // All three streams go to the null device: nothing is read from the child, and its output has
    // no pipe that could fill up.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Runs in the child before exec: setpgid makes it lead its own group, so killOfficeProcess can
    // signal everything it starts, and PDEATHSIG kills it when this process dies.
    process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

void killOfficeProcess(QProcess &process)
{
    const qint64 pid = process.processId();
    // A negative pid signals the whole process group that prepareOfficeProcess set up.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
    // Waits up to 5 s for the killed child to be reaped.
    process.waitForFinished(5000);
}

std::optional<QString> convertOffice(const QString &input, const QString &outFolder, const QString &format,
                                     const QString &profile)
{
    if (officeProgram().isEmpty())
        return std::nullopt;
    QElapsedTimer spent;
    spent.start();
    // At most two runs: a first run that exits with OfficeRestartCode gets one more start; a
    // second restart request ends with nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QProcess process;
        prepareOfficeProcess(process, input, outFolder, format, profile);
        process.start();
        if (!process.waitForStarted())
            return std::nullopt;
        // Both runs share one limit: with 60000 ms and a first run that took 20000 ms, the second
        // run gets 40000.
        const int left = officeTimeLimitMs() - int(spent.elapsed());
        if (left <= 0 || !process.waitForFinished(left)) {
            killOfficeProcess(process);
            return std::nullopt;
        }
        // A crash or a kill from outside counts as failure, whatever was written.
        if (process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        if (process.exitCode() == OfficeRestartCode)
            continue;
        // The output is named after the input's complete base name plus the part of format before
        // ":": "a.v2.doc" with "pdf:writer_pdf_Export" gives "a.v2.pdf".
        const QString converted = outFolder + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1Char('.')
                                + format.section(QLatin1Char(':'), 0, 0);
        if (process.exitCode() != 0 || !QFileInfo::exists(converted))
            return std::nullopt;
        return converted;
    }
    return std::nullopt;
}

QString officeCacheFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/office");
    QDir().mkpath(folder);
    // Only the owner may read, write or enter the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

OfficeProfile::OfficeProfile(QString path, std::unique_ptr<QLockFile> lock)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
{
}

OfficeProfile::~OfficeProfile() = default;

std::unique_ptr<OfficeProfile> OfficeProfile::take(const QString &use, int count, int waitMs)
{
    const QString folder = officeCacheFolder() + QStringLiteral("/profiles");
    QDir().mkpath(folder);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        for (int slot = 0; slot < count; ++slot) {
            // One path per use and slot: "index" with slot 0 gives ".../profiles/index-0", locked
            // through "index-0.lock".
            const QString path = folder + QStringLiteral("/%1-%2").arg(use).arg(slot);
            auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
            // Never stale by age: a conversion may take its whole limit.
            lock->setStaleLockTime(0);
            // tryLock(0) never blocks; the outer loop retries every 50 ms instead.
            if (lock->tryLock(0))
                return std::unique_ptr<OfficeProfile>(new OfficeProfile(path, std::move(lock)));
        }
        // With waitMs 0, each slot is tried exactly once.
        if (waited.elapsed() >= waitMs)
            return nullptr;
        QThread::msleep(50);
    }
}

}
