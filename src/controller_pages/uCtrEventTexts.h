#pragma once

// The words every table of controller events shows: a text per event type (the application object's
// loaded texts), the finer texts of unknown, fire, security and electro-control events by their
// sub-type and flags, the passage directions, the monitor's own entries, and the date text the quick
// search compares. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDateTime.h"

#include <QString>

// The type's text in the interface language; empty for ceUndef.
QString CtrEventTypeText(TCtrEventType AType);
// "Unknown event" and the raw type code as " 0x" with two upper-case hexadecimal digits.
QString UnknownEventText(const TCtrEvent& AEvent);
// "Unknown event" and the code as " 0x" with at least two upper-case hexadecimal digits.
QString UnknownEventCodeText(uint32_t ACode);
// The alarm texts of a security event's sub-types 0 to 7; empty for another sub-type.
QString AlarmText(int32_t ASubType);
// "Security mode ON" or "Security mode OFF".
QString SecurityModeText(bool AOn);
// "Fire-fighting mode is ON" or "Fire-fighting mode is OFF".
QString FireModeText(bool AOn);
// The text of an electro-control event's sub-type; a sub-type without one by the power's state.
QString ElectroStateText(int32_t ASubType, bool APowerOn);
// The finer text of an unknown, fire, security or electro-control event; empty for other types.
QString DetailedEventText(const TCtrEvent& AEvent);
// The full text of an event: its finer text when it has one, else its type's text.
QString GetEventText(const TCtrEvent& AEvent);
// "In", "Out" or empty (no direction, or the value 3).
QString DirectionText(TPassageDirection ADirect);
// The text of a monitor entry that is no controller event.
QString AppEventText(TAppEventType AType);
// "%d-%s %.2d:%.2d:%.2d": day of the month, the short month name, time; empty for the zero date.
QString GetSearchDateText(TDateTime ADate);
// Whether the settings' global event filter lets events of the type through (off: all).
bool CtrEventFilterPasses(TCtrEventType AType);
// The caption of an event table's column.
QString EventsColumnCaption(int AColId);
