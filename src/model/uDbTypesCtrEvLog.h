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

// The operations themselves are members of TCtrInfo (declared with the record, defined in
// uDbTypesCtrEvLog.cpp and uDbTypesCtrHandBooks.cpp):
//   SetEvLogParams, SetEvLogIdx, SetEvLogShow (stored only when the settings keep the event-log view);
//   EvLogSplitMode, EvLogMinCount, EvLogKeyFormat: the controller's own with individual settings, else
//     the common ones (the key format of the document);
//   GetRealLogDirPath: the absolute log folder; raises EEvLogDirError for a relative folder that leads out
//     of the documents folder and when the folder cannot be created;
//   InitCurrentEventLog: creates the current-file object, gives the controller its compact id text as
//     folder when it has none, and opens the file when the log is enabled;
//   OpenCurrEvLog: opens the current file for appending, continues the read index after the last logged
//     event, and moves the events away when the file's separator or column set differs from the settings;
//   CloseCurrEvLog; UpdateEvLogParams (close, and reopen when enabled);
//   SaveCurrEvLogToArchive: appends the current file's events to the archive of its last date and only
//     then starts the current file afresh; events without a last date go to the backup instead;
//     SaveCurrEvLogToBackup: the same with "ZOZI.csv.old";
//   AddEvLog: appends one event read from a ring position, archiving first when a day or month boundary
//     is crossed and the file holds the minimum count; nothing while there is no current-file object,
//     and a closed file raises;
//   UpdateHandBook (each missing handbook, or all three when forced), RecreateTzsHandBook,
//     RecreateKeysHandBook, RecreateEvMapHandBook, CreateTzsHandBook (each door that has a schedule,
//     zones numbered 1 to 7 per door), CreateKeysHandBook (one row per key of the open key memory; the
//     header alone when it is not open), CreateEvMapHandBook.

// True when ADir, resolved as GetRealLogDirPath resolves it, stays inside the documents folder: the
// test applied to a folder that comes from a file rather than from the user.
bool IsEvLogDirInsideDocDir(const QString& ADir);

// ---- handbooks (ANSI code page, CR LF, the CSV separator after every field, written anew) ----
inline constexpr const char* TzsHandBookName = "tz.csv";
inline constexpr const char* KeysHandBookName = "keys.csv";
inline constexpr const char* EvMapHandBookName = "ev_map.csv";
