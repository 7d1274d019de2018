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

// "MTWTFSS" (localisable) with "-" for every clear bit; character i stands for bit i-1.
QString TzDowsToStr(uint8_t ADows);
// False for an empty text; else the bits of the first seven characters that are not "-".
bool TryStrToTzDows(const QString& AText, uint8_t& VDows);
QString TzTimeToStr(int AHour, int AMinute);
// Two numbers separated by ":" (not range-checked); false otherwise.
bool TryStrToTzTime(const QString& AText, int& VHour, int& VMinute);

// Zones of a list: 7 for the door lists, 2 for the mode list, 0 for any other id.
int TzListCount(TTzListId AListId);

// A new "Brelvapp.TimeZones" object with the zones of the list whose bit is set in ATZMask.
TJSONObject ExportTZsToJson(const TCtrInfo& ACtrI, TTzListId ASetKind, uint32_t ATZMask);
// Pastes the entries onto consecutive zones from AIdx; entries past the last zone are ignored.
void ImportTZsFromJson(TCtrInfo& ACtrI, const TJSONValue& AJson, TTzListId ASetKind, int AIdx);

// The list as a table: a title row of captions, then one row per zone.
void ExportTZs(const TCtrInfo& ACtrI, TTzListId AListId, const QString& Filename, TBTableExport& Exporter,
               const std::vector<TCtrTzColumnId>& ACols);
void ExportTZsToCsv(const TCtrInfo& ACtrI, TTzListId AListId, const QString& Filename,
                    const std::vector<TCtrTzColumnId>& ACols);
// Reads the list from a table (title row by captions, else columns 1 to 8 in order); with AClear the
// zones the table does not reach are reset.
void ImportTZs(TCtrInfo& ACtrI, TTzListId AListId, const QString& AFilename, TBTableImport& Importer, bool AClear);
void ImportTZsFromCsv(TCtrInfo& ACtrI, TTzListId AListId, const QString& AFilename, bool AClear);

// The column caption as tables show it ("#", "Enabled", "Days of week", ...), and the column of a
// caption (exact, case-sensitive); ctzciUndef for none.
QString TzColumnCaption(TCtrTzColumnId AColId);
TCtrTzColumnId FindTzColumnId(const QString& ACaption);
