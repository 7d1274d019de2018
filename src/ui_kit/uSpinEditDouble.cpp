/*
 * Keeps a floating-point number as the text of a spin box; there is no numeric copy, so each read
 * parses the text again. Reading goes through TypedValue, which falls back to the lower bound, and
 * then CheckValue, which applies the bounds. Writing goes through CheckValue into the locale's
 * format, and a step is a read, an addition and a write. Keys are filtered one by one, while text
 * out of bounds is corrected only when the focus leaves or a value is written.
 */
#include "ui_kit/uSpinEditDouble.h"

#include "ui_kit/uGuiUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>

TSpinEditDouble::TSpinEditDouble(QWidget* AParent) : QAbstractSpinBox(AParent)
{
    lineEdit()->setText(QStringLiteral("0"));
    setKeyboardTracking(true);
}

void TSpinEditDouble::SetEditorEnabled(bool Value)
{
    FEditorEnabled = Value;
    // Only the inner edit is locked. The spin box's own read-only flag is untouched, and that flag
    // is what UpClick and DownClick ask, so stepping goes on.
    lineEdit()->setReadOnly(isReadOnly() || !Value);
}

double TSpinEditDouble::TypedValue() const
{
    bool ok = false;
    // The whole text has to be a number: "12x" fails and gives FMinValue.
    const double value = locale().toDouble(text(), &ok);
    return ok ? value : FMinValue;
}

double TSpinEditDouble::Value() const
{
    return CheckValue(TypedValue());
}

void TSpinEditDouble::SetValue(double AValue)
{
    lineEdit()->setText(locale().toString(CheckValue(AValue), 'g', QLocale::FloatingPointShortest));
}

double TSpinEditDouble::CheckValue(double AValue) const
{
    if (FMaxValue != FMinValue) {
        // Both bounds are allowed values: with 0 to 10, 12 becomes 10 and -1 becomes 0.
        if (AValue < FMinValue)
            return FMinValue;
        if (AValue > FMaxValue)
            return FMaxValue;
    }
    return AValue;
}

void TSpinEditDouble::UpClick()
{
    if (isReadOnly())
        KitBeep();
    else
        SetValue(Value() + FIncrement);
}

void TSpinEditDouble::DownClick()
{
    if (isReadOnly())
        KitBeep();
    else
        SetValue(Value() - FIncrement);
}

void TSpinEditDouble::stepBy(int ASteps)
{
    // Single steps, so the bounds hold after each one: 9 with an upper bound of 10 and steps of 1
    // stays at 10 after three steps.
    for (; ASteps > 0; --ASteps)
        UpClick();
    for (; ASteps < 0; ++ASteps)
        DownClick();
}

QSize TSpinEditDouble::sizeHint() const
{
    ensurePolished();
    // The bounds with as many decimals as a step gives them ("25.5" for an upper bound of 25.5 and
    // steps of 0.1) and a digit to spare; without bounds, the text shown now.
    const QString sStep = locale().toString(FIncrement, 'g', QLocale::FloatingPointShortest);
    const qsizetype nPoint = sStep.indexOf(locale().decimalPoint());
    // A step shown as "0.1" has 3 characters with the point at 1, which leaves 3 - 1 - 1 = 1
    // decimal; a step of 1 has no point and gives 0.
    const int nDecimals = nPoint < 0 ? 0 : int(sStep.size() - nPoint - 1);
    const QFontMetrics fm(fontMetrics());
    int w = FMinValue == FMaxValue ? fm.horizontalAdvance(text()) : 0;
    for (const double v : {FMinValue, FMaxValue})
        w = std::max(w, fm.horizontalAdvance(locale().toString(v, 'f', nDecimals) + QLatin1Char('0')));
    // Room for the blinking cursor, as Qt's spin boxes keep it.
    w += 2;
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, QSize(w, lineEdit()->sizeHint().height()), this);
}

QSize TSpinEditDouble::minimumSizeHint() const
{
    return sizeHint();
}

QAbstractSpinBox::StepEnabled TSpinEditDouble::stepEnabled() const
{
    // A read-only edit still takes the click, to beep.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State TSpinEditDouble::validate(QString&, int&) const
{
    // Typed characters are checked one by one; the text as a whole is read leniently by Value().
    return QValidator::Acceptable;
}

bool TSpinEditDouble::IsValidChar(QChar AKey) const
{
    const ushort key = AKey.unicode();
    if (!FEditorEnabled)
        return key < 32 && key != 8 && key != 13;
    // Control characters other than Enter pass, so editing keys reach the base class.
    if (key < 32)
        return key != 13;
    return AKey.isDigit() || AKey == QLatin1Char('+') || AKey == QLatin1Char('-') ||
           locale().decimalPoint() == QString(AKey);
}

void TSpinEditDouble::keyPressEvent(QKeyEvent* AEvent)
{
    const QString text = AEvent->text();
    const bool editing = AEvent->key() == Qt::Key_Backspace || AEvent->key() == Qt::Key_Delete;
    if (editing && !FEditorEnabled) {
        AEvent->accept();
        return;
    }
    if (!text.isEmpty() && AEvent->key() != Qt::Key_Up && AEvent->key() != Qt::Key_Down &&
        !(AEvent->modifiers() & Qt::ControlModifier) && !IsValidChar(text.at(0))) {
        KitBeep();
        AEvent->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(AEvent);
}

void TSpinEditDouble::focusInEvent(QFocusEvent* AEvent)
{
    QAbstractSpinBox::focusInEvent(AEvent);
    // With the left button down the focus comes from a click, which places the cursor itself.
    if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TSpinEditDouble::focusOutEvent(QFocusEvent* AEvent)
{
    // Value() is already bounded and would hide the difference, so the raw number is compared.
    // Text within the bounds stays as typed: "1.50" is not rewritten.
    const double value = TypedValue();
    if (CheckValue(value) != value)
        SetValue(value);
    QAbstractSpinBox::focusOutEvent(AEvent);
}
