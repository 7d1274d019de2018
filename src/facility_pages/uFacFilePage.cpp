/*
 * Moves a table page's list to and from table files. Menu items, the window's commands and dropped
 * files lead to DoImportFile, DoExport or DropFiles, which settle the file and whether the list is
 * cleared, then call the page's own ImportFile or ExportFile inside Guarded. The constructor fills
 * two lists of actions, and both the tool drop-downs and the context submenus are built from them
 * in the order the actions were added.
 */
#include "facility_pages/uFacFilePage.h"

#include "facility_pages/uFacilityPg.h"
#include "main_window/uPageHost.h"
#include "ui_kit/Zyb.WinApp.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uPathDialog.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QMenu>

TFacFilePage::TFacFilePage(TfmFacilityPg& AOwner, const TTableKind& AKind) : TFacTablePage(AOwner, AKind)
{
    lvItems->SetAcceptFiles(true);
    // Shift is read once, at the drop, and holds for the whole batch of files.
    lvItems->OnDropFiles = [this](TCustomListView*, const QStringList& AFiles) { DropFiles(AFiles, ShiftHeld()); };
    actImportFromCsv = AddFileAction(true, "actImportFromCsv", tr("Import from CSV..."),
                                     [this] { DoImportFile(TFacTableFile::ftCsv, ShiftHeld()); });
    actImportFromMsExcel = AddFileAction(true, "actImportFromMsExcel", tr("Import from Microsoft Excel..."),
                                         [this] { DoImportFile(TFacTableFile::ftExcel, ShiftHeld()); });
    actImportFromOoCalc = AddFileAction(true, "actImportFromOoCalc", tr("Import from LibreOffice Calc..."),
                                        [this] { DoImportFile(TFacTableFile::ftCalc, ShiftHeld()); });
    actExportToCsv =
        AddFileAction(false, "actExportToCsv", tr("Export to CSV..."), [this] { DoExport(TFacTableFile::ftCsv); });
    actExportToMsExcel = AddFileAction(false, "actExportToMsExcel", tr("Open in the spreadsheet program (.xlsx)"),
                                       [this] { DoExport(TFacTableFile::ftExcel); });
    actExportToOoCalc = AddFileAction(false, "actExportToOoCalc", tr("Export to LibreOffice Calc"),
                                      [this] { DoExport(TFacTableFile::ftCalc); });
}

TFacFilePage::~TFacFilePage() = default;

// The page is the action's parent, so Qt deletes it with the page, and the lists hold plain
// pointers. The order of the calls is the order in the menus.
QAction* TFacFilePage::AddFileAction(bool AImport, const char* AName, const QString& ACaption,
                                     std::function<void()> AWork)
{
    auto* a = new QAction(ACaption, this);
    a->setObjectName(QLatin1String(AName));
    connect(a, &QAction::triggered, this, std::move(AWork));
    (AImport ? m_aImports : m_aExports).append(a);
    return a;
}

// The submenus take the lists as they stand at this call, so a page has to add its own actions
// first. UpdateMyToolMenu reads the lists anew each time.
void TFacFilePage::AddFileMenus(QMenu* AMenu)
{
    QMenu* pImport = AMenu->addMenu(tr("Import"));
    pImport->setObjectName(QStringLiteral("miImport"));
    pImport->addActions(m_aImports);
    QMenu* pExport = AMenu->addMenu(tr("Export"));
    pExport->setObjectName(QStringLiteral("miExport"));
    pExport->addActions(m_aExports);
}

bool TFacFilePage::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    if (AType != TMyToolType::mtImport && AType != TMyToolType::mtExport)
        return false;
    const bool fImport = AType == TMyToolType::mtImport;
    // Clearing drops the items of an earlier call. The page's actions survive it, since QMenu
    // deletes only the actions it owns itself.
    AMenu->clear();
    AMenu->addActions(FileActions(fImport));
    AMenu->setDefaultAction(DefaultFileAction(fImport));
    return true;
}

QAction* TFacFilePage::DefaultFileAction(bool AImport) const
{
    return AImport ? actImportFromCsv : actExportToCsv;
}

