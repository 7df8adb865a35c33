#pragma once

#include <QWidget>

#include <functional>

// Runs `answer` on the next modal window once it is up, as a user at the keyboard would.
// A window that never comes fails the test through a warning instead of hanging it, and
// one that stays open after the answer is closed, so that the test goes on and fails on
// what it checks.
void whenModal(const std::function<void(QWidget *modal)> &answer);

// A control of a window by its name; a name the window lacks ends the test at once.
template<typename T>
T *childOf(QWidget *window, const char *name)
{
    T *widget = window->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}
