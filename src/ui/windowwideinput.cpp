#include "ui/windowwideinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWheelEvent>

WindowWideInput::WindowWideInput(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

WindowWideInput::~WindowWideInput()
{
    qApp->removeEventFilter(this);
}

bool WindowWideInput::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::KeyRelease && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_window)
        return false;

    if (type == QEvent::Wheel) {
        // A wheel turn passed on to the parents arrives again as a copy with the same time.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const qint64 stamp = qint64(wheel->timestamp());
        if ((stamp != m_lastWheel || stamp == 0) && wheelTurned)
            wheelTurned(wheel->angleDelta().y());
        m_lastWheel = stamp;
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::KeyPress) {
        QMenuBar *menus = m_window->menuBar();
        if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::NoModifier || menus->actions().isEmpty())
            return false;
        menus->setFocus(Qt::MenuBarFocusReason);
        menus->setActiveAction(menus->actions().first());
        return true;
    }
    // A key goes to the focused control first, then up through its parents: act on the
    // first delivery only.
    QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : m_window;
    if (key->key() == Qt::Key_F3 && !key->isAutoRepeat() && widget == first && f3Released)
        f3Released();
    return false;
}
