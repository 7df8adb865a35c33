#pragma once

#include <QString>

#include <optional>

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

// A child process set up to run the converter: in a process group of its own, and
// killed when the process that started it dies.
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

}
