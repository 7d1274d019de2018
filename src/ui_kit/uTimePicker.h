#pragma once

// A time edit that takes typed digits wherever the cursor stands: a digit typed into a section that is
// already full (the "08" of "08:30") replaces the section, as a digit typed over a selected section
// does, where the plain edit would refuse it. Arrow keys, the wheel and the spin buttons work as
// usual. Main thread only.

#include <QTimeEdit>

class TTimePicker : public QTimeEdit
{
    Q_OBJECT
public:
    using QTimeEdit::QTimeEdit;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
};
