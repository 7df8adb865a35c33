#pragma once

#include "ui/prompts.h"

// Prompts for benchmarks: any message is a failure of the run; confirmations get the
// answer set, the file dialog the path set.
class BenchPrompts : public Prompts
{
public:
    bool confirmation = true;
    QString nextFile;
    QString nextFolder;

    void message(const QString &, const QString &text, Icon) override { qFatal("%s", qPrintable(text)); }
    bool confirm(const QString &, const QString &, Icon) override { return confirmation; }
    QString openFile(const QString &, const QString &) override { return nextFile; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &) override { return nextFolder; }
};
