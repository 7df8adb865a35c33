#pragma once

// The real program in a folder of its own on a display of its own (Xvfb), driven with
// xdotool: for the tests and the benchmark of how it ends.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A display of our own, gone with the object.
struct OwnDisplay
{
    QProcess server;
    QString name;

    bool start();
    ~OwnDisplay();

    // Runs xdotool on this display; its first line of output.
    QString xdotool(const QStringList &arguments);
};

// A program folder of its own: the program, its database, and Config.ini beside them.
struct ProgramFolder
{
    QTemporaryDir dir;
    QString bin() const { return dir.filePath(QStringLiteral("bin")); }
    QString database() const { return bin() + QStringLiteral("/data/NOTEPAD.FDB"); }

    // Copies the program; an empty data path makes a local database, any other is the
    // server database Config.ini names.
    bool prepare(const QString &program, const QString &dataPath);
};

// Starts the program on the display and logs in with the login window's initial values;
// false when no main window came.
bool startLoggedIn(QProcess &program, OwnDisplay &display, const ProgramFolder &folder);
