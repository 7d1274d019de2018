#pragma once

// A spin edit for floating-point values (lock times in tenths of a second shown as seconds, for
// example): bounds, an increment, and the value read from and written to the text in the locale's
// number format. Equal bounds mean no bounds. Main thread only.

#include <QAbstractSpinBox>

class TSpinEditDouble : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit TSpinEditDouble(QWidget* AParent = nullptr);

    double MinValue() const { return FMinValue; }
    void SetMinValue(double Value)
    {
        FMinValue = Value;
        updateGeometry();
    }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double Value)
    {
        FMaxValue = Value;
        updateGeometry();
    }
    double Increment() const { return FIncrement; }
    void SetIncrement(double Value)
    {
        FIncrement = Value;
        updateGeometry();
    }
    // When off, the text cannot be typed, pasted or cut; the buttons and arrow keys still step.
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }

    // The text as a number held to the bounds (CheckValue), whether or not the edit lost the focus
    // since it was typed; MinValue when it is none.
    double Value() const;
    // Writes CheckValue(AValue) in the locale's shortest form.
    void SetValue(double AValue);
    double CheckValue(double AValue) const;
    void UpClick();
    void DownClick();
    bool IsValidChar(QChar AKey) const;
    // The inner edit (its text, cursor and selection).
    QLineEdit* Edit() const { return lineEdit(); }

    void stepBy(int ASteps) override;
    // Wide enough for the widest value within the bounds (and for the text as it is).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& AInput, int& APos) const override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    // The text as a number, unbounded; MinValue when it is none.
    double TypedValue() const;

    double FMinValue = 0;
    double FMaxValue = 0;
    double FIncrement = 1.0;
    bool FEditorEnabled = true;
    bool FAutoSelect = true;
};
