/*
 * Shows one event log file of a controller as a table, lets the user choose which one from a list
 * over the title bar, and exports the rows. UpdateLogList reads the archives into m_aLogEvInfs,
 * SetLogShow turns an index into a title, date and path, and OpenShownFile opens that path in
 * m_oFile, from which m_oViewData feeds the table. An index has a meaning only for the archive
 * list it was made with, so the list must be read before an index is looked up. The user's choice
 * is kept in the controller's record and looked up there again.
 */
#include "controller_pages/CtrEventLogPg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppVars.h"
#include "controller_pages/ControllerPg.h"
#include "controller_pages/uCtrEventPageKit.h"
#include "controller_pages/uEventLogParamDlg.h"
#include "controller_pages/uSubPageActions.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "foundation/uSheetTable.h"
#include "foundation/uTableExport.h"
#include "main_window/uMainActions.h"
#include "main_window/uPageHost.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTableFiles.h"
#include "platform/uDesktopApps.h"
#include "ui_kit/uEventImages.h"
#include "ui_kit/uGuiUtils.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

namespace {

using TLogPgAct = TMyActionKind;

} // namespace

TfmCtrEventLogPg::TfmCtrEventLogPg(TfmControllerPg& AOwner)
    : TCachedTableSubPage(AOwner,
                          {TMyTableId::mtiEvLog, TMyToolbarId::mtbiCtrEventLog, TAppFontElementId::afeTableEventLog,
                           HelpContext::hcCtrEventLog, 1},
                          [&AOwner](TToolEdit* AEdit) { AOwner.UpdateLastKeyEdit(AEdit); }),
      m_rOwner(AOwner)
{
    setObjectName(QStringLiteral("fmCtrEventLogPg"));
    lvItems->setObjectName(QStringLiteral("lvLogEvents"));
    tbItems->setObjectName(QStringLiteral("tbLog"));
    menuList->setObjectName(QStringLiteral("menuList"));
    m_oFile = std::make_unique<TEvLogFile>();
    m_oViewData = std::make_unique<TCtrEvLogViewData>(AOwner.CtrInfo());
    // The view data gets a plain pointer, so the page keeps this one file object for its whole
    // life and closes and reopens it instead of replacing it.
    m_oViewData->SetFile(m_oFile.get());
    m_oImages = MakeEventImgs();
    lvItems->SetSmallImages(m_oImages.get());
    lvItems->SetAltRowColor(TColor(0xF8E0F8)); // red 248, green 224, blue 248
    FollowTableKeys();
    connect(lvItems->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The status bar belongs to the main window and is shared, so the count is shown only
        // while this page has the focus.
        if (IsFocusPage() && Host().StatusBarActive())
            ShowStatusBarCount();
    });
    // CreateActions connects to the context menu signal of cbLogShow, so the controls must exist
    // before it runs.
    CreateControls();
    CreateActions();
}

TfmCtrEventLogPg::~TfmCtrEventLogPg()
{
    // Runs in the destructor's body, while the file, the view data and the images still exist; the
    // members are destroyed after it.
    FreeTable();
}

void TfmCtrEventLogPg::CreateControls()
{
    panTitle = new QPushButton(this);
    panTitle->setObjectName(QStringLiteral("panTitle"));
    panTitle->setFlat(true);
    // The cast relies on the base class having given the page a QVBoxLayout; the title bar goes in
    // above what is already there.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, panTitle);
    cbLogShow = new QComboBox(panTitle);
    cbLogShow->setObjectName(QStringLiteral("cbLogShow"));
    cbLogShow->setMaxVisibleItems(50);
    cbLogShow->setContextMenuPolicy(Qt::CustomContextMenu);
    cbLogShow->hide();
    cbLogShow->installEventFilter(this);
    // The drop-down opens over the title bar, which holds it whole.
    panTitle->setMinimumHeight(cbLogShow->sizeHint().height() + 4);
    connect(panTitle, &QPushButton::clicked, this, [this] { TitleClicked(); });
    // activated() comes from a user's choice, even of the entry already current, and not from
    // setCurrentIndex(). Choosing the same entry again therefore reopens its file, while
    // UpdateLogShowCombo can set the selection without opening anything.
    connect(cbLogShow, &QComboBox::activated, this, [this](int AIdx) {
        LogShowChosen(AIdx);
        cbLogShow->hide();
    });
}

