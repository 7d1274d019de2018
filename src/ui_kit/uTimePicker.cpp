/*
 * Looks at the digits around the cursor before the base class gets the key, and selects the
 * section if it is full.
 */
#include "ui_kit/uTimePicker.h"

#include <QKeyEvent>
#include <QLineEdit>

void TTimePicker::keyPressEvent(QKeyEvent* AEvent)
{
    const QString sTyped = AEvent->text();
    if (sTyped.size() == 1 && sTyped.at(0).isDigit() && !lineEdit()->hasSelectedText()) {
        // The digits of the section the cursor stands in or beside.
        const QString sText = lineEdit()->text();
        const int nCursor = lineEdit()->cursorPosition();
        int nBegin = nCursor;
        int nEnd = nCursor;
        while (nBegin > 0 && sText.at(nBegin - 1).isDigit())
            --nBegin;
        while (nEnd < sText.size() && sText.at(nEnd).isDigit())
            ++nEnd;
        // In "08:30" with the cursor at 1 the run spans 0 to 2, so the section is full; in "8:30"
        // it has one digit and still takes another.
        if (nEnd - nBegin >= 2)
            setSelectedSection(currentSection());
    }
    QTimeEdit::keyPressEvent(AEvent);
}
