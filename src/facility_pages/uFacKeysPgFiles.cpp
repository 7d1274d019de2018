// The keys page's table files: the key base's import and export actions, the formats the settings keep
// as the drop-downs' default items, the window's generic import and export with the formats and files
// the settings keep, and the readers and writers of the file page's table files and dropped files.

#include "facility_pages/uFacKeysPg.h"

#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uPathDialog.h"

#include <QAction>

#include <utility>

namespace {

using I = TFacKeyImportKind;
using E = TFacKeyExportKind;

// The view's key format, handed to both ways of importing; null while no document is open, which
// is why the global is tested before it is read.
const TKeyFormat* ViewKeyFormat()
{
    return g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
}

// The ids of the table's columns as key columns.
std::vector<TFacKeyColumnId> KeyColumnIds(const std::vector<int>& AColumns)
{
    std::vector<TFacKeyColumnId> a;
    // The casts are unchecked, so the numbers must already be TFacKeyColumnId values; their order
    // and any repeats are kept.
    for (int n : AColumns)
        a.push_back(TFacKeyColumnId(n));
    return a;
}

// The export kind of a table file of the file page's actions; undefined (nothing written) for others.
E KeyExportKindOf(TFacTableFile AKind)
{
    // BaseQ7T ends as undefined here although it has an export kind, because its action calls
    // DoExport directly instead of coming through ExportFile.
    switch (AKind) {
    case TFacTableFile::ftCsv:
        return E::fkeCsvFile;
    case TFacTableFile::ftExcel:
        return E::fkeMsExcel;
    case TFacTableFile::ftCalc:
        return E::fkeOOCalc;
    case TFacTableFile::ftBaseQ7t:
    case TFacTableFile::ftNone:
        break;
    }
    return E::fkeFacKeyExportUndef;
}

} // namespace

void TfmFacKeysPg::CreateFileActions()
{
    // Shift is read when the action is triggered, not when it is created: held down it passes
    // AClear as false, otherwise the import leaves exactly the keys the files name.
    actImportFromBaseQ7tDB = AddFileAction(true, "actImportFromBaseQ7tDB", tr("Import from BaseQ7T database..."),
                                           [this] { DoImport(I::fkiBaseQ7tDB, !ShiftHeld()); });
    actExportToBaseQ7tDB = AddFileAction(false, "actExportToBaseQ7tDB", tr("Export to BaseQ7T database..."),
                                         [this] { DoExport(E::fkeBaseQ7tDB); });
    // Each action carries the kind the settings name it by, for the drop-down's default item.
    const std::pair<QAction*, int> kinds[] = {
        {actImportFromCsv, int(I::fkiCsvFile)},      {actImportFromMsExcel, int(I::fkiMsExcelFile)},
        {actImportFromOoCalc, int(I::fkiOOCalcFile)}, {actImportFromBaseQ7tDB, int(I::fkiBaseQ7tDB)},
        {actExportToCsv, int(E::fkeCsvFile)},        {actExportToMsExcel, int(E::fkeMsExcel)},
        {actExportToOoCalc, int(E::fkeOOCalc)},       {actExportToBaseQ7tDB, int(E::fkeBaseQ7tDB)}};
    // Import and export kinds are both stored as plain int, so their numbers may coincide;
    // DefaultFileAction keeps them apart by searching one direction's actions. Every pointer in
    // the table is dereferenced, so the file page's own actions must exist before this runs.
    for (const auto& [a, nKind] : kinds)
        a->setData(nKind);
}

void TfmFacKeysPg::SetSheetApps(const TSheetApps& AApps)
{
    // The copy is read later by DroppedFileKind and DoImport, so it has to change together with
    // the enabled states below, or a dropped workbook and the menu would disagree about the same
    // application.
    m_oApps = AApps;
    actImportFromMsExcel->setEnabled(AApps.m_fExcel);
    actExportToMsExcel->setEnabled(AApps.m_fExcel);
    actImportFromOoCalc->setEnabled(AApps.m_fCalc);
    actExportToOoCalc->setEnabled(AApps.m_fCalc);
}

QAction* TfmFacKeysPg::DefaultFileAction(bool AImport) const
{
    const int nKind = AImport ? int(g_pAppSettings->m_nFacKeyImportKind) : int(g_pAppSettings->m_nFacKeyExportKind);
    // Null when no action of that direction carries the saved kind, as with JSON, for which
    // CreateFileActions sets no item.
    for (QAction* a : FileActions(AImport))
        if (a->data().toInt() == nKind)
            return a;
    return nullptr;
}

