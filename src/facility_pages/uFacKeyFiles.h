#pragma once

// The table files of the facility keys page without its widgets: the formats of the generic import and
// export dialogs with their filter indexes, the extension a saved name gets, which reader a file goes to
// by its extension, several files imported as one, and the exports. The page chooses the files and
// the format; the facility reads and writes them. Main thread only.

#include "facility_pages/uFacTreeRules.h"
#include "foundation/uGuiTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TFacility;
class TKeyFormat;

// The spreadsheet applications the desktop has: one registered for workbooks (.xlsx), one for
// spreadsheets (.ods).
struct TSheetApps
{
    bool m_fExcel = false;
    bool m_fCalc = false;
};
// Asked of the desktop once per run.
TSheetApps DesktopSheetApps();

// The filters of the generic dialogs.
QString FacKeyImportFilter();
QString FacKeyExportFilter();
// The filter index of an import kind (kind + 1) and back (index - 1; out of range: undefined).
int FacKeyImportFilterIndex(TFacKeyImportKind AKind);
TFacKeyImportKind FacKeyImportKindOfFilter(int AIndex);
// The filter index of an export kind that writes a file (1 to 5), 0 for the others; back: the kind of
// an index 1 to 5, fkeFacKeyExportUndef for another.
int FacKeyExportFilterIndex(TFacKeyExportKind AKind);
TFacKeyExportKind FacKeyExportKindOfFilter(int AIndex);
// AFileName with the kind's extension when it has none; unchanged otherwise.
QString FacKeyFileWithExtension(const QString& AFileName, TFacKeyExportKind AKind);

// The reader of a file by its extension (any case). ADropped: a workbook goes only to an installed
// application's reader (none when neither is); else to Excel's when Excel is installed or Calc is not,
// and an ".ods" to Calc's when Calc is installed or Excel is not.
TFacTableFile FacKeyFileOf(const QString& AFileName, const TSheetApps& AApps, bool ADropped);

// Reads one file into the facility (its own update and transaction); AClear leaves exactly its keys.
void ImportFacKeyFile(TFacility& AFac, TFacTableFile AKind, const QString& AFileName, bool AClear,
                      const TKeyFormat* AFormat);
// Reads AFiles into the facility as one: one facility update, one transaction; files of other
// extensions are skipped. With AClear the facility keeps exactly the keys the files name; when no file
// can be read at all nothing changes. A failure in any file puts database and memory back as they were
// before the first and raises. The number of files read.
int ImportFacKeyFiles(TFacility& AFac, const QStringList& AFiles, bool AClear, const TKeyFormat* AFormat,
                      const TSheetApps& AApps);
// Writes the facility's keys in the kind's format with the columns ACols (a file kind to AFileName; a
// workbook kind to a new workbook the desktop's application shows); other kinds write nothing.
void ExportFacKeys(const TFacility& AFac, TFacKeyExportKind AKind, const QString& AFileName,
                   const std::vector<TFacKeyColumnId>& ACols);
