#pragma once

// A table sub-page of a facility tab whose list is exchanged as table files: the page's import and
// export actions (CSV, Excel, Calc) with the tools' drop-down menus and the context menu's submenus,
// the window's import and export actions, and files dropped on the table imported one by one (only
// the first may clear the list, and only without Shift). A page supplies its files' readers and
// writers. Main thread only.

#include "facility_pages/uFacTablePage.h"
#include "facility_pages/uFacTreeRules.h"

#include <QStringList>

#include <vector>

class QAction;

class TFacFilePage : public TFacTablePage
{
    Q_OBJECT
public:
    TFacFilePage(TfmFacilityPg& AOwner, const TTableKind& AKind);
    ~TFacFilePage() override;

    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;

    // Import from a file the open dialog asks for (the list cleared first unless AAdd); export to a
    // file the save dialog asks for (CSV) or to a new workbook the desktop's application shows.
    bool DoImport(TFacTableFile AKind, bool AAdd);
    bool DoExport(TFacTableFile AKind);
    // Files dropped on the table: imported one by one by their extension, others skipped; the first
    // clears the list unless AAdd. The number imported.
    int DropFiles(const QStringList& AFiles, bool AAdd);

    QAction* actImportFromCsv = nullptr;
    QAction* actImportFromMsExcel = nullptr;
    QAction* actImportFromOoCalc = nullptr;
    QAction* actExportToCsv = nullptr;
    QAction* actExportToMsExcel = nullptr;
    QAction* actExportToOoCalc = nullptr;

protected:
    // The facility's readers and writers of the page's table files.
    virtual void ImportFile(TFacTableFile AKind, const QString& AFileName, bool AClear) = 0;
    virtual void ExportFile(TFacTableFile AKind, const QString& AFileName, const std::vector<int>& AColumns) = 0;

    // The window's import and export actions; true when handled.
    bool FileActionExecute(TMyActionKind AType);
    bool FileActionUpdate(TMyActionKind AType, QAction* AAction);
    // Adds the import, export and sort submenus to the context menu.
    void AddFileMenus(QMenu* AMenu);

private:
    // The ids of the table's columns in display order.
    std::vector<int> ExportColumns() const;
};
