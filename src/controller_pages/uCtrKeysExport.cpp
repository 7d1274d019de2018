/*
 * Maps each export target to its caption, save dialog entry, file extension and progress text, and
 * runs the export by passing the controller to the writer for that target. One table,
 * ExportFileKinds, ties the kinds to the dialog's filter entries, and the file name, start and
 * remember functions work through it. A generic export is first resolved to a concrete kind by
 * CtrKeyExportStart, because ExportCtrKeys writes nothing for the undefined kind. The functions
 * keep no state of their own; what is remembered lives in the settings passed in.
 */
#include "controller_pages/uCtrKeysExport.h"

#include "controller_pages/uCtrEventPageKit.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "model/uCtrKeyBaseExport.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using E = TCtrKeyExportKind;

// The save dialog's entries, in order, with their extensions.
struct TExportFileKind
{
    E nKind;
    const char* sExt;
};
// The position here plus one is the filter index, so the order must match the pairs in
// CtrKeyExportFilter: .xlsx at position 1 is entry 2. A kind left out of this table counts as one
// that needs no file.
constexpr TExportFileKind ExportFileKinds[] = {
    {E::ckeCsvFile, ".csv"},     {E::ckeMsExcelFile, ".xlsx"}, {E::ckeMsExcel8File, ".xls"}, {E::ckeOOCalcFile, ".ods"},
    {E::ckeKorvoDB, ".gdb"},     {E::ckeBaseQ7tDB, ".dbf"},    {E::ckeJsonFile, ".json"},
};

} // namespace

std::vector<TCtrKeyExportKind> CtrKeyExportMenuKinds()
{
    return {E::ckeCsvFile,    E::ckeMsExcel,  E::ckeMsExcelFile, E::ckeOOCalc,
            E::ckeOOCalcFile, E::ckeJsonFile, E::ckeKorvoDB,     E::ckeBaseQ7tDB};
}

QString CtrKeyExportCaption(TCtrKeyExportKind AKind)
{
    // QT_TRANSLATE_NOOP only marks the text for extraction; the lookup happens in the translate
    // call at the end, which must use the same context.
    const char* s = nullptr;
    switch (AKind) {
    case E::ckeCsvFile:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to CSV file...");
        break;
    case E::ckeMsExcel:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Open in the spreadsheet program (.xlsx)");
        break;
    case E::ckeMsExcelFile:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to Microsoft Excel file...");
        break;
    case E::ckeOOCalc:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to LibreOffice Calc");
        break;
    case E::ckeOOCalcFile:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to LibreOffice Calc file...");
        break;
    case E::ckeJsonFile:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to JSON file...");
        break;
    case E::ckeKorvoDB:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to Korvo database…");
        break;
    case E::ckeBaseQ7tDB:
        s = QT_TRANSLATE_NOOP("TfmCtrKeysPg", "Export to BaseQ7T database...");
        break;
    default:
        return QString();
    }
    return QCoreApplication::translate("TfmCtrKeysPg", s);
}

bool CtrKeyExportEnabled(TCtrKeyExportKind AKind, int ARows)
{
    return AKind != E::ckeCsvFile || ARows > 0;
}

bool CtrKeyExportNeedsFile(TCtrKeyExportKind AKind)
{
    return CtrKeyExportFilterIndex(AKind) != 0;
}

QString CtrKeyExportFilter()
{
    // Caption and mask alternate, separated by bars, and a translation must keep that structure
    // and order too, or the chosen entry would yield another kind.
    return QCoreApplication::translate(
        "TfmCtrKeysPg", "CSV file (*.csv)|*.csv|Microsoft Excel file (*.xlsx)|*.xlsx|Microsoft Excel 97-2003 (*.xls)|*.xls|"
                        "LibreOffice Calc (*.ods)|*.ods|Korvo database (*.gdb)|*.gdb|BaseQ7T database (*.dbf)|*.dbf|"
                        "JSON file (*.json)|*.json");
}

int CtrKeyExportFilterIndex(TCtrKeyExportKind AKind)
{
    for (size_t i = 0; i < std::size(ExportFileKinds); ++i)
        if (ExportFileKinds[i].nKind == AKind)
            return int(i) + 1;
    return 0;
}

TCtrKeyExportKind CtrKeyExportKindOfFilter(int AIndex)
{
    // Checked before the table is indexed: with seven entries, 7 gives JSON, while 0 and 8 give
    // the undefined kind.
    if (AIndex < 1 || AIndex > int(std::size(ExportFileKinds)))
        return E::ckeCtrKeyExportUndef;
    return ExportFileKinds[AIndex - 1].nKind;
}

