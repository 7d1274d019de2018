// The keys page's table files: its import and export actions, the tool bar's drop-down menus, the
// window's generic import and export with the formats and files the settings keep, and dropped files.

#include "facility_pages/uFacKeysPg.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QMenu>

namespace {

using I = TFacKeyImportKind;
using E = TFacKeyExportKind;

const TKeyFormat* ViewKeyFormat()
{
    return g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
}

} // namespace

void TfmFacKeysPg::CreateFileActions()
{
    // Each action carries the kind the settings name it by, for the drop-down's default item.
    const auto action = [this](const char* AName, const QString& ACaption, int AKind, auto&& AWork) {
        auto* a = new QAction(ACaption, this);
        a->setObjectName(QLatin1String(AName));
        a->setData(AKind);
        connect(a, &QAction::triggered, this, std::forward<decltype(AWork)>(AWork));
        return a;
    };
    actImportFromCsv = action("actImportFromCsv", tr("Import from CSV..."), int(I::fkiCsvFile),
                              [this] { DoImportFile(TFacKeyFile::kfCsv, ShiftHeld()); });
    actImportFromMsExcel = action("actImportFromMsExcel", tr("Import from Microsoft Excel..."), int(I::fkiMsExcelFile),
                                  [this] { DoImportFile(TFacKeyFile::kfExcel, ShiftHeld()); });
    actImportFromOoCalc = action("actImportFromOoCalc", tr("Import from LibreOffice Calc..."), int(I::fkiOOCalcFile),
                                 [this] { DoImportFile(TFacKeyFile::kfCalc, ShiftHeld()); });
    actImportFromBaseQ7tDB = action("actImportFromBaseQ7tDB", tr("Import from BaseQ7T database..."),
                                    int(I::fkiBaseQ7tDB), [this] { DoImport(I::fkiBaseQ7tDB, !ShiftHeld()); });
    actExportToCsv = action("actExportToCsv", tr("Export to CSV..."), int(E::fkeCsvFile), [this] { DoExportToCsv(); });
    actExportToMsExcel = action("actExportToMsExcel", tr("Export to Microsoft Excel"), int(E::fkeMsExcel),
                                [this] { Guarded([this] { ExportFacKeys(Facility(), E::fkeMsExcel, {}, ExportColumns()); }); });
    actExportToOoCalc = action("actExportToOoCalc", tr("Export to LibreOffice Calc"), int(E::fkeOOCalc),
                               [this] { Guarded([this] { ExportFacKeys(Facility(), E::fkeOOCalc, {}, ExportColumns()); }); });
    actExportToBaseQ7tDB = action("actExportToBaseQ7tDB", tr("Export to BaseQ7T database..."), int(E::fkeBaseQ7tDB),
                                  [this] { DoExport(E::fkeBaseQ7tDB); });
}

void TfmFacKeysPg::SetSheetApps(const TSheetApps& AApps)
{
    m_oApps = AApps;
    actImportFromMsExcel->setEnabled(AApps.m_fExcel);
    actExportToMsExcel->setEnabled(AApps.m_fExcel);
    actImportFromOoCalc->setEnabled(AApps.m_fCalc);
    actExportToOoCalc->setEnabled(AApps.m_fCalc);
}

bool TfmFacKeysPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    if (AType != TMyToolType::mtImport && AType != TMyToolType::mtExport)
        return false;
    const bool fImport = AType == TMyToolType::mtImport;
    AMenu->clear();
    if (fImport)
        AMenu->addActions({actImportFromCsv, actImportFromMsExcel, actImportFromOoCalc, actImportFromBaseQ7tDB});
    else
        AMenu->addActions({actExportToCsv, actExportToMsExcel, actExportToOoCalc, actExportToBaseQ7tDB});
    const int nKind = fImport ? int(g_pAppSettings->m_nFacKeyImportKind) : int(g_pAppSettings->m_nFacKeyExportKind);
    AMenu->setDefaultAction(nullptr);
    for (QAction* a : AMenu->actions())
        if (a->data().toInt() == nKind)
            AMenu->setDefaultAction(a);
    return true;
}

std::vector<TFacKeyColumnId> TfmFacKeysPg::ExportColumns() const
{
    std::vector<TFacKeyColumnId> a;
    for (int c = 0; c < lvItems->ColumnCount(); ++c) {
        const int nTag = lvItems->Column(lvItems->GetColumnOrder(c)).m_nTag;
        if (nTag > 0)
            a.push_back(TFacKeyColumnId(nTag));
    }
    return a;
}

