#pragma once

// The event-log side of a controller record: its event-log settings with write-through, the folder of
// its log, the life cycle of the current log file (open, append, archive by day or month, set aside as
// ".old" when its layout changed, close) and the three handbooks written beside the log ("tz.csv",
// "keys.csv", "ev_map.csv"). Main thread only.
//
// Folders: a relative folder (the controller's own or the common one) lies under the documents folder
// and may not climb out of it; an absolute folder is taken as the user set it. Folder and file errors
// raise exceptions; the record keeps its settings.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uException.h"

#include <QString>
#include <cstdint>

class TCtrInfo;
class TKeyFormat;
struct TCtrEvent;

// A log folder that cannot be used: outside the documents folder, or not creatable.
class EEvLogDirError : public Exception
{
public:
    using Exception::Exception;
};

// The event code written to the log's Event column and listed in "ev_map.csv" (0 to 34, not the
// ordinal); ceUndef gives 0.
uint8_t CtrEventTypeToCode(TCtrEventType AType);
// The bit of the type's code in a 64-bit event mask (the general event filter, event triggers).
uint64_t CtrEventTypeToBit(TCtrEventType AType);

// ---- settings (write through when the database is open) ----
// The seven settings in one update; false when nothing changed.
bool SetEvLogParams(TCtrInfo& ACtrI, bool AEnabled, bool AIndividual, const QString& ADir, int32_t AMin,
                    TEvLogSplitMode ASplit, TKeyFormat* AKeyFmt, int32_t AReadIdx);
bool SetEvLogIdx(TCtrInfo& ACtrI, int32_t Value);
// Stored in the database only when the settings keep the event-log view between sessions.
bool SetEvLogShow(TCtrInfo& ACtrI, bool AShow, TDateTime ADate);

// The split mode, minimum and key format in force: the controller's own with individual settings, else
// the common ones (the key format of the document).
TEvLogSplitMode EvLogSplitMode(const TCtrInfo& ACtrI);
int32_t EvLogMinCount(const TCtrInfo& ACtrI);
TKeyFormat* EvLogKeyFormat(const TCtrInfo& ACtrI);

// The controller's log folder, absolute. ACanCreate creates it with its parents. Raises
// EEvLogDirError for a relative folder that leads out of the documents folder and when the folder
// cannot be created.
QString GetRealLogDirPath(const TCtrInfo& ACtrI, bool ACanCreate);
// True when ADir, resolved as GetRealLogDirPath resolves it, stays inside the documents folder: the
// test applied to a folder that comes from a file rather than from the user.
bool IsEvLogDirInsideDocDir(const QString& ADir);

// ---- the current file ----
// Creates the current-file object when there is none, gives the controller its compact id text as its
// folder when it has none, and opens the file when the log is enabled.
void InitCurrentEventLog(TCtrInfo& ACtrI);
// Opens the current file for appending (creating folder and file), continues the read index after the
// last logged event, and moves the file's events away when its separator or column set differs from
// the settings. Raises 'Cannot create folder "%s"' or the operating-system error.
void OpenCurrEvLog(TCtrInfo& ACtrI);
void CloseCurrEvLog(TCtrInfo& ACtrI);
// Closes and, when the log is enabled, reopens the file with the current settings.
void UpdateEvLogParams(TCtrInfo& ACtrI);
// Appends the current file's events to the archive of its last date (nothing when it has no dated
// event), then starts the current file afresh with the current layout. The current file is cleared
// only once the archive holds its events.
void SaveCurrEvLogToArchive(TCtrInfo& ACtrI);
// Appends the current file's events to "ZOZI.csv.old", then starts the current file afresh.
void SaveCurrEvLogToBackup(TCtrInfo& ACtrI);
// Appends one event read from ring position AEvIdx; archives first when a day or month boundary is
// crossed and the file holds the minimum count. Nothing happens while there is no current-file
// object; a closed file raises.
void AddEvLog(TCtrInfo& ACtrI, int32_t AEvIdx, const TCtrEvent& AEvent);

// ---- handbooks (ANSI code page, CR LF, the CSV separator after every field, written anew) ----
inline constexpr const char* TzsHandBookName = "tz.csv";
inline constexpr const char* KeysHandBookName = "keys.csv";
inline constexpr const char* EvMapHandBookName = "ev_map.csv";

// Writes each handbook that is missing in the log folder, or all three with AForce.
void UpdateHandBook(TCtrInfo& ACtrI, bool AForce);
void RecreateTzsHandBook(TCtrInfo& ACtrI);
void RecreateKeysHandBook(TCtrInfo& ACtrI);
void RecreateEvMapHandBook(TCtrInfo& ACtrI);
// The schedule zones of each door that has a schedule, numbered 1 to 7 per door.
void CreateTzsHandBook(const TCtrInfo& ACtrI, const QString& Path);
// One row per key of the open key memory; the header alone when the key memory is not open.
void CreateKeysHandBook(TCtrInfo& ACtrI, const QString& APath);
void CreateEvMapHandBook(const QString& Path);