// The window's commands go to CSV directly, even when a page overrides DefaultFileAction for the
// bold menu item.
bool TFacFilePage::FileActionExecute(TMyActionKind AType)
{
    switch (AType) {
    case TMyActionKind::maFileImport:
        DoImportFile(TFacTableFile::ftCsv, ShiftHeld());
        return true;
    case TMyActionKind::maFileExport:
        DoExport(TFacTableFile::ftCsv);
        return true;
    default:
        return false;
    }
}

bool TFacFilePage::FileActionUpdate(TMyActionKind AType, QAction* AAction)
{
    switch (AType) {
    case TMyActionKind::maFileImport:
        AAction->setEnabled(true);
        return true;
    case TMyActionKind::maFileExport:
        // An export needs at least one row in the view data, while an import is possible into an
        // empty list too.
        AAction->setEnabled(ViewData().GetCount() > 0);
        return true;
    default:
        return false;
    }
}

bool TFacFilePage::DoImportFile(TFacTableFile AKind, bool AAdd)
{
    TPathDialogRequest request;
    request.nKind = TFileDialogKind::dkOpen;
    switch (AKind) {
    case TFacTableFile::ftCsv:
        request.sFilter = tr("CSV files (*.csv)|*.csv");
        break;
    case TFacTableFile::ftExcel:
        request.sFilter = tr("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx|All files|*.*");
        break;
    case TFacTableFile::ftCalc:
        request.sFilter = tr("LibreOffice Calc files|*.ods;*.xls|All files|*.*");
        break;
    // These kinds have no open dialog here, so the method gives up before anything is shown or
    // changed.
    case TFacTableFile::ftBaseQ7t:
    case TFacTableFile::ftNone:
        return false;
    }
    const QString sFile = ExecutePathDialogForOne(Host().DialogParent(this), request);
    if (sFile.isEmpty())
        return false;
    // Reached only once a file is chosen, so a cancelled dialog leaves a cell edit as it was.
    StopCellEdit(false);
    return Guarded([&] { ImportFile(AKind, sFile, !AAdd); });
}

// With an unknown file, then a.csv and b.csv dropped without Shift, the unknown one is skipped and
// leaves fClear set, a.csv replaces the list, b.csv adds to it, and the result is 2.
int TFacFilePage::DropFiles(const QStringList& AFiles, bool AAdd)
{
    int nDone = 0;
    bool fClear = !AAdd;
    StopCellEdit(false);
    for (const QString& sFile : AFiles) {
        const TFacTableFile nKind = DroppedFileKind(sFile);
        if (nKind == TFacTableFile::ftNone)
            continue;
        // A failed import ends the batch: the files after it are not tried, and the result counts
        // only those before it.
        if (!Guarded([&] { ImportFile(nKind, sFile, fClear); }))
            break;
        fClear = false;
        ++nDone;
    }
    return nDone;
}

TFacTableFile TFacFilePage::DroppedFileKind(const QString& AFileName) const
{
    return FacTableFileOfDropped(AFileName);
}

std::vector<int> TFacFilePage::ExportColumns() const
{
    std::vector<int> a;
    for (int c = 0; c < lvItems->ColumnCount(); ++c) {
        // c is a position on the screen and GetColumnOrder turns it into the column's index. With
        // tags 3, 0, 5 and the display order 2, 0, 1 the result is 5, 3, as a column without a
        // positive tag is left out.
        const int nTag = lvItems->Column(lvItems->GetColumnOrder(c)).m_nTag;
        if (nTag > 0)
            a.push_back(nTag);
    }
    return a;
}

bool TFacFilePage::DoExport(TFacTableFile AKind)
{
    QString sFile;
    // Only CSV asks for a file name. For the other kinds ExportFile gets an empty one.
    if (AKind == TFacTableFile::ftCsv && !ExecuteSaveCsvDialog(sFile, Host().DialogParent(this)))
        return false;
    return Guarded([&] { ExportFile(AKind, sFile, ExportColumns()); });
}
