/*
 * Lets a number outside the range be typed in full, then checks it when the edit ends, either on
 * focus loss or on Enter. The value from focus-in, or from the last accepted Enter, is kept. If
 * the entry is out of range, that kept value is restored and refused() is emitted with the typed
 * text.
 */
#include "rangespinbox.h"

#include <QKeyEvent>
#include <QLineEdit>

QValidator::State RangeSpinBox::validate(QString &text, int &pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // A number out of range may still be typed, to be refused as a whole.
    bool number = false;
    locale().toDouble(text.trimmed(), &number);
    return number ? QValidator::Intermediate : QValidator::Invalid;
}

QString RangeSpinBox::typedOutOfRange() const
{
    const QString typed = lineEdit()->text().trimmed();
    bool number = false;
    const double value = locale().toDouble(typed, &number);
    return number && (value < minimum() || value > maximum()) ? typed : QString();
}

bool RangeSpinBox::refuseOutOfRange()
{
    const QString typed = typedOutOfRange();
    if (typed.isEmpty())
        return false;
    // The value is restored before the signal, so a slot that reads value() sees the old value.
    setValue(m_valueBeforeEdit);
    Q_EMIT refused(typed);
    return true;
}

void RangeSpinBox::focusInEvent(QFocusEvent *event)
{
    m_valueBeforeEdit = value();
    QDoubleSpinBox::focusInEvent(event);
}

void RangeSpinBox::focusOutEvent(QFocusEvent *event)
{
    refuseOutOfRange();
    QDoubleSpinBox::focusOutEvent(event);
}

void RangeSpinBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter)
        refuseOutOfRange();
    QDoubleSpinBox::keyPressEvent(event);
    // Taken with Enter, the value is where the next edit starts from.
    if (enter)
        m_valueBeforeEdit = value();
}
