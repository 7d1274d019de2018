#pragma once

// The rules of a controller's events page without its widgets: the caption of "Read new" with the
// count of unread events, the ring reads that "Read new" and "Read all" start, the copy of a stretch of
// the controller's event ring (across its end), the colours of the rows at the read and write indexes,
// and the export of the table's shown columns with those two rows coloured in workbooks. Plain
// functions, tested without a screen. Main thread only.

#include "devices/uCtrLink.h"
#include "foundation/uCtrTypes.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TBTableExport;
class TCtrEventViewData;

// The caption with the count: cut before its first "(" and its trailing blanks, a blank appended, then
// "(n)" unless the count is unknown (-1). "Read new" with 5 gives "Read new (5)", with -1 "Read new ".
QString ReadNewCaption(const QString& ACaption, int32_t ACount);

// A read of the ring: ACount slots from AIdx on; fUpdateRdIdx moves the controller's read index past
// them.
struct TEvRingRead
{
    int32_t nIdx = 0;
    int32_t nCount = 0;
    bool fUpdateRdIdx = false;
};
// What a read on request needs of the controller object, taken under its converter's lock.
struct TEvRingState
{
    int32_t nWrIdx = -1;
    int32_t nRdIdx = -1;
    int32_t nRingSize = 0;
    int32_t nUnread = -1; // TController::GetEventCount
};
// "Read new": the unread events from the read index on; none when there are none. The caller tells
// "Incorrect event pointers" when either index is unknown (EvIndexesKnown).
bool EvIndexesKnown(const TEvRingState& AState);
std::optional<TEvRingRead> PlanReadNew(const TEvRingState& AState);
// "Read all": the whole ring, oldest slot first (from the write index, 0 when unknown), without moving
// the read index; none for a ring of no slots.
std::optional<TEvRingRead> PlanReadAll(const TEvRingState& AState);

// The rows at the controller's write index (red) and read index (green); the write index wins when
// both fall on one row.
enum class TEvRowMark : uint8_t
{
    ermNone,
    ermRead,
    ermWrite
};
TEvRowMark EventRowMark(int ARow, int ARdRow, int AWrRow);
// (192, 255, 192) for the read row, (255, 192, 192) for the write row, invalid for none.
QColor EventRowMarkColor(TEvRowMark AMark);

// Writes the rows of the events table into an exporter: the captions of AColTags (column ids in the
// list's order), then per row "#" as a number, the date, direction and holder as shown, the event's
// text, the key as shown or "{index}" for an event with a key index and no number. A workbook
// exporter gets the rows ARdRow and AWrRow (table rows; -1 none) coloured. AProgress (row, rows) false
// cancels: the exporter is closed as aborted and false returned. A failure closes it as aborted and
// passes on.
bool ExportEventRows(TCtrEventViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                     const QString& AFileName, int ARdRow, int AWrRow,
                     const std::function<bool(int, int)>& AProgress = {});
