#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QObject;
class QProcess;
class QTimer;

namespace formats {
class OfficeProfile;
}
namespace store {
class Database;
}

namespace content {

// Office documents shown as pages: each stored file converted to PDF by LibreOffice in
// the background, one at a time, and the result kept in a private cache folder by
// database, item and blob id (a replaced file has another id), within a bound in bytes,
// the least recently shown first out.
class OfficePreviews
{
public:
    // The database's name tells its cache entries from another's.
    explicit OfficePreviews(const store::Database &db);
    ~OfficePreviews();
    OfficePreviews(const OfficePreviews &) = delete;
    OfficePreviews &operator=(const OfficePreviews &) = delete;

    // Files larger than this are not converted (they show as an icon).
    static constexpr qint64 MaxInputBytes = 64LL * 1024 * 1024;
    // Programs of this user that can show Office pages at once, each with its own profile.
    static constexpr int MaxPrograms = 8;

    // Whether a converter is there to ask.
    static bool available();

    // The cached PDF of a stored file, marked as shown now; empty when there is none.
    QString cached(qint64 kindCode, qint64 blobId);
    // Whether a conversion of this file failed before (in this run): it is not tried again.
    bool failed(qint64 kindCode, qint64 blobId) const;
    // A new file in the work folder for a stored file to be copied into, with its extension.
    QString inputFile(const QString &ext) const;

    // Converts the file at input (which it then removes) and calls done on the user's
    // thread with the cached PDF, or empty after a failure or a time-out. A request that
    // comes while another converts waits, replacing any that waited before it (whose
    // done is not called).
    void request(qint64 kindCode, qint64 blobId, const QString &input, std::function<void(const QString &)> done);

    // Whether a conversion runs or waits.
    bool busy() const { return m_running.has_value() || m_waiting.has_value(); }

    // The cache's bound; 500 MB unless set (tests set a small one).
    void setCacheBytes(qint64 bytes) { m_cacheBytes = bytes; }
    // Keeps the cache within its bound, the least recently shown first out.
    void trim();
    QString cacheFolder() const { return m_cache; }

private:
    struct Request
    {
        qint64 kindCode;
        qint64 blobId;
        QString input;
        std::function<void(const QString &)> done;
    };

    QString cachePath(qint64 kindCode, qint64 blobId) const;
    static void sweepLeftovers();
    void start(Request request, bool restarted = false);
    void finished(int exitCode, bool normalExit);

    const store::Database &m_db;
    QString m_cache;
    QString m_work;
    std::unique_ptr<formats::OfficeProfile> m_profile;
    qint64 m_cacheBytes = 500LL * 1024 * 1024;
    std::unique_ptr<QObject> m_context; // for deferred calls; they end with this object
    std::unique_ptr<QTimer> m_limit;
    std::unique_ptr<QProcess> m_process;
    std::optional<Request> m_running;
    std::optional<Request> m_waiting;
    std::set<std::pair<qint64, qint64>> m_failed;
};

}
