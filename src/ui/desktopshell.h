#pragma once

#include "ui/shell.h"

// Shell requests carried out by the desktop.
class DesktopShell : public Shell
{
public:
    void openUrl(const QString &url) override;
    bool openFile(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
};
