#pragma once

#include <QApplication>
#include <QTranslator>

class Prompts;

// The application object. Every event handler of every window runs inside notify(),
// so this is the one place where an error that no handler caught is shown.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);

    void setPrompts(Prompts *prompts);
    bool notify(QObject *receiver, QEvent *event) override;

    // The program is asked to end (a signal): every event loop returns, and long work in
    // progress stops as on "取消".
    static void requestEnd();
    static bool endRequested();

private:
    Prompts *m_prompts = nullptr;
    // Qt's own texts (standard buttons, file dialogs) in Chinese, like the program's.
    QTranslator m_qtTexts;
};
