/*
 * Turns the abstract Prompts requests into modal desktop dialogs: message boxes for messages,
 * confirmations and choices, and the standard file dialogs for files and folders. Every box and
 * dialog is parented to parentWidget(), and each call blocks until the user answers.
 */
#include "ui/desktopprompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Maps the program's icon kinds onto QMessageBox icons; Error shows as Critical.
QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Error:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    // None, and any value outside the enum, gives a box without an icon.
    return QMessageBox::NoIcon;
}

}

void DesktopPrompts::message(const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, parentWidget());
    box.exec();
}

bool DesktopPrompts::confirm(const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok | QMessageBox::Cancel, parentWidget());
    // Cancel is both the default and the Escape answer, so Enter or Escape never confirms; only a
    // click on Ok returns true.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

int DesktopPrompts::choose(const QString &caption, const QString &text, const QStringList &buttons, Icon icon)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::NoButton, parentWidget());
    QList<QAbstractButton *> added;
    for (const QString &button : buttons)
        added << box.addButton(button, QMessageBox::AcceptRole);
    // addButton hands back push buttons, stored here as abstract buttons, so the cast restores the
    // type; the first given button becomes the default.
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    box.exec();
    // The answer is the clicked button's place in the given list, e.g. 1 for the second of three;
    // a box closed without any of them gives -1.
    return int(added.indexOf(box.clickedButton()));
}

QString DesktopPrompts::openFile(const QString &caption, const QString &filter, const QString &startIn)
{
    // An empty string means the dialog was cancelled.
    return QFileDialog::getOpenFileName(parentWidget(), caption, startIn, filter);
}

QString DesktopPrompts::saveFile(const QString &caption, const QString &proposedName, const QString &filter)
{
    // A plain save dialog: choosing an existing file replaces it without a question.
    return QFileDialog::getSaveFileName(parentWidget(), caption, proposedName, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString DesktopPrompts::chooseFolder(const QString &caption, const QString &startIn)
{
    return QFileDialog::getExistingDirectory(parentWidget(), caption, startIn);
}
