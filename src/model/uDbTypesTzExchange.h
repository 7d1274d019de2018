#pragma once

// A controller's time zones as a JSON list (the clipboard's "Brelvapp.TimeZones" payload) and as a
// table (CSV, or any TBTableExport/TBTableImport). Three lists: the seven zones of the first door
// (TzListIdInOut), of the second door (TzListIdOut, only for a controller that has it) and the two
// mode zones (TzListIdMode). Changes go through the record's time-zone setters inside its update
// bracket and, when the database is open, one transaction. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uJson.h"

#include <QString>
#include <cstdint>
#include <vector>

class TCtrInfo;
class TBTableExport;
class TBTableImport;

// Zones of a list: 7 for the door lists, 2 for the mode list, 0 for any other id.
int TzListCount(TTzListId AListId);
// The mode of a mode zone as tables show it: the mode's name above cmNormal, else "Not active".
QString TzModeText(TCtrMode AMode);

// The operations are members of TCtrInfo (defined in uDbTypesTzExchange.cpp):
//   TzDowsToStr: "MTWTFSS" (localisable) with "-" for every clear bit, character i for bit i-1;
//   TryStrToTzDows: false for an empty text, else the bits of the first seven characters not "-";
//   TzTimeToStr: "%.2d:%.2d"; TryStrToTzTime: two numbers separated by ":" (not range-checked);
//   ExportTZsToJson: a new "Brelvapp.TimeZones" object with the zones whose bit is set in the mask;
//   ImportTZsFromJson: pastes the entries onto consecutive zones from an index (entries past the last
//     zone are ignored; a value that changes a zone clears its sync bit);
//   ExportTZs, ExportTZsToCsv: a title row of captions, then one row per zone;
//   ImportTZs, ImportTZsFromCsv: the title row by captions, else columns 1 to 8 in order; with the
//     clear option the zones the table does not reach are reset.

// The column caption as tables show it ("#", "Enabled", "Days of week", ...), and the column of a
// caption (exact, case-sensitive); ctzciUndef for none.
QString TzColumnCaption(TCtrTzColumnId AColId);
TCtrTzColumnId FindTzColumnId(const QString& ACaption);
