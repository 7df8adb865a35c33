/*
 * Prompts for tests. Every call appends a Shown record, and the answering calls take the front of
 * their FIFO queue. An empty queue gives false, -1 or an empty path. openFile, saveFile and
 * chooseFolder share one path queue, so paths must be queued in the order those dialogs come,
 * whatever their kind.
 */
#include "scriptedprompts.h"

void ScriptedPrompts::message(const QString &caption, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("message"), caption, text, icon});
}

bool ScriptedPrompts::confirm(const QString &caption, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("confirm"), caption, text, icon});
    // The hook runs after the box is recorded and before its answer is taken, so it already sees
    // the box in shown.
    if (whileShown)
        whileShown();
    if (m_confirms.empty())
        return false;
    const bool ok = m_confirms.front();
    m_confirms.pop_front();
    return ok;
}

QString ScriptedPrompts::nextPath()
{
    if (m_paths.empty())
        return {};
    const QString path = m_paths.front();
    m_paths.pop_front();
    return path;
}

QString ScriptedPrompts::openFile(const QString &caption, const QString &filter, const QString &startIn)
{
    // Only an open dialog keeps startIn in its own field; chooseFolder puts it in text.
    shown.append({QStringLiteral("open"), caption, filter, Icon::None, startIn});
    return nextPath();
}

int ScriptedPrompts::choose(const QString &caption, const QString &text, const QStringList &buttons, Icon icon)
{
    // text holds the message and the buttons joined by '|', e.g. "Replace?|Yes|No".
    shown.append({QStringLiteral("choose"), caption, text + QLatin1Char('|') + buttons.join(QLatin1Char('|')), icon});
    if (m_choices.empty())
        return -1;
    const int answer = m_choices.front();
    m_choices.pop_front();
    return answer;
}

QString ScriptedPrompts::saveFile(const QString &caption, const QString &proposedName, const QString &filter)
{
    // text is "name|filter", e.g. "report.pdf|PDF (*.pdf)".
    shown.append({QStringLiteral("save"), caption, proposedName + QLatin1Char('|') + filter, Icon::None});
    return nextPath();
}

QString ScriptedPrompts::chooseFolder(const QString &caption, const QString &startIn)
{
    shown.append({QStringLiteral("folder"), caption, startIn, Icon::None});
    return nextPath();
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    // Only kind "message" counts; confirmations and dialogs are left out.
    for (const Shown &s : shown) {
        if (s.kind == QLatin1String("message"))
            texts << s.text;
    }
    return texts;
}