void TfmCtrEventLogPg::CreateActions()
{
    const TSubPageActions add(this);
    actLogEvExpToCsv = add("actLogEvExpToCsv", tr("Export to CSV..."), [this] { DoExportToCsv(); });
    actLogEvExpToExcel = add("actLogEvExpToExcel", tr("Export to Excel"), [this] { DoExportToSheet(true); });
    actLogEvExpToOO = add("actLogEvExpToOO", tr("Export to LibreOffice"), [this] { DoExportToSheet(false); });
    actLogEvOpenNotepad = add("actLogEvOpenNotepad", tr("Open in the text editor"), [this] { DoOpenInNotepad(); });
    miRefreshHandbook = add("miRefreshHandbook", tr("Update Handbook"),
                            [this] { Guarded([this] { m_rOwner.Work().RefreshHandbook(); }); });
    miRefreshHandbook->setToolTip(tr("Recreate files: \"keys.csv\", \"tz.csv\" and \"ev_map.csv\""));
    miRefreshHandbook->setIcon(TMainActions::NamedIcon(QStringLiteral("rRefresh"), 16));
    miEvLogSettings = add("miEvLogSettings", tr("Event log settings..."), [this] { DoLogSettings(); });
    miEvLogSettings->setIcon(TMainActions::NamedIcon(QStringLiteral("rSettings"), 16));
    miCommonEvLogSettings =
        add("miCommonEvLogSettings", tr("Common event log settings..."), [this] { Host().ShowSettingsDlg(10, 0); });
    miCommonEvLogSettings->setIcon(TMainActions::NamedIcon(QStringLiteral("rSettings"), 16));
    miShowRefresh = add("miShowRefresh", tr("&Refresh"), [this] { UpdateLogList(); });
    miShowRefresh->setIcon(TMainActions::NamedIcon(QStringLiteral("rRefresh"), 16));

    QMenu* pExport = menuList->addMenu(tr("Export"));
    pExport->addActions({actLogEvExpToCsv, actLogEvExpToExcel, actLogEvExpToOO});
    menuList->addSeparator();
    // The main window may have no such action; the menu then simply lacks the entry.
    if (QAction* pAll = Host().MainAction(TLogPgAct::maSelectAll))
        menuList->addAction(pAll);
    menuList->addSeparator();
    menuList->addActions({actLogEvOpenNotepad, miRefreshHandbook, miEvLogSettings, miCommonEvLogSettings});
    // Rows can come and go through RefreshRows, which does not touch the actions, so their state
    // is brought up to date just before the menu opens.
    connect(menuList, &QMenu::aboutToShow, this, [this] {
        UpdateActions();
        Host().UpdateMainActions();
    });
    auto* menuShow = new QMenu(this);
    menuShow->setObjectName(QStringLiteral("menuShow"));
    menuShow->addAction(miShowRefresh);
    connect(cbLogShow, &QWidget::customContextMenuRequested, this,
            [this, menuShow](const QPoint& APos) { menuShow->popup(cbLogShow->mapToGlobal(APos)); });
}

void TfmCtrEventLogPg::UpdateActions()
{
    const bool fRows = HasRows();
    actLogEvExpToCsv->setEnabled(fRows);
    actLogEvExpToExcel->setEnabled(fRows);
    actLogEvExpToOO->setEnabled(fRows);
    // The text editor needs a path and not rows, so a log without events can still be opened in
    // it.
    actLogEvOpenNotepad->setEnabled(!m_sViewLogPath.isEmpty());
    miCommonEvLogSettings->setEnabled(Host().CanShowSettingsDlg());
}

// Counts rows and not cells: three selected rows in a table of five columns give 3, not 15.
int TfmCtrEventLogPg::SelectedCount() const
{
    return int(lvItems->selectionModel()->selectedRows().size());
}

// Gives an empty path on failure instead of throwing, because UpdateLogList and SetLogShow call it
// outside Guarded.
QString TfmCtrEventLogPg::LogDir() const
{
    try {
        return m_rOwner.CtrInfo()->GetRealLogDirPath(false);
    } catch (...) {
        // A folder that cannot be used holds no archives; the log's own writes tell why.
        return QString();
    }
}

// ---- ICtrDocTab ----

