#pragma once

// What the controller's event pages (events, event monitor, event log) share in their view: running an
// export of their table in the progress dialog (into a CSV file or a workbook), the workbook exporters,
// the export drop-down of the main tool bar, and the window's primary checkbox showing an option. Main
// thread only.

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class TBTableExport;
class TSheetTableExport;

// Runs AWork in the modal progress dialog captioned 'Exporting events to "AName"...' (directly when no
// dialog can be shown); an error it raises is shown in an error box.
void RunEventsExport(const QString& AName, const std::function<void()>& AWork);
// Writes a page's rows into an exporter for the file AFileName (empty: a new workbook).
using TEventRowsExport = std::function<void(TBTableExport& AExporter, const QString& AFileName)>;
// "Export to CSV...": the file asked for over AParent, then the rows written in the progress dialog;
// false when no file was chosen.
bool ExportEventsToCsv(QWidget* AParent, const TEventRowsExport& AExport);
// "Export to Excel" and "Export to LibreOffice": the rows written into the workbook AFileName (empty: a
// new one) in the progress dialog, through the exporter as APrepare (when given) has set it up.
void ExportEventsToSheet(bool AExcel, const QString& AFileName, const TEventRowsExport& AExport,
                         const std::function<void(TSheetTableExport&)>& APrepare = {});
// The progress of a running export, shown in the application's progress dialog.
bool EventsExportProgress(int ARow, int ACount);
// The name a workbook export shows: the file, else "Excel" or "OpenOffice" (a new workbook).
QString EventsSheetName(bool AExcel, const QString& AFileName);
// A workbook exporter of an event table: Excel with its fourth and fifth columns as text, or Calc.
std::unique_ptr<TSheetTableExport> NewEventsSheetExport(bool AExcel);
// The export drop-down: "Export to CSV..." (the default), "Export to Excel", "Export to LibreOffice".
void FillEventsExportMenu(QMenu* AMenu, QAction* ACsv, QAction* AExcel, QAction* ACalc);
// The window's primary checkbox for an option: the picture "rEnabled" and "Enabled", or "rDisabled" and
// "Disabled" (set only when the picture changes); always enabled.
void ShowPrimaryCheckbox(QAction* AAction, bool AOn);
