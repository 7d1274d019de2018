#pragma once

// What the controller's event pages (events, event monitor, event log) share in their view: running an
// export of their table in the progress dialog, the workbook exporters, the export drop-down of the
// main tool bar, and the window's primary checkbox showing an option. Main thread only.

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class TSheetTableExport;

// Runs AWork in the modal progress dialog captioned 'Exporting events to "AName"...' (directly when no
// dialog can be shown); an error it raises is shown in an error box.
void RunEventsExport(const QString& AName, const std::function<void()>& AWork);
// The name a workbook export shows: the file, else "Excel" or "OpenOffice" (a new workbook).
QString EventsSheetName(bool AExcel, const QString& AFileName);
// A workbook exporter of an event table: Excel with its fourth and fifth columns as text, or Calc.
std::unique_ptr<TSheetTableExport> NewEventsSheetExport(bool AExcel);
// The export drop-down: "Export to CSV..." (the default), "Export to Excel", "Export to LibreOffice".
void FillEventsExportMenu(QMenu* AMenu, QAction* ACsv, QAction* AExcel, QAction* ACalc);
// The window's primary checkbox for an option: the picture "rEnabled" and "Enabled", or "rDisabled" and
// "Disabled" (set only when the picture changes); always enabled.
void ShowPrimaryCheckbox(QAction* AAction, bool AOn);
