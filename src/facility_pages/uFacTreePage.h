#pragma once

// What the tree table sub-pages of a facility tab (access rights, areas, departments) share beyond the
// table page: the tree table (levels, connectors, buttons), a click on a row's button that collapses
// or expands its node, a double click that edits the row, the window's expand and collapse actions,
// the page's import and export actions (CSV, Excel, Calc) with the tools' drop-down menus, and files
// dropped on the table imported one by one (only the first may clear the list, and only without
// Shift). A page supplies its tree's operations and its files' readers and writers. Main thread only.

#include "facility_pages/uFacTablePage.h"
#include "facility_pages/uFacTreeRules.h"

#include <QStringList>

class QAction;

class TFacTreePage : public TFacTablePage
{
    Q_OBJECT
public:
    TFacTreePage(TfmFacilityPg& AOwner, const TTableKind& AKind);
    ~TFacTreePage() override;

    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;

    // Import from a file the open dialog asks for (the list cleared first unless AAdd); export to a
    // file the save dialog asks for (CSV) or to a new workbook the desktop's application shows.
    bool DoImport(TFacTableFile AKind, bool AAdd);
    bool DoExport(TFacTableFile AKind);
    // Files dropped on the table: imported one by one by their extension, others skipped; the first
    // clears the list unless AAdd. The number imported.
    int DropFiles(const QStringList& AFiles, bool AAdd);
    // A click on a row's button flips its node; elsewhere RowCellClicked decides.
    bool CellClicked(const QPoint& APos, Qt::KeyboardModifiers AModifiers) override;

    QAction* actImportFromCsv = nullptr;
    QAction* actImportFromMsExcel = nullptr;
    QAction* actImportFromOoCalc = nullptr;
    QAction* actExportToCsv = nullptr;
    QAction* actExportToMsExcel = nullptr;
    QAction* actExportToOoCalc = nullptr;

protected:
    // The tree's operations.
    virtual bool HasTopLevelItem() const = 0;
    virtual void SetAllCollapsed(bool ACollapsed) = 0;
    virtual void SetSelCollapsed(bool ACollapsed) = 0;
    virtual void ExpandBranchSel() = 0;
    // Flips the collapsed state of the row's node; false without one.
    virtual bool ToggleRowCollapsed(int ARow) = 0;
    // A click on a cell (not on a button) of row ARow in the column of tag ATag; true when it acted.
    virtual bool RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers) = 0;
    // The facility's readers and writers of the tree's table files.
    virtual void ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear) = 0;
    virtual void ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns) = 0;

    // The window's actions the tree pages answer alike (expand, collapse, import, export); true when
    // handled.
    bool TreeActionExecute(TMyActionKind AType);
    bool TreeActionUpdate(TMyActionKind AType, QAction* AAction);
    // Adds the import, export and sort submenus to the context menu.
    void AddFileMenus(QMenu* AMenu);

private:
    // The ids of the table's columns in display order.
    std::vector<int> ExportColumns() const;
};