bool TfmFacKeysPg::DoImport(TFacKeyImportKind AKind, bool AClear)
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkOpen;
    request.sFilter = FacKeyImportFilter();
    request.fMultiSelect = true;
    if (AKind == I::fkiFacKeyImportUndef) {
        AKind = g_pAppSettings->m_nFacKeyImportKind;
        request.sFileName = g_pAppSettings->m_sFacKeyImportPath;
    }
    if (AKind > I::fkiJsonFile)
        return false;
    request.nFilterIndex = FacKeyImportFilterIndex(AKind);
    const TPathDialogAnswer answer = ExecutePathDialog(Host().DialogParent(this), request);
    if (!answer.fAccepted || answer.aFiles.isEmpty())
        return false;
    if (answer.nFilterIndex != request.nFilterIndex)
        AKind = FacKeyImportKindOfFilter(answer.nFilterIndex);
    StopCellEdit(false);
    if (!Guarded([&] { ImportFacKeyFiles(Facility(), answer.aFiles, AClear, ViewKeyFormat(), m_oApps); }))
        return false;
    TAppSettings& s = *g_pAppSettings;
    if (s.m_nFacKeyImportKind != AKind || s.m_sFacKeyImportPath != answer.aFiles.last()) {
        s.m_nFacKeyImportKind = AKind;
        s.m_sFacKeyImportPath = answer.aFiles.last();
        s.SetModifiedFlag(true);
    }
    return true;
}

bool TfmFacKeysPg::DoImportFile(TFacKeyFile AKind, bool AAdd)
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkOpen;
    request.sFilter = FacKeyFileFilter(AKind);
    const QString sFile = ExecutePathDialogForOne(Host().DialogParent(this), request);
    if (sFile.isEmpty())
        return false;
    StopCellEdit(false);
    return Guarded([&] { ImportFacKeyFile(Facility(), AKind, sFile, !AAdd, ViewKeyFormat()); });
}

int TfmFacKeysPg::DropFiles(const QStringList& AFiles, bool AAdd)
{
    int nDone = 0;
    bool fClear = !AAdd;
    StopCellEdit(false);
    for (const QString& sFile : AFiles) {
        const TFacKeyFile nKind = FacKeyFileOf(sFile, m_oApps, true);
        if (nKind == TFacKeyFile::kfNone)
            continue;
        if (!Guarded([&] { ImportFacKeyFile(Facility(), nKind, sFile, fClear, ViewKeyFormat()); }))
            break;
        fClear = false;
        ++nDone;
    }
    return nDone;
}

bool TfmFacKeysPg::DoExport(TFacKeyExportKind AKind)
{
    QString sFile;
    if (AKind == E::fkeFacKeyExportUndef) {
        AKind = g_pAppSettings->m_nFacKeyExportKind;
        sFile = g_pAppSettings->m_sFacKeyExportPath;
    }
    const int nIndex = FacKeyExportFilterIndex(AKind);
    if (nIndex != 0) {
        TPathDialogRequest request;
        request.nKind = TFileDialogKind::dkSave;
        request.sFilter = FacKeyExportFilter();
        request.nFilterIndex = nIndex;
        request.sFileName = sFile;
        const TPathDialogAnswer answer = ExecutePathDialog(Host().DialogParent(this), request);
        if (!answer.fAccepted || answer.aFiles.isEmpty())
            return false;
        if (answer.nFilterIndex != nIndex) {
            AKind = FacKeyExportKindOfFilter(answer.nFilterIndex);
            if (AKind == E::fkeFacKeyExportUndef)
                return false;
        }
        sFile = FacKeyFileWithExtension(answer.aFiles.first(), AKind);
    }
    if (!Guarded([&] { ExportFacKeys(Facility(), AKind, sFile, ExportColumns()); }))
        return false;
    TAppSettings& s = *g_pAppSettings;
    if (s.m_nFacKeyExportKind != AKind || s.m_sFacKeyExportPath != sFile) {
        s.m_nFacKeyExportKind = AKind;
        s.m_sFacKeyExportPath = sFile;
        s.SetModifiedFlag(true);
    }
    return true;
}

bool TfmFacKeysPg::DoExportToCsv()
{
    QString sFile;
    if (!ExecuteSaveCsvDialog(sFile, Host().DialogParent(this)))
        return false;
    return Guarded([&] { ExportFacKeys(Facility(), E::fkeCsvFile, sFile, ExportColumns()); });
}