QString CtrKeyExportFileName(const QString& AName, TCtrKeyExportKind AKind)
{
    const int n = CtrKeyExportFilterIndex(AKind);
    // Any suffix counts, not just the kind's own: "keys" becomes "keys.csv" for CSV, but "keys.v2"
    // stays as it is.
    if (n == 0 || AName.isEmpty() || !QFileInfo(AName).suffix().isEmpty())
        return AName;
    return AName + QLatin1String(ExportFileKinds[n - 1].sExt);
}

std::optional<TCtrKeyExportStart> CtrKeyExportStart(TCtrKeyExportKind AKind, const TAppSettings& ASettings)
{
    // The file is left empty even for a file kind, so the caller still has to obtain a name.
    if (AKind != E::ckeCtrKeyExportUndef)
        return TCtrKeyExportStart{AKind, QString()};
    const TCtrKeyExportKind nKind = ASettings.m_nCtrKeyExportKind;
    if (nKind == E::ckeCtrKeyExportUndef || (CtrKeyExportNeedsFile(nKind) && ASettings.m_sCtrKeyExportPath.isEmpty()))
        return std::nullopt;
    return TCtrKeyExportStart{nKind, CtrKeyExportNeedsFile(nKind) ? ASettings.m_sCtrKeyExportPath : QString()};
}

bool RememberCtrKeyExport(TAppSettings& ASettings, TCtrKeyExportKind AKind, const QString& AFile)
{
    // Dropping the file for a kind that needs none keeps a stray name from looking like a change;
    // it also clears the path remembered for an earlier file target.
    const QString sFile = CtrKeyExportNeedsFile(AKind) ? AFile : QString();
    if (ASettings.m_nCtrKeyExportKind == AKind && ASettings.m_sCtrKeyExportPath == sFile)
        return false;
    ASettings.m_nCtrKeyExportKind = AKind;
    ASettings.m_sCtrKeyExportPath = sFile;
    ASettings.SetModifiedFlag(true);
    return true;
}

QString CtrKeyExportProgressCaption(TCtrKeyExportKind AKind, const QString& AFile)
{
    switch (AKind) {
    case E::ckeJsonFile:
    case E::ckeCtrKeyExportUndef:
        return QString();
    case E::ckeKorvoDB:
        return QCoreApplication::translate("TfmCtrKeysPg", "Export keys to Korvo Database...");
    case E::ckeMsExcel:
    case E::ckeOOCalc:
        return Format(QCoreApplication::translate("TfmCtrKeysPg", "Exporting keys to \"%s\"..."),
                      {EventsSheetName(AKind == E::ckeMsExcel, QString())});
    default:
        return Format(QCoreApplication::translate("TfmCtrKeysPg", "Exporting keys to \"%s\"..."), {AFile});
    }
}

bool ExportCtrKeys(TCtrInfo& ACtrI, TCtrKeyExportKind AKind, const QString& AFile,
                   const std::vector<TCtrKeyColumnId>& ACols, const TCtrKeyExportHooks& AHooks)
{
    // The table writers report a stop only through the callback's answer.
    bool fStopped = false;
    // Holds references to this call's locals and hooks, so it must not be kept beyond the export.
    // Without a progress hook the export simply goes on.
    const TKeyProgressProc fnProgress = [&](const TCtrInfo* ACtr, int64_t ACur, int64_t ATotal) {
        const bool fGo = !AHooks.fnProgress || AHooks.fnProgress(ACtr, ACur, ATotal);
        // A stop sticks: a later call answered with true does not clear it.
        fStopped = fStopped || !fGo;
        return fGo;
    };
    switch (AKind) {
    case E::ckeCsvFile:
        ACtrI.ExportKeysToCsv(AFile, ACols, fnProgress);
        break;
    case E::ckeMsExcelFile:
    case E::ckeMsExcel8File:
        ACtrI.ExportKeysToExcel(AFile, AKind == E::ckeMsExcel8File, ACols, fnProgress);
        break;
    case E::ckeMsExcel:
        ACtrI.ExportKeysToExcel(QString(), false, ACols, fnProgress);
        break;
    case E::ckeOOCalcFile:
        ACtrI.ExportKeysToOoCalc(AFile, ACols, fnProgress);
        break;
    case E::ckeOOCalc:
        ACtrI.ExportKeysToOoCalc(QString(), ACols, fnProgress);
        break;
    case E::ckeJsonFile:
        // Takes no progress callback, so this kind cannot be stopped and returns true unless it
        // raises.
        ACtrI.ExportKeysToJsonFile14(AFile);
        break;
    case E::ckeKorvoDB:
        // The writer's own result is returned here, so fStopped plays no part for this target.
        return ExportKeysToKorvoDb(ACtrI, AFile, AHooks.sKorvoPassword, fnProgress, AHooks.fnAskRewrite);
    case E::ckeBaseQ7tDB:
        ExportKeysToQX58(ACtrI, AFile, true, true, fnProgress);
        break;
    case E::ckeCtrKeyExportUndef:
        return false;
    }
    return !fStopped;
}