void TfmCtrEventLogPg::Init()
{
    // The handler is set before the table gets the view data, so it is in place for the first
    // update.
    m_oViewData->OnUpdateAllView = [this](TVirtualListViewData*) { EvLogViewUpdateAllView(); };
    lvItems->SetViewData(m_oViewData.get());
    InitTable([](TMyListViewEditor*, bool, bool, int, int, TMLVEditType&) { return -1; },
              [](TMyListViewEditor*, bool) {});
    // The rows keep file order: header clicks sort nothing here.
    UpdateNoSortHeader(false);
    // Must come before RememberedLogShow, which looks for the stored choice in m_aLogEvInfs.
    UpdateLogList();
    m_fShowComboInit = false;
    const TCtrInfo* pCtrI = m_rOwner.CtrInfo();
    const int nIdx = pCtrI != nullptr ? RememberedLogShow(pCtrI->EvLogShowEnabled(), pCtrI->m_dtEvLogShow, m_aLogEvInfs)
                                      : int(kLogShowNone);
    // A negative index stands for no entry and falls back to kLogShowNone. SetLogShow only shows
    // the file and does not write the choice back to the record.
    SetLogShow(nIdx < 0 ? int(kLogShowNone) : nIdx);
}

void TfmCtrEventLogPg::Save()
{
    // Before the first show the last column has not been fitted yet, so there is no column state
    // worth storing.
    if (FTabInit)
        m_oViewData->UpdateColumnState(lvItems, true);
}

void TfmCtrEventLogPg::OnPageClose(bool ASave, bool)
{
    if (ASave)
        Save();
    // The file is closed whether or not the page is saved, and the view is updated afterwards so
    // that it does not go on showing rows of a closed file.
    m_oFile->Close();
    m_oViewData->UpdateAllView();
}

void TfmCtrEventLogPg::OnAppSettingsChange()
{
    using F = TAppSettings::TAppSetUFlag;
    const auto& f = g_pAppSettings->U().m_nFlags;
    if (f.Contains(F::asufQSPanel) && !SearchText().isEmpty())
        RefreshRows();
    TableSettingsChanged();
    // Repeated after the table settings are applied, as in Init after InitTable, since the header
    // must go on without sorting.
    UpdateNoSortHeader(false);
    // The common folder, split and key format concern the controllers that follow the common settings,
    // the columns and separator every controller: the current file is opened again where it now lies.
    if (f.Contains(F::asufEventLog))
        Guarded([this] { m_rOwner.CtrInfo()->UpdateEvLogParams(); });
}

void TfmCtrEventLogPg::OnCtrInfoChange(TCtrIUFlags AUpdates)
{
    if (!AUpdates.Contains(TCtrIUFlag::ciufEvLogView))
        return;
    Guarded([this] {
        // The file is not open when OpenShownFile found no path or no file on disk. Each later log
        // update then tries again, without the user having to choose the entry anew.
        if (m_oFile->Opened())
            m_oFile->CheckAndUpate();
        else
            // The file chosen before it existed (a new controller's current log) opens once it is there.
            OpenShownFile();
    });
    RefreshRows();
}

void TfmCtrEventLogPg::OnCtrNotify(TCtrNotifs AMsgs)
{
    if (AMsgs.Contains(TCtrNotification::ctrnLastKeyNum))
        if (TLastKeyPanel* pKeys = ToolBarHlpr().KeyPanel())
            m_rOwner.UpdateLastKeyEdit(pKeys->Edit());
}

bool TfmCtrEventLogPg::MyActionExecute(TMyActionKind AType)
{
    switch (AType) {
    case TLogPgAct::maFileExport:
        // With no rows the action still counts as handled, so true is returned and nothing
        // happens.
        if (HasRows())
            DoExportToCsv();
        return true;
    case TLogPgAct::maSelectAll:
        lvItems->selectAll();
        return true;
    case TLogPgAct::maPrimaryCheckbox:
        TogglePrimaryCheckbox();
        return true;
    case TLogPgAct::maQuickSearch:
        return ToolBarHlpr().TryGotoSearchPanel();
    case TLogPgAct::maCtrLastKey:
        return ToolBarHlpr().TryGotoLastKeyEdit();
    default:
        return false;
    }
}

bool TfmCtrEventLogPg::MyActionUpdate(TMyActionKind AType, QAction* AAction)
{
    switch (AType) {
    case TLogPgAct::maFileExport:
    case TLogPgAct::maSelectAll:
        AAction->setEnabled(HasRows());
        return true;
    case TLogPgAct::maPrimaryCheckbox:
        ShowPrimaryCheckbox(AAction, m_rOwner.CtrInfo() != nullptr && m_rOwner.CtrInfo()->EventLog());
        return true;
    default:
        return false;
    }
}

bool TfmCtrEventLogPg::UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu)
{
    if (AType != TMyToolType::mtExport)
        return false;
    FillEventsExportMenu(AMenu, actLogEvExpToCsv, actLogEvExpToExcel, actLogEvExpToOO);
    // The menu shares the page's own export actions, so their enabled state is refreshed before
    // the menu is used.
    UpdateActions();
    return true;
}

