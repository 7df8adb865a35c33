#pragma once

#include <QString>
#include <QStringList>

// What the program asks of the desktop: links, files in their registered
// applications, other programs.
class Shell
{
public:
    virtual ~Shell() = default;

    // A web address or a mailto: link.
    virtual void openUrl(const QString &url) = 0;
    // A file in the application the desktop has registered for its type; false when no
    // application is registered for it or none could be started.
    virtual bool openFile(const QString &path) = 0;
    // Starts a program and does not wait for it; false when it could not be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
};
