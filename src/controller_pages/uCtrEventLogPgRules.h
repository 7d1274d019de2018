#pragma once

// The rules of a controller's event-log page without its widgets: the archives of the controller's
// event-log folder ("VN" + day, month, year or month, year + ".csv", ascending by date; other names
// and invalid dates skipped), the entries of the page's drop-down ("None", "Current", one per archive)
// with the file, title and date each stands for, which entry a remembered choice names, the export of
// the shown columns, and the application variables of a logged event. Plain functions, tested without
// a screen. Main thread only.

#include "foundation/uCtrEventLog.h"
#include "foundation/uDateTime.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TBTableExport;
class TCtrEvLogViewData;
class TKeyFormat;
enum class TAppVarKind : uint8_t;
struct TAppVarValue;

struct TLogEvFileInfo
{
    QString m_sFileName;    // without folder
    TDateTime m_dtDate = 0; // the day of a daily archive, the first day of the month of a monthly one
};

// The date an archive's name stands for; 0 for a name that is no archive's.
TDateTime ArchiveFileDate(const QString& AName);
// The archives among the files of a folder, ascending by date (file-system order among equal dates).
std::vector<TLogEvFileInfo> ListLogArchives(const QString& ADir);
// The first archive of the same day as ADate, -1 when none.
int FindLogDate(const std::vector<TLogEvFileInfo>& AList, TDateTime ADate);

// The drop-down's entries: 0 "None", 1 "Current", 2 and above the archive AIdx - 2.
enum : int
{
    kLogShowNone = 0,
    kLogShowCurrent = 1,
    kLogShowFirstArchive = 2
};
// The entry a remembered choice names: "None" without showing, "Current" for the date 0, else the
// archive of that day; -1 when that archive is gone.
int RememberedLogShow(bool AShowEnabled, TDateTime AShowDate, const std::vector<TLogEvFileInfo>& AList);

// What an entry shows: the file's path (empty for "None"), the title and the date (0 for "None" and
// "Current").
struct TLogShowTarget
{
    QString sPath;
    QString sTitle;
    TDateTime dtDate = 0;
};
TLogShowTarget LogShowTarget(int AIdx, const QString& ADir, const std::vector<TLogEvFileInfo>& AList);
// The drop-down's texts: "None", "Current", then the archives' dates.
QStringList LogShowItems(const std::vector<TLogEvFileInfo>& AList);
// The date a choice is remembered with: the present one for "None", 0 for "Current", else the archive's.
TDateTime LogShowDateToStore(int AIdx, TDateTime APresent, const std::vector<TLogEvFileInfo>& AList);

// Writes the rows of the event-log table into an exporter: the captions of AColTags (column ids in the
// list's order), then per row the cells as shown (the event's full text). AProgress (row, rows) false
// cancels: the exporter is closed as aborted and false returned. A failure closes it as aborted and
// passes on.
bool ExportEvLogRows(TCtrEvLogViewData& AData, const std::vector<int>& AColTags, TBTableExport& AExporter,
                     const QString& AFileName, const std::function<bool(int, int)>& AProgress = {});

// The value of an application variable of a logged event; false for the variables it has none of.
// The key number is read with AKeyFmt (the controller's event-log key format), else given as text.
bool EvLogRecVarValue(TAppVarKind AVar, const TEvLogRec& ARec, const TKeyFormat* AKeyFmt, TAppVarValue& VValue);
