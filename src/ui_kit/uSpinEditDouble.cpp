#include "ui_kit/uSpinEditDouble.h"

#include "ui_kit/uGuiUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

TSpinEditDouble::TSpinEditDouble(QWidget* AParent) : QAbstractSpinBox(AParent)
{
    lineEdit()->setText(QStringLiteral("0"));
    setKeyboardTracking(true);
}

void TSpinEditDouble::SetEditorEnabled(bool Value)
{
    FEditorEnabled = Value;
    lineEdit()->setReadOnly(isReadOnly() || !Value);
}

double TSpinEditDouble::Value() const
{
    bool ok = false;
    const double value = locale().toDouble(text(), &ok);
    return ok ? value : FMinValue;
}

void TSpinEditDouble::SetValue(double AValue)
{
    lineEdit()->setText(locale().toString(CheckValue(AValue), 'g', QLocale::FloatingPointShortest));
}

double TSpinEditDouble::CheckValue(double AValue) const
{
    if (FMaxValue != FMinValue) {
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
    for (; ASteps > 0; --ASteps)
        UpClick();
    for (; ASteps < 0; ++ASteps)
        DownClick();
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
    if (FAutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TSpinEditDouble::focusOutEvent(QFocusEvent* AEvent)
{
    const double value = Value();
    if (CheckValue(value) != value)
        SetValue(value);
    QAbstractSpinBox::focusOutEvent(AEvent);
}
