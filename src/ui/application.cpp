#include "ui/application.h"

#include "ui/errorbox.h"
#include "ui/prompts.h"

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

void Application::setPrompts(Prompts *prompts)
{
    m_prompts = prompts;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (!m_prompts)
        return QApplication::notify(receiver, event);
    bool handled = false;
    reportErrors(*m_prompts, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
