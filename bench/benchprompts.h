#pragma once

#include "ui/prompts.h"

// Prompts for benchmarks: any message is a failure of the run unless the run expects
// messages (quiet); confirmations get the answer set, the file dialog the path set.
class BenchPrompts : public Prompts
{
public:
    bool confirmation = true;
    QString nextFile;
    QString nextFolder;
    bool quiet = false;
    int messages = 0;

    void message(const QString &, const QString &text, Icon) override
    {
        if (!quiet)
            qFatal("%s", qPrintable(text));
        ++messages;
    }
    bool confirm(const QString &, const QString &, Icon) override { return confirmation; }
    int choose(const QString &, const QString &, const QStringList &, Icon) override { return 0; }
    QString openFile(const QString &, const QString &, const QString & = {}) override { return nextFile; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString & = {}) override { return nextFolder; }
};
