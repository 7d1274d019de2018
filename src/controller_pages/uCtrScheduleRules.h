#pragma once

// The schedule page's rules apart from its widgets: the zones of its three lists changed through the
// controller record (reset in one transaction, copied between lists, toggled, checked, edited in their
// cells), the files dropped on a list, the two clocks as the page shows them, and the desktop's date
// and time settings program. Main thread only.

#include "devices/uController.h"
#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TCtrInfo;
struct TDbTimeZone;

// ---- zones ---------------------------------------------------------------------------------------

// The zone of row AIdx of a list, or null when the list has no such row.
const TDbTimeZone* ScheduleTz(const TCtrInfo& ACtrI, TTzListId AList, int AIdx);
// Whether the zone of a row is in step with the controller (its sync bit set).
bool ScheduleTzInSync(const TCtrInfo& ACtrI, TTzListId AList, int AIdx);
// Bit i for row i.
uint32_t TzRowsMask(const std::vector<int>& ARows);

// Disables the zones of ARows and sets them to 00:00-23:59 on every day without a description (a mode
// zone also to cmInactive), in one bracket and one transaction; on an error nothing is kept.
void ResetScheduleTzs(TCtrInfo& ACtrI, TTzListId AList, const std::vector<int>& ARows);
// Copies the zones of ARows (ascending) of ASrc onto ADest from row ADestIdx on (0 for -1), as they were
// before the copy, so an overlapping drop on the same list copies each source zone once; rows past the
// destination's end are dropped; descriptions stay. A mode zone takes its source's mode.
void CopyScheduleTzs(TCtrInfo& ACtrI, TTzListId ASrc, const std::vector<int>& ARows, TTzListId ADest,
                     int ADestIdx);
// Switches the enabled flag of one zone.
void ToggleScheduleTz(TCtrInfo& ACtrI, TTzListId AList, int AIdx);
// "Check all"/"Uncheck all": a door list keeps its sync bits, the mode list clears those it changes.
void EnableAllScheduleTzs(TCtrInfo& ACtrI, TTzListId AList, bool AEnable);
// A new begin (AEnd false) or end time of one zone, its other values kept.
void SetScheduleTzTime(TCtrInfo& ACtrI, TTzListId AList, int AIdx, bool AEnd, int AHour, int AMinute);
void SetScheduleTzDescription(TCtrInfo& ACtrI, TTzListId AList, int AIdx, const QString& AText);

// ---- files dropped on a list -----------------------------------------------------------------------

enum class TTzFileKind : uint8_t
{
    tfkNone,
    tfkCsv,
    tfkExcel,
    tfkCalc
};
// By the extension in lower case: ".csv", ".xlsx"/".xls" (workbooks), ".ods"; any other: none.
TTzFileKind TzFileKind(const QString& AFile);
// Imports the files in their order into AList; AClear (Shift not held) only for the first file read,
// so later files never reset zones. Files of no known kind are skipped. An importer's error ends the
// drop and passes on. The number of files read.
int ImportDroppedTzFiles(TCtrInfo& ACtrI, TTzListId AList, const QStringList& AFiles, bool AClear);

// ---- the clocks ------------------------------------------------------------------------------------

// What the page copies of the controller object under the converter's lock.
struct TCtrClockState
{
    TSystemTime rClock;
    bool fStopped = false;
    int64_t nDiff = 0; // seconds between the two clocks; INT64_MIN when the controller's is no date
};
// The controller clock's text and look.
struct TCtrClockView
{
    QString sText;
    bool fRed = false;  // an invalid date: the raw fields
    bool fBold = false; // running and off by more than the allowed seconds
};
// The controller's clock now (nullopt: the controller is not open). The controller object keeps the
// difference without its sign, so the side is taken from the clock as read: the shown time is the one
// of Now plus or minus the difference that lies nearer to it.
TCtrClockView CtrClockView(const std::optional<TCtrClockState>& AState, TDateTime ANow, int32_t ASyncClockSec);
// "dd.mm.yyyy hh:nn:ss ddd".
QString ScheduleClockText(TDateTime ATime);

// The desktop's date and time settings: "gnome-control-center datetime" or "systemsettings kcm_clock",
// whichever is found along PATH first; nullopt when neither is.
struct TProgramCall
{
    QString sProgram;
    QStringList aArgs;
};
std::optional<TProgramCall> DateTimeSettingsProgram();
