/*
 * Runs the exports of the event pages and sets up their menu and checkbox actions.
 * ExportEventsToCsv and ExportEventsToSheet wrap the making of an exporter and the page's row
 * writer into one piece of work, which RunEventsExport carries out under the progress dialog. A
 * row writer can report through EventsExportProgress, whose answer comes from the same application
 * object. That object, g_pApp, must exist before an export starts.
 */
#include "controller_pages/uCtrEventPageKit.h"

#include "app/uApp.h"
#include "app/uAppMsgBox.h"
#include "foundation/uExcelTable.h"
#include "foundation/uFormat.h"
#include "foundation/uOOCalcTable.h"
#include "foundation/uTableExport.h"
#include "main_window/uMainActions.h"
#include "model/uDbTypesTableFiles.h"
#include "ui_kit/uGuiUtils.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

void RunEventsExport(const QString& AName, const std::function<void()>& AWork)
{
    const QString sCaption =
        Format(QCoreApplication::translate("TfmCtrEventsPg", "Exporting events to \"%s\"..."), {AName});
    // Tells a dialog that never started the work from one that started it and then returned false;
    // without it a broken-off export would run a second time.
    bool fRan = false;
    const auto work = [&](IProcessingDlg*) {
        fRan = true;
        AWork();
    };
    try {
        if (!g_pApp->DoProgressDlg(sCaption, work) && !fRan)
            AWork();
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

bool ExportEventsToCsv(QWidget* AParent, const TEventRowsExport& AExport)
{
    QString sFile;
    if (!ExecuteSaveCsvDialog(sFile, AParent))
        return false;
    RunEventsExport(sFile, [&] {
        // The exporter is made inside the work, so an error in making it reaches the error box as
        // well.
        const std::unique_ptr<TCsvTableExport> pCsv = NewCsvTableExport();
        AExport(*pCsv, sFile);
    });
    // True only means that a file was chosen; an error of the export has been shown by then and is
    // not reported here.
    return true;
}

void ExportEventsToSheet(bool AExcel, const QString& AFileName, const TEventRowsExport& AExport,
                         const std::function<void(TSheetTableExport&)>& APrepare)
{
    RunEventsExport(EventsSheetName(AExcel, AFileName), [&] {
        const std::unique_ptr<TSheetTableExport> pExport = NewEventsSheetExport(AExcel);
        if (APrepare)
            APrepare(*pExport);
        AExport(*pExport, AFileName);
    });
}

bool EventsExportProgress(int ARow, int ACount)
{
    return g_pApp->ProgressCallback(ARow, ACount);
}

QString EventsSheetName(bool AExcel, const QString& AFileName)
{
    if (!AFileName.isEmpty())
        return AFileName;
    return AExcel ? QStringLiteral("Excel") : QStringLiteral("OpenOffice");
}

std::unique_ptr<TSheetTableExport> NewEventsSheetExport(bool AExcel)
{
    if (!AExcel)
        return std::make_unique<TOOCalcTableExport>();
    auto pXl = std::make_unique<TExcelTableExport>();
    // "@" is Excel's text format. It keeps a key such as "00123" from turning into the number 123.
    pXl->m_aColFmts = {QString(), QString(), QString(), QStringLiteral("@"), QStringLiteral("@")};
    return pXl;
}

void FillEventsExportMenu(QMenu* AMenu, QAction* ACsv, QAction* AExcel, QAction* ACalc)
{
    AMenu->clear();
    AMenu->addActions({ACsv, AExcel, ACalc});
    AMenu->setDefaultAction(ACsv);
}

void ShowPrimaryCheckbox(QAction* AAction, bool AOn)
{
    const QString sIcon = AOn ? QStringLiteral("rEnabled") : QStringLiteral("rDisabled");
    // The icon name kept as a property is the memory of the last state, so repeated calls with the
    // same state leave picture and text alone.
    if (AAction->property("iconName").toString() != sIcon) {
        AAction->setProperty("iconName", sIcon);
        AAction->setIcon(TMainActions::NamedIcon(sIcon, 16));
        AAction->setText(AOn ? QCoreApplication::translate("TfmCtrMonitorPg", "Enabled")
                             : QCoreApplication::translate("TfmCtrMonitorPg", "Disabled"));
    }
    AAction->setEnabled(true);
}