bool TfmCtrEventLogPg::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    const int nRow = lvItems->ItemIndex();
    TEvLogRec rec;
    rec.Clear();
    // Without a current row, or with a row that cannot be read, the method returns false and
    // leaves VValue alone.
    if (nRow < 0 || !m_oViewData->GetEvent(nRow, rec))
        return false;
    // The key text was written in the log's key format, the controller's own or the common one.
    return EvLogRecVarValue(AVar, rec, m_rOwner.CtrInfo()->EvLogKeyFormat(), VValue);
}

// ---- the file shown ----

void TfmCtrEventLogPg::UpdateLogList()
{
    // Lowering the flag makes the next TitleClicked rebuild the entries; a list that is open now
    // is rebuilt at once. The file shown does not change, since SetLogShow is not called.
    m_fShowComboInit = false;
    m_aLogEvInfs = ListLogArchives(LogDir());
    if (cbLogShow->isVisible())
        UpdateLogShowCombo(false);
}

void TfmCtrEventLogPg::UpdateLogShowCombo(bool AOnlySelect)
{
    if (!AOnlySelect) {
        const QStringList aItems = LogShowItems(m_aLogEvInfs);
        cbLogShow->blockSignals(true);
        // Entries are reused: going from 5 to 3 removes two from the end and rewrites three, going
        // from 2 to 4 rewrites two and adds two. Signals are blocked because adding and removing
        // can move the current index.
        while (cbLogShow->count() > aItems.size())
            cbLogShow->removeItem(cbLogShow->count() - 1);
        for (int i = 0; i < aItems.size(); ++i) {
            if (i < cbLogShow->count())
                cbLogShow->setItemText(i, aItems[i]);
            else
                cbLogShow->addItem(aItems[i]);
        }
        cbLogShow->blockSignals(false);
    }
    const TCtrInfo* pCtrI = m_rOwner.CtrInfo();
    // The selection is taken from the record and not from the old index, since after a rebuild the
    // same index can mean another archive. A negative result leaves the combo box with no current
    // entry.
    const int nSel = pCtrI != nullptr ? RememberedLogShow(pCtrI->EvLogShowEnabled(), pCtrI->m_dtEvLogShow, m_aLogEvInfs)
                                      : int(kLogShowNone);
    cbLogShow->blockSignals(true);
    cbLogShow->setCurrentIndex(nSel);
    cbLogShow->blockSignals(false);
    m_fShowComboInit = true;
}

void TfmCtrEventLogPg::SetLogShow(int AIdx)
{
    const TLogShowTarget t = LogShowTarget(AIdx, LogDir(), m_aLogEvInfs);
    panTitle->setText(t.sTitle);
    m_dtViewLogDate = t.dtDate;
    m_sViewLogPath = t.sPath;
    // The old file is closed first, even when the new path is empty or missing, so the table
    // cannot keep rows that do not match the new title.
    m_oFile->Close();
    Guarded([this] { OpenShownFile(); });
    RefreshRows();
    // Comes after RefreshRows because the export actions depend on whether there are rows.
    UpdateActions();
}

// A missing path or file is no error: m_oFile stays closed and OnCtrInfoChange tries again later.
void TfmCtrEventLogPg::OpenShownFile()
{
    if (m_sViewLogPath.isEmpty() || !QFile::exists(m_sViewLogPath))
        return;
    m_oFile->SetFileName(m_sViewLogPath);
    m_oFile->OpenToRead();
}

void TfmCtrEventLogPg::LogShowChosen(int AIdx)
{
    SetLogShow(AIdx);
    TCtrInfo* pCtrI = m_rOwner.CtrInfo();
    // Entry 0 stores the choice as switched off and a higher one as switched on: index 0 passes
    // false, index 2 passes true. The date stored so far goes in as well, so LogShowDateToStore
    // can take it into account.
    if (pCtrI != nullptr)
        Guarded([&] { pCtrI->SetEvLogShow(AIdx > 0, LogShowDateToStore(AIdx, pCtrI->m_dtEvLogShow, m_aLogEvInfs)); });
}