TFacTableFile TfmFacKeysPg::DroppedFileKind(const QString& AFileName) const
{
    return FacKeyFileOf(AFileName, m_oApps, true);
}

void TfmFacKeysPg::ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear)
{
    ImportFacKeyFile(Facility(), AKind, AFileName, AClear, ViewKeyFormat());
}

void TfmFacKeysPg::ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns)
{
    ExportFacKeys(Facility(), KeyExportKindOf(AKind), AFileName, KeyColumnIds(AColumns));
}

bool TfmFacKeysPg::DoImport(TFacKeyImportKind AKind, bool AClear)
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkOpen;
    request.sFilter = FacKeyImportFilter();
    request.fMultiSelect = true;
    // Only the undefined kind brings the saved file name into the dialog; a kind given by the
    // caller opens it without one.
    if (AKind == I::fkiFacKeyImportUndef) {
        AKind = g_pAppSettings->m_nFacKeyImportKind;
        request.sFileName = g_pAppSettings->m_sFacKeyImportPath;
    }
    // This relies on the order of the enumerators: kinds after JSON are refused. It comes after
    // the settings are read so that a saved kind is checked too.
    if (AKind > I::fkiJsonFile)
        return false;
    request.nFilterIndex = FacKeyImportFilterIndex(AKind);
    const TPathDialogAnswer answer = ExecutePathDialog(Host().DialogParent(this), request);
    if (!answer.fAccepted || answer.aFiles.isEmpty())
        return false;
    // The import itself gets the file names and not AKind, so a changed filter alters only what
    // the settings remember.
    if (answer.nFilterIndex != request.nFilterIndex)
        AKind = FacKeyImportKindOfFilter(answer.nFilterIndex);
    // The cell editor is closed first, since an import with AClear can remove the key whose
    // description is being edited.
    StopCellEdit(false);
    // A failed import returns before the settings are touched, so they keep their earlier kind and
    // file.
    if (!Guarded([&] { ImportFacKeyFiles(Facility(), answer.aFiles, AClear, ViewKeyFormat(), m_oApps); }))
        return false;
    TAppSettings& s = *g_pAppSettings;
    // Of several files the last one is remembered: choosing a.csv and b.csv keeps b.csv. Repeating
    // the same import leaves the settings unmodified.
    if (s.m_nFacKeyImportKind != AKind || s.m_sFacKeyImportPath != answer.aFiles.last()) {
        s.m_nFacKeyImportKind = AKind;
        s.m_sFacKeyImportPath = answer.aFiles.last();
        s.SetModifiedFlag(true);
    }
    return true;
}

bool TfmFacKeysPg::DoExport(TFacKeyExportKind AKind)
{
    QString sFile;
    if (AKind == E::fkeFacKeyExportUndef) {
        AKind = g_pAppSettings->m_nFacKeyExportKind;
        sFile = g_pAppSettings->m_sFacKeyExportPath;
    }
    const int nIndex = FacKeyExportFilterIndex(AKind);
    // Index 0 skips the dialog: the export then runs with the saved path if the kind came from the
    // settings, or with no file name if the caller gave the kind.
    if (nIndex != 0) {
        TPathDialogRequest request;
        request.nKind = TFileDialogKind::dkSave;
        request.sFilter = FacKeyExportFilter();
        request.nFilterIndex = nIndex;
        request.sFileName = sFile;
        const TPathDialogAnswer answer = ExecutePathDialog(Host().DialogParent(this), request);
        if (!answer.fAccepted || answer.aFiles.isEmpty())
            return false;
        // Unlike in DoImport, the kind decides the format written, so a changed filter must
        // replace it, and a filter that stands for no kind ends the export.
        if (answer.nFilterIndex != nIndex) {
            AKind = FacKeyExportKindOfFilter(answer.nFilterIndex);
            if (AKind == E::fkeFacKeyExportUndef)
                return false;
        }
        // Done once the kind is final, so that the extension follows the filter the user ended on.
        sFile = FacKeyFileWithExtension(answer.aFiles.first(), AKind);
    }
    if (!Guarded([&] { ExportFacKeys(Facility(), AKind, sFile, KeyColumnIds(ExportColumns())); }))
        return false;
    TAppSettings& s = *g_pAppSettings;
    // The path compared and kept is the one with its extension settled, not the name as the dialog
    // returned it.
    if (s.m_nFacKeyExportKind != AKind || s.m_sFacKeyExportPath != sFile) {
        s.m_nFacKeyExportKind = AKind;
        s.m_sFacKeyExportPath = sFile;
        s.SetModifiedFlag(true);
    }
    return true;
}
