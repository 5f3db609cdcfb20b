/*
 * Swallows, within one window, each key press that matches a shortcut of a disabled action, so the
 * focused widget never gets it.
 */
#include "shortcutguard.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

DisabledShortcutGuard::DisabledShortcutGuard(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // The focused widget gets the key before any filter of the window's own.
    qApp->installEventFilter(this);
}

bool DisabledShortcutGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses sent to a widget of the guarded window are checked; other events and other
    // windows pass untouched.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
        || static_cast<QWidget *>(watched)->window() != m_window)
        return false;
    const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
    const QList<QAction *> actions = m_window->findChildren<QAction *>();
    for (const QAction *action : actions) {
        if (!action->isEnabled() && action->shortcuts().contains(pressed))
            return true;
    }
    return false;
}
