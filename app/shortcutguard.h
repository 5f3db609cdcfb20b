// Keeps the shortcut of a disabled action from reaching the focused widget.
#ifndef TRELVIX_SHORTCUTGUARD_H
#define TRELVIX_SHORTCUTGUARD_H

#include <QObject>

class QWidget;

// A disabled action's shortcut is no shortcut at all to Qt: the key goes on
// to the focused widget, and Alt+C of a greyed Configure would pick the entry
// of a combo box that begins with "c". While this guard lives, such a key
// pressed anywhere in the window does nothing.
class DisabledShortcutGuard : public QObject
{
public:
    explicit DisabledShortcutGuard(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

#endif // TRELVIX_SHORTCUTGUARD_H
