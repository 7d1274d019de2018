#pragma once

// A table sub-page of a facility tab whose list is exchanged as table files: the page's import and
// export actions (CSV, Excel, Calc) with the tools' drop-down menus and the context menu's submenus,
// the window's import and export actions, and files dropped on the table imported one by one (only
// the first may clear the list, and only without Shift). A page supplies its files' readers and
// writers, and may add import and export actions of its own. Main thread only.

#include "facility_pages/uFacTablePage.h"
#include "facility_pages/uFacTreeRules.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;

class TFacFilePage : public TFacTablePage
{
    Q_OBJECT
public:
    TFacFilePage(TfmFacilityPg& AOwner, const TTableKind& AKind);
    ~TFacFilePage() override;

    // The import and export actions, the default item of each drop-down the page's choice.
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;

    // Import from a file the open dialog asks for (the list cleared first unless AAdd); export to a
    // file the save dialog asks for (CSV) or to a new workbook the desktop's application shows.
    bool DoImportFile(TFacTableFile AKind, bool AAdd);
    bool DoExport(TFacTableFile AKind);
    // Files dropped on the table: imported one by one by their kind (DroppedFileKind), others skipped;
    // the first clears the list unless AAdd. The number imported.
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
    // The reader of a dropped file (ftNone: skipped); by default by its extension alone.
    virtual TFacTableFile DroppedFileKind(const QString& AFileName) const;
    // The bold item of the import or export drop-down (nullptr: none); by default the CSV one.
    virtual QAction* DefaultFileAction(bool AImport) const;

    // A further import or export action of the page, placed after the others in the menus.
    QAction* AddFileAction(bool AImport, const char* AName, const QString& ACaption, std::function<void()> AWork);
    const QList<QAction*>& FileActions(bool AImport) const { return AImport ? m_aImports : m_aExports; }
    // The window's import and export actions; true when handled.
    bool FileActionExecute(TMyActionKind AType);
    bool FileActionUpdate(TMyActionKind AType, QAction* AAction);
    // Adds the import and export submenus to the context menu.
    void AddFileMenus(QMenu* AMenu);
    // The ids of the table's columns in display order.
    std::vector<int> ExportColumns() const;

private:
    QList<QAction*> m_aImports;
    QList<QAction*> m_aExports;
};
