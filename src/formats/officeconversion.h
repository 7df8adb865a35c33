#pragma once

#include <QString>

#include <memory>
#include <optional>

class QLockFile;
class QProcess;

namespace formats {

// Office documents converted by LibreOffice, run headless as a child process with a
// profile folder of its own (never the user's running office suite), one conversion at
// a time per profile, within a time limit, and killed with its children when the limit
// passes or whatever started it ends.

// Whether a file of this extension (lower case) is an Office document LibreOffice reads.
bool isOfficeDocument(const QString &ext);

// The converter's program: LibreOffice's own binary when `soffice` on the path belongs
// to it (so that the child is the converter itself and dies with its parent), otherwise
// `soffice` as found; empty when there is none.
QString officeProgram();

// The limit for one conversion; 60 s unless set (tests set a short one).
int officeTimeLimitMs();
void setOfficeTimeLimitMs(int ms);

// A child process set up to run the converter: in a process group of its own, killed
// when the process that started it dies, and with its temporary files in a folder of
// the profile's, emptied first: what a converter killed on the way left there goes at
// the next conversion with that profile (its "lu*.tmp" folders would stay in the
// system's temporary folder for good).
void prepareOfficeProcess(QProcess &process, const QString &input, const QString &outFolder, const QString &format,
                          const QString &profile);
// Kills the converter and whatever it started.
void killOfficeProcess(QProcess &process);
// The converter asks to be started again once after it has made a new profile.
constexpr int OfficeRestartCode = 81;

// Converts a file to `format` ("pdf") in outFolder and waits, within the limit; the
// converted file's path, or nothing when there is no converter or it failed.
std::optional<QString> convertOffice(const QString &input, const QString &outFolder, const QString &format,
                                     const QString &profile);

// The folder under the user's cache where previews and profiles live (made private).
QString officeCacheFolder();

// A converter's profile folder, held while this lives. A converter started on a profile
// another one is using hands its work over and makes nothing, so every user of the
// converter (the viewer of each running program, the index's readers of every program
// of this user) takes its profile under a lock file, which a dead holder leaves free.
// Profiles stay between runs: a new one costs the converter a start of its own.
class OfficeProfile
{
public:
    // Takes the first free of so many profiles of one use ("view", "index"), waiting up
    // to waitMs for one; nothing when all stay taken.
    static std::unique_ptr<OfficeProfile> take(const QString &use, int count, int waitMs);
    ~OfficeProfile();

    QString path() const { return m_path; }

private:
    OfficeProfile(QString path, std::unique_ptr<QLockFile> lock);

    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

}
