/*
 * Sets up the application: its display name, Chinese as the default locale with Qt's own
 * translated texts, and event dispatch that passes any error no handler caught to reportErrors
 * once prompts are set.
 */
#include "ui/application.h"

#include "ui/errorbox.h"
#include "ui/prompts.h"

#include <QLibraryInfo>
#include <QLocale>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationDisplayName(applicationTitle());
    // The program speaks Chinese whatever the desktop's language: file types, sizes and
    // Qt's own texts too.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (m_qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

namespace {
// Set by requestEnd and never cleared in this file, so every later endRequested answers true.
bool endWanted = false;
}

void Application::requestEnd()
{
    endWanted = true;
    QCoreApplication::exit(0);
}

bool Application::endRequested()
{
    return endWanted;
}

void Application::setPrompts(Prompts *prompts)
{
    m_prompts = prompts;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Before setPrompts there is nothing to show an error with, so events go through plainly.
    if (!m_prompts)
        return QApplication::notify(receiver, event);
    bool handled = false;
    reportErrors(*m_prompts, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
