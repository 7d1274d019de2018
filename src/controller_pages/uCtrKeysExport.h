#pragma once

// The key export of a controller's keys page without its widgets: the targets with their captions,
// the save dialog's filter and the kind that follows the chosen filter, the extension a bare file
// name gets, the entries of the export tool menu, what the generic export starts from, the remembered
// target, and the export itself into a file, a new workbook, the external Korvo key database or a
// BaseQ7T key base. Plain functions, tested without a screen. Main thread only.

#include "foundation/uGuiTypes.h"
#include "model/uCtrKeysKorvoExport.h"
#include "model/uDbTypesCtrInfo.h"

#include <QString>

#include <optional>
#include <vector>

class TAppSettings;

// The targets in the order of the export menus: CSV file, running Excel, Excel file, running Calc,
// Calc file, JSON, Korvo, BaseQ7T.
std::vector<TCtrKeyExportKind> CtrKeyExportMenuKinds();
// The action's caption ("Export to CSV file..." ...); the Excel 97-2003 file has none of its own.
QString CtrKeyExportCaption(TCtrKeyExportKind AKind);

// Whether the target's action is enabled: the CSV file while the key table has rows, the others always
// (the workbooks are written without the office programs; a new workbook opens in the desktop's
// program for its type).
bool CtrKeyExportEnabled(TCtrKeyExportKind AKind, int ARows);

// A target written to a file the user names (every kind but the running applications).
bool CtrKeyExportNeedsFile(TCtrKeyExportKind AKind);
// The save dialog's filter, its entry of a kind (1-based; 0 for none) and the kind of an entry
// (ckeCtrKeyExportUndef for one outside the list).
QString CtrKeyExportFilter();
int CtrKeyExportFilterIndex(TCtrKeyExportKind AKind);
TCtrKeyExportKind CtrKeyExportKindOfFilter(int AIndex);
// AName with the kind's extension (".csv", ".xlsx" ...) added when it has none.
QString CtrKeyExportFileName(const QString& AName, TCtrKeyExportKind AKind);

// What an export starts from: the kind given with no file, or for the generic export
// (ckeCtrKeyExportUndef) the remembered kind and file. Nothing when nothing is remembered: no kind,
// or a file kind without its file (the settings' first default, before any export was made).
struct TCtrKeyExportStart
{
    TCtrKeyExportKind nKind;
    QString sFile;
};
std::optional<TCtrKeyExportStart> CtrKeyExportStart(TCtrKeyExportKind AKind, const TAppSettings& ASettings);
// Remembers the target (the running applications with no file) and flags the settings as modified
// when it differs from the one remembered; true then.
bool RememberCtrKeyExport(TAppSettings& ASettings, TCtrKeyExportKind AKind, const QString& AFile);

// The progress dialog's caption: "Exporting keys to "<file>"..." ("Excel" or "OpenOffice" for a new
// workbook), "Export keys to Korvo Database..." for the Korvo database; empty for JSON, which is
// written at once.
QString CtrKeyExportProgressCaption(TCtrKeyExportKind AKind, const QString& AFile);

// The callbacks of one export.
struct TCtrKeyExportHooks
{
    TKeyProgressProc fnProgress;
    TKorvoRewriteQuestion fnAskRewrite; // the Korvo database's question
    QString sKorvoPassword;             // the Korvo database's SYSDBA password
};
// Writes the key memory to the target: the table kinds with the columns ACols (the key table's shown
// columns in their order), JSON as a controller document of keys, the Korvo database and the BaseQ7T
// key base with holder names and comments. Raises on failure; false when stopped or cancelled.
bool ExportCtrKeys(TCtrInfo& ACtrI, TCtrKeyExportKind AKind, const QString& AFile,
                   const std::vector<TCtrKeyColumnId>& ACols, const TCtrKeyExportHooks& AHooks);
