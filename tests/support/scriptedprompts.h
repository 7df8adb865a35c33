#pragma once

#include "ui/prompts.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>

// Prompts for tests: records every message and answers confirmations and dialogs
// from queues filled by the test (a confirmation nobody scripted is answered Cancel,
// a dialog nobody scripted is cancelled).
class ScriptedPrompts : public Prompts
{
public:
    struct Shown
    {
        QString kind; // "message", "confirm", "open", "save", "folder"
        QString caption;
        QString text;
        Icon icon = Icon::None;
        QString startIn; // where an open dialog opened
    };

    void message(const QString &caption, const QString &text, Icon icon) override;
    bool confirm(const QString &caption, const QString &text, Icon icon) override;
    // Answered from its own queue; -1 (closed) when nobody scripted it.
    int choose(const QString &caption, const QString &text, const QStringList &buttons, Icon icon) override;
    QString openFile(const QString &caption, const QString &filter, const QString &startIn = {}) override;
    QString saveFile(const QString &caption, const QString &proposedName, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &startIn = {}) override;

    void answerConfirm(bool ok) { m_confirms.push_back(ok); }
    void answerChoice(int index) { m_choices.push_back(index); }
    void answerFile(const QString &path) { m_paths.push_back(path); }

    // Run while a box is up, as a real box's focus change or a timer would run the window.
    std::function<void()> whileShown;

    QList<Shown> shown;
    // Texts of the message boxes, in order.
    QStringList messages() const;
    void clear() { shown.clear(); }

private:
    QString nextPath();

    std::deque<bool> m_confirms;
    std::deque<int> m_choices;
    std::deque<QString> m_paths;
};

// Shell for tests: records what the program asked the desktop to do.
#include "ui/shell.h"

class ScriptedShell : public Shell
{
public:
    void openUrl(const QString &url) override { urls << url; }
    // Opens a file as a desktop with an application for it would, unless told none is there.
    bool openFile(const QString &path) override
    {
        files << path;
        return canOpenFiles;
    }
    bool canOpenFiles = true;
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        programs << (QStringList{program} + arguments).join(QLatin1Char(' '));
        return true;
    }

    QStringList urls;
    QStringList files;
    QStringList programs;
};
