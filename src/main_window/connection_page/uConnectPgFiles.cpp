// The connection page's imports and exports: the devices as JSON, the controller table as CSV or as a
// spreadsheet opened by the desktop's application, in the table's column order.

#include "main_window/connection_page/uConnectPgFiles.h"

#include "main_window/connection_page/ConnectPg.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uTableCtrl.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A file dialog of the page; cancelled when the answer names no file.
TPathDialogAnswer AskConnPgFile(QWidget* AParent, bool ASave, const QString& AFilter)
{
    TPathDialogRequest request;
    request.nKind = ASave ? TFileDialogKind::dkSave : TFileDialogKind::dkOpen;
    request.sFilter = AFilter;
    return ExecutePathDialog(AParent, request);
}

} // namespace

// Filter indexes count from 1. With the first filter "plan" becomes "plan.json", while "plan.txt"
// stays, and so does "plan.v2", since whatever follows the last dot counts as an extension.
QString JsonExportFileName(const QString& AName, int AFilterIndex)
{
    if (AFilterIndex == 1 && QFileInfo(AName).suffix().isEmpty())
        return AName + QStringLiteral(".json");
    return AName;
}
bool TfmConnectPg::DevImportFromJsonFile()
{
    const TPathDialogAnswer r = AskConnPgFile(this, false, tr("JSON files|*.json|All Files (*.*)|*.*"));
    // An accepted answer names at least one file, which the use of the first entry below relies
    // on.
    if (!r.fAccepted || !g_pDbDoc)
        return false;
    g_pDbDoc->ImportDevicesFromJson(r.aFiles.constFirst());
    return true;
}

bool TfmConnectPg::DevExportToJsonFile()
{
    const TPathDialogAnswer r = AskConnPgFile(this, true, tr("JSON files|*.json"));
    if (!r.fAccepted || !g_pDbDoc)
        return false;
    const QString sFile = JsonExportFileName(r.aFiles.constFirst(), r.nFilterIndex);
    // The target folder is created before the export, since a typed name may point to one that
    // does not exist yet.
    QDir().mkpath(QFileInfo(sFile).absolutePath());
    g_pDbDoc->ExportDevicesToJsonFile(sFile);
    return true;
}

// Walks the columns by display position and translates each to its native index, so the export
// follows the order on screen. Native tags 3, 5 and 0 shown in the order 1, 0, 2 give 5 and 3; a
// tag of 0 is no data column and is left out.
std::vector<TCtrColumnId> TfmConnectPg::CtrExportColumns() const
{
    std::vector<TCtrColumnId> a;
    for (int c = 0; c < m_pLvCtrs->ColumnCount(); ++c) {
        const int nTag = m_pLvCtrs->Column(m_pLvCtrs->GetColumnOrder(c)).m_nTag;
        if (nTag > 0)
            a.push_back(TCtrColumnId(nTag));
    }
    return a;
}

bool TfmConnectPg::CtrExportToCsv()
{
    QString sFile;
    if (!ExecuteSaveCsvDialog(sFile, this) || !g_pDbDoc)
        return false;
    g_pDbDoc->ExportCtrsToCsv(sFile, CtrExportColumns());
    return true;
}

// Asks for no file, unlike the CSV export, and quietly does nothing without an open document.
void TfmConnectPg::CtrExportToSheet(bool AExcel)
{
    if (!g_pDbDoc)
        return;
    if (AExcel)
        g_pDbDoc->ExportCtrsToExcel(QString(), CtrExportColumns(), false);
    else
        g_pDbDoc->ExportCtrsToOoCalc(QString(), CtrExportColumns());
}
