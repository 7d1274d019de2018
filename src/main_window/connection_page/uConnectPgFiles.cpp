// The connection page's imports and exports: the devices as JSON, the controller table as CSV or as a
// spreadsheet opened by the desktop's application, in the table's column order.

#include "main_window/connection_page/uConnectPgFiles.h"

#include "main_window/connection_page/ConnectPg.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uTableCtrl.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

std::optional<TConnPgFileAnswer> g_oNextConnPgFileAnswer;

// A file dialog of the page, or the answer a test set for it.
std::optional<TConnPgFileAnswer> AskConnPgFile(QWidget* AParent, bool ASave, const QString& AFilter)
{
    if (g_oNextConnPgFileAnswer) {
        std::optional<TConnPgFileAnswer> r = std::move(g_oNextConnPgFileAnswer);
        g_oNextConnPgFileAnswer.reset();
        if (r->m_sFileName.isEmpty())
            return std::nullopt;
        return r;
    }
    QFileDialog dlg(AParent);
    dlg.setAcceptMode(ASave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(ASave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList aFilters = DelphiFilterToNameFilters(AFilter);
    dlg.setNameFilters(aFilters);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return TConnPgFileAnswer{dlg.selectedFiles().front(), int(aFilters.indexOf(dlg.selectedNameFilter())) + 1};
}
} // namespace

void SetNextConnPgFileAnswer(std::optional<TConnPgFileAnswer> AAnswer)
{
    g_oNextConnPgFileAnswer = std::move(AAnswer);
}

QString JsonExportFileName(const QString& AName, int AFilterIndex)
{
    if (AFilterIndex == 1 && QFileInfo(AName).suffix().isEmpty())
        return AName + QStringLiteral(".json");
    return AName;
}
bool TfmConnectPg::DevImportFromJsonFile()
{
    const std::optional<TConnPgFileAnswer> r =
        AskConnPgFile(this, false, tr("JSON files|*.json|All Files (*.*)|*.*"));
    if (!r || !g_pDbDoc)
        return false;
    g_pDbDoc->ImportDevicesFromJson(r->m_sFileName);
    return true;
}

bool TfmConnectPg::DevExportToJsonFile()
{
    const std::optional<TConnPgFileAnswer> r = AskConnPgFile(this, true, tr("JSON files|*.json"));
    if (!r || !g_pDbDoc)
        return false;
    const QString sFile = JsonExportFileName(r->m_sFileName, r->m_nFilterIndex);
    QDir().mkpath(QFileInfo(sFile).absolutePath());
    g_pDbDoc->ExportDevicesToJsonFile(sFile);
    return true;
}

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

void TfmConnectPg::CtrExportToSheet(bool AExcel)
{
    if (!g_pDbDoc)
        return;
    if (AExcel)
        g_pDbDoc->ExportCtrsToExcel(QString(), CtrExportColumns(), false);
    else
        g_pDbDoc->ExportCtrsToOoCalc(QString(), CtrExportColumns());
}
