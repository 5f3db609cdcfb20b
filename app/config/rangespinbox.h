// A number box that says when a number typed into it is out of its range.
#ifndef TRELVIX_RANGESPINBOX_H
#define TRELVIX_RANGESPINBOX_H

#include <QDoubleSpinBox>

// A plain QDoubleSpinBox drops each keystroke that would leave its range, so
// "-999" typed into a box of -90 to 90 becomes -9 without a word. This one
// takes the whole number as typed; when the edit is finished, a number out of
// range is refused: refused() tells it, and the box goes back to the value
// it had.
class RangeSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

Q_SIGNALS:
    void refused(const QString &typed);

protected:
    QValidator::State validate(QString &text, int &pos) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The typed number when it lies outside the range, or an empty text.
    QString typedOutOfRange() const;
    // False when the typed number was refused.
    bool refuseOutOfRange();

    // The value when the edit began: the box follows the digits as they are
    // typed, so "-99" has already made it -9.
    double m_valueBeforeEdit = 0.0;
};

#endif // TRELVIX_RANGESPINBOX_H
