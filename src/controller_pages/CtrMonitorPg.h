#pragma once

// "Events monitor", sub-page 6 of a controller tab: while the controller's event-monitor option is on,
// the events the converter thread newly reads from the controller and the connections lost or
// restored after an error, newest first; each batch goes to the task scheduler; "Add a task..."
// prepares a task from the selected entries; the doors open from here; the list exports to CSV and
// spreadsheets. The tab makes it when it opens. The entries and their rules are TCtrMonitor's, the
// table TCtrEvMonViewData's; this frame keeps the view. Main thread only.

#include "controller_pages/PhotoVerificationDlg.h"
#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrEvMonViewData.h"
#include "controller_pages/uCtrMonitor.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class IPageHost;
class QAction;
class QMenu;
class TImageList;
class TListView;
class TMyToolBar;
class TMyToolBarHlpr;
class TQuickSearchPanel;
class TfmControllerPg;

class TfmCtrMonitorPg : public QWidget, public TCtrDocPage, public ICtrMonitorPage, public IPVMonitorPage
{
    Q_OBJECT
public:
    explicit TfmCtrMonitorPg(TfmControllerPg& AOwner);
    ~TfmCtrMonitorPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnPageClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg AMsg) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    // ICtrMonitorPage: a click on a balloon brings this page forward; the photo-verification window is
    // made (owned by the main window) when there is none, restored when minimized, and shown.
    void TrayMsgClick() override;
    void ShowPhotoVerification() override;
    // The photo-verification window while it is open.
    TfmPhotoVerificationDlg* PVWindow() const { return m_oPVWindow; }

    // IPVMonitorPage
    const TMonEventList& PVMonEvents() const override { return m_oMonitor.Events(); }
    TCtrInfo* PVCtrInfo() const override;
    TCtrLink PVLink() const override;
    bool PVCtrOn() const override;
    void PVOpenDoor(bool AExit) override;
    void StartWriteKeys(const TCtrParamItems& AKeyCells) override;
    IPageHost& PVHost() const override { return Host(); }

    TCtrMonitor& Monitor() { return m_oMonitor; }
    TCtrEvMonViewData& ViewData() const { return *m_oViewData; }
    TfmControllerPg& Owner() const { return m_rOwner; }

    // The option on or off: the entries cleared and the option stored.
    void DoEnableMonEvents(bool AEnable);
    void TogglePrimaryCheckbox();
    void DoClearMonEvents();
    // The task dialog in create mode with what the selected rows prepare; true when a task was made.
    bool DoAddTask();
    // CSV through the save dialog; the spreadsheets into AFileName, or without one a temporary file the
    // desktop opens. A failure is shown to the operator.
    bool DoExportToCsv();
    void DoExportToSheet(bool AExcel, const QString& AFileName = QString());
    // Rebuilds the rows.
    void UpdateView();

    TListView* lvMonEvents = nullptr;
    TMyToolBar* tbMonitor = nullptr;
    QMenu* menuList = nullptr;
    QAction* actExpMonEvToCsv = nullptr;
    QAction* actExpMonEvToExcel = nullptr;
    QAction* actExpMonEvToOO = nullptr;
    QAction* miClearList = nullptr;
    QAction* actLockOpen1 = nullptr;
    QAction* actLockOpen2 = nullptr;
    QAction* actPhotoVerif = nullptr;
    QAction* actPVSettings = nullptr;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    IPageHost& Host() const;
    bool IsPageFocused() const;
    bool HasRows() const;
    int SelectedCount() const;
    void CreateControls();
    void CreateActions();
    void UpdateActions();
    void ApplyToolBarSettings();
    void InitToolBarChilds();
    void InitSearchPanel(TQuickSearchPanel* APanel);
    TQuickSearchPanel* MainSearchPanel() const;
    void SearchPanEditChange(TQuickSearchPanel* APanel);
    void SearchPanSelectColumn(TQuickSearchPanel* APanel);
    void LastKeyNumChanged();
    void ColumnDragged();
    void UpdateLVMonEventsColumns();
    void EvMonViewUpdateAllView();

    void NewEvents();
    void CtrNotify_ConnectChanged();
    void ProcessNewEvent(int ACount);
    void UpdateEvMonEnabled();
    std::vector<int> ShownColumnTags() const;

    TfmControllerPg& m_rOwner;
    TCtrMonitor m_oMonitor;
    std::unique_ptr<TCtrEvMonViewData> m_oViewData;
    std::unique_ptr<TMyToolBarHlpr> m_oTbHlpr;
    std::unique_ptr<TImageList> m_oImages;
    QPointer<TfmPhotoVerificationDlg> m_oPVWindow;
    bool FTabInit = false;
    bool m_fNeedUpdView = true;
};
