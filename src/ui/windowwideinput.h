#pragma once

#include <QObject>

#include <functional>

class QMainWindow;

// A window's key preview: it sees the events meant for any of its controls before they
// do. The wheel turned anywhere and F3 released are told (each once, though they travel
// up through the parents); F10 opens the window's first menu.
class WindowWideInput : public QObject
{
public:
    explicit WindowWideInput(QMainWindow *window);
    ~WindowWideInput() override;

    std::function<void(int delta)> wheelTurned;
    std::function<void()> f3Released;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow *m_window;
    qint64 m_lastWheel = -1;
};