void TfmCtrEventLogPg::TitleClicked()
{
    if (cbLogShow->isVisible()) {
        cbLogShow->hide();
        return;
    }
    // The flag is passed as AOnlySelect: once the entries are filled, only the selection is
    // refreshed. After UpdateLogList has lowered it, the entries are rebuilt too.
    UpdateLogShowCombo(m_fShowComboInit);
    cbLogShow->adjustSize();
    // Centres the list over the title, so adjustSize() has to run first. With a title of 400 by 30
    // and a list of 160 by 26 it goes to x = 120, y = 2.
    cbLogShow->move((panTitle->width() - cbLogShow->width()) / 2, (panTitle->height() - cbLogShow->height()) / 2);
    cbLogShow->show();
    cbLogShow->raise();
    // The list needs the focus, because losing it is what makes eventFilter hide it.
    cbLogShow->setFocus();
}

bool TfmCtrEventLogPg::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Opening the combo box's own drop-down also takes the focus away, with PopupFocusReason.
    // Hiding the box then would close it before the user could choose.
    if (AWatched == cbLogShow && AEvent->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(AEvent)->reason() != Qt::PopupFocusReason)
        cbLogShow->hide();
    return TTableSubPage::eventFilter(AWatched, AEvent);
}

void TfmCtrEventLogPg::RefreshRows()
{
    m_oViewData->UpdateAllView();
}

// The view data's OnUpdateAllView handler, set in Init. It redraws the table and then corrects the
// row count in the status bar if this page is the one using it.
void TfmCtrEventLogPg::EvLogViewUpdateAllView()
{
    lvItems->UpdateView();
    if (IsFocusPage() && Host().StatusBarActive())
        ShowStatusBarCount();
}

// ---- the controller's log ----

void TfmCtrEventLogPg::EnableLogEvent(bool AValue)
{
    if (TCtrInfo* pCtrI = m_rOwner.CtrInfo())
        Guarded([&] { pCtrI->EnableEventLog(AValue); });
}

void TfmCtrEventLogPg::TogglePrimaryCheckbox()
{
    // Toggles the state in the record rather than that of a control, so it cannot get out of step
    // with what MyActionUpdate shows.
    if (const TCtrInfo* pCtrI = m_rOwner.CtrInfo())
        EnableLogEvent(!pCtrI->EventLog());
}

void TfmCtrEventLogPg::DoLogSettings()
{
    ShowEventLogParamDlg(Host().DialogParent(this), m_rOwner.CtrInfo());
}

bool TfmCtrEventLogPg::DoOpenInNotepad()
{
    if (m_sViewLogPath.isEmpty())
        return false;
    int nErr = 0;
    if (DesktopOpenWith(QStringLiteral("text/plain"), m_sViewLogPath, nullptr, &nErr))
        return true;
    // ENOENT alone does not say what is missing, so the desktop's default entry is checked too.
    // With no entry, the message says that no editor is set up; if an entry exists, or the error
    // is another one, the message names the file and the system's error text.
    if (nErr == ENOENT && DefaultDesktopEntryFor(QStringLiteral("text/plain")).isEmpty())
        AppMsgBox(tr("No text editor is set up on this desktop for text files."), TMsgBoxIcon::Error,
                  TMsgBoxButtons::Ok);
    else
        AppMsgBox(Format(tr("The text editor could not be started for \"%s\": %s"),
                         {m_sViewLogPath, QString::fromLocal8Bit(strerror(nErr))}),
                  TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    return false;
}

// ---- exports ----

bool TfmCtrEventLogPg::DoExportToCsv()
{
    // The helper handles the export around the rows and calls back with the exporter and the file
    // name. The rows come from the view data and the columns from ShownColumnTags(), so the export
    // follows the table's columns.
    return ExportEventsToCsv(this, [this](TBTableExport& AExporter, const QString& AFile) {
        ExportEvLogRows(*m_oViewData, ShownColumnTags(), AExporter, AFile, &EventsExportProgress);
    });
}

void TfmCtrEventLogPg::DoExportToSheet(bool AExcel, const QString& AFileName)
{
    // Writes the rows through the same ExportEvLogRows call as the CSV export; AExcel tells the
    // helper which of the two programs is meant.
    ExportEventsToSheet(AExcel, AFileName, [this](TBTableExport& AExporter, const QString& AFile) {
        ExportEvLogRows(*m_oViewData, ShownColumnTags(), AExporter, AFile, &EventsExportProgress);
    });
}

// ---- the view ----

void TfmCtrEventLogPg::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    if (!FTabInit) {
        // From here on Save may store the column state. The font is set before the last column is
        // fitted, so the fit is made with the final font.
        FTabInit = true;
        Host().UpdateCtrlFont(TAppFontElementId::afeTableEventLog, lvItems);
        FitLastColumn();
    }
    UpdateActions();
}
