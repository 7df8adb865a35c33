#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Every message box, confirmation, error box and file or folder dialog of the program
// goes through this seam, so that tests can answer them.
class Prompts
{
public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Prompts() = default;

    // A message box with one OK button.
    virtual void message(const QString &caption, const QString &text, Icon icon) = 0;
    // OK and Cancel with Cancel preselected; true only for OK.
    virtual bool confirm(const QString &caption, const QString &text, Icon icon) = 0;
    // A question with buttons of its own, the first preselected; the index of the one
    // pressed, -1 when the box was closed otherwise.
    virtual int choose(const QString &caption, const QString &text, const QStringList &buttons, Icon icon) = 0;

    // Empty when the user cancels. The open and folder dialogs open in startIn (empty: the
    // working folder), the save dialog on the proposed path (a name alone: the working folder).
    virtual QString openFile(const QString &caption, const QString &filter, const QString &startIn = {}) = 0;
    virtual QString saveFile(const QString &caption, const QString &proposedName,
                             const QString &filter) = 0;
    virtual QString chooseFolder(const QString &caption, const QString &startIn = {}) = 0;

    // The window dialogs are shown over; may be null.
    void setParentWidget(QWidget *parent) { m_parent = parent; }
    QWidget *parentWidget() const { return m_parent; }

private:
    QWidget *m_parent = nullptr;
};
