/*
 * Declares the desktop implementation of the Prompts interface, each override carried out by a
 * modal Qt dialog.
 */
#pragma once

#include "ui/prompts.h"

// Prompts as message boxes and file dialogs of the desktop.
class DesktopPrompts : public Prompts
{
public:
    void message(const QString &caption, const QString &text, Icon icon) override;
    bool confirm(const QString &caption, const QString &text, Icon icon) override;
    int choose(const QString &caption, const QString &text, const QStringList &buttons, Icon icon) override;
    // An empty startIn leaves the starting folder to QFileDialog.
    QString openFile(const QString &caption, const QString &filter, const QString &startIn = {}) override;
    QString saveFile(const QString &caption, const QString &proposedName, const QString &filter) override;
    QString chooseFolder(const QString &caption, const QString &startIn = {}) override;
};
