#pragma once

// The connection page: the pinned first document tab, with the device tree (converters, their ports
// and controllers) over the controller table (groups, then every controller). One of the two tables
// is current; the status bar and the page's actions act on it. The rows come from TDevViewData and
// TCtrViewData; the page keeps them in step with the settings and the document, lays the two tables
// out by the controller table's state and the split ratio, paints rows by presence and selection,
// and keeps the column layouts in the settings. Main thread only.

#include "devices/uDevDispatcher.h"
#include "foundation/uGuiTypes.h"
#include "main_window/connection_page/uConnectPgDevWork.h"
#include "main_window/connection_page/uConnectPgSelInfo.h"
#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"
#include "main_window/uDocPage.h"
#include "ui_kit/uImageList.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPainter;
class QDragMoveEvent;
class QDropEvent;
class TConnPgActions;
class TMyListViewEditor;
class TMyToolBar;
class TMyToolBarHlpr;
class TQuickSearchPanel;
class QVBoxLayout;
class TListView;
class TCvtThread;
class TSimpleNotifier;
class TfmNewCvtDlg;
enum class TMLVEditType : uint8_t;
class TCvtAppCmd;
class TDocTabData;
class QLabel;

class TfmConnectPg : public TDocPage
{
    Q_OBJECT
public:
    enum class TTableId : uint8_t
    {
        tiDevs,
        tiCtrs
    };

    // The message the page posts itself when the controller search must be checked again.
    static constexpr uint32_t PM_CHECK_ENABLE_SCAN_CTRS = 1047;

    explicit TfmConnectPg(IPageHost& AHost = DetachedPageHost(), QWidget* AParent = nullptr);
    ~TfmConnectPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    bool GetStatusInfo(TDocStatusInfo& VInfo) override;
    void Save() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    // The main window's actions on the current table and the tool bar's drop-down menus
    // (uConnectPgMainActions.cpp).
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    // Tables.
    void SelectTable(TTableId ATableId, bool AForce);
    TTableId CurrTableId() const { return m_nCurrTableId; }
    void SetCtrTableState(TCtrTableState AState);
    void UpdateTableState();
    void UpdatePanRatio();
    void UpdateNoSortHeader();
    void UpdateDevColumnState(bool ASave);
    void UpdateCtrColumnState(bool ASave);
    void UpdateFonts();
    void RedrawCtrTable();
    void LoadOptions();
    void SaveOptions();
    // The focused row's objects of the current table: a controller, a port, a converter (each
    // may be none; a controller's port and a port's converter are taken as well).
    void FocusedObjects(TCtrInfo*& VCtrI, TCvtPortInfo*& VPortI, TCvtInfo*& VCvtI) const;

    TListView* lvDevices() const { return m_pLvDevices; }
    TListView* lvCtrs() const { return m_pLvCtrs; }
    // The page's tool bar at the bottom, with the user's tools for the devices (built by the main window).
    TMyToolBar* tbDevices() const { return m_pTbDevices; }
    // The tool bar's special tools found again after it was rebuilt; its quick-search panel is bound to
    // the current table, and without one nothing filters the tables.
    void InitToolBarChilds();
    // Binds a quick-search panel (the page's or the main window's) to the current table.
    void _InitSearchPanel(TQuickSearchPanel* APanel);
    // ---- the device work (uConnectPgDevWork.h): handles, opening, closing, scanning, automatic
    // connection and upload, apart from the view ----
    using TCvtH = TConnCvtH;
    using TCtrH = TConnCtrH;
    TConnDevWork& DevWork() { return m_oDevWork; }
    TConnDevHandles& DevHandles() { return m_oDevWork.Handles(); }

    // ---- opening, connecting, toggling the selected rows (uConnectPgOpen.cpp), closing them
    // (uConnectPgClose.cpp) ----
    // ---- adding a converter (uConnectPgNewCvt.cpp) ----
    // The new-converter dialog; after OK the new port is selected and centred in the device tree.
    bool ShowNewCvtDlg();
    // The dialog's handler once its own connection succeeded: the page opens the port.
    void NewCvtDlgConnect(TfmNewCvtDlg* ADialog);
    // Called with the dialog before it is shown modally (tests drive it from here).
    std::function<void(TfmNewCvtDlg&)> OnNewCvtDlgShown;
    bool DevOpenCtr(bool AConnect, bool AActivateTab);
    bool OpenItemTab(bool AActivateTab);
    bool DevOpenItemTab(bool AActivateTab);
    bool CtrOpenItemTab(bool AActivateTab);
    bool ConnectItem(bool AForce, bool AActivateTab);
    bool DevConnectItem(bool AForce, bool AActivateTab);
    bool CtrConnectItem(bool AForce, bool AActivateTab);
    bool DevToggleItem(int AIdx, bool AForce);
    bool CtrToggleItem(int AIdx, bool AForce);
    // Closing: false as soon as the operator cancels a tab's save question.
    bool CloseItems(bool AForce);
    bool DevCloseItems(bool AForce);
    bool CtrCloseItems(bool AForce);
    bool Disconnect() { return CloseItems(false); }
    // After a document tab was added and before one closes (controller tabs mark their controllers).
    void DocTabOpened(TDocTabData* ATab);
    void DocTabPreClose(TDocTabData* ATab);

    // Rescans the ports of the selected rows of the device tree (uConnectPgScanSwitch.cpp).
    bool DevRescanCtrs();

    // ---- the automatic upload's label (uConnectPgAutoUpload.cpp) ----
    void AutoProcessCtrDone() { m_oDevWork.DoAutoUploadLogEvents(); }
    void UpdateCtrsStatusLabel();
    QLabel* CtrsStatusLabel() const { return m_pLabCtrsStatus; }

    // ---- deleting, clearing, refreshing, rebooting (uConnectPgDelete.cpp) ----
    bool DeleteItem(bool AForce);
    bool DevDeleteItems(bool AForce);
    bool CtrDeleteItems(bool AForce);
    bool ClearList(bool AForce);
    bool DevClearList(bool AForce);
    bool CtrClearList(bool AForce);
    bool Refresh();
    bool DevRefresh();
    bool CtrRefresh();
    bool DevRebootCvts(bool AForce);

    // ---- firmware updates over the selection (uConnectPgFirmware.cpp) ----
    // A file the operator picks, or the newer supplied firmware, to each selected converter of the
    // device tree (its port opened by the page), or to each selected controller of the current table
    // whose converter the page holds (once per controller). True when a command started.
    bool DoCvtSetFirmware();
    bool DoCvtUpgradeFW();
    bool DoSetCtrFirmware();
    bool DoUpgradeCtrFW();
    bool DevSetCtrFirmware();
    bool CtrSetCtrFirmware();
    bool DevUpgradeCtrFirmware();
    bool CtrUpgradeCtrFirmware();
    // Whether Shift is down now (the forced forms of deleting and clearing).
    static bool ShiftHeld();

    TDevViewData& DevViewData() { return m_oDevVD; }
    TCtrViewData& CtrViewData() { return m_oCtrVD; }
    const TImageList& TypeImages() const { return m_oTypeImages; }
    QWidget* DevicesPanel() const { return m_pPanDevices; }
    QWidget* CtrsPanel() const { return m_pPanCtrs; }
    bool TabInit() const { return FTabInit; }
    uint32_t IdleFlags() const { return m_nIdleFlags; }

    // ---- working in the tables: layout, menus, clicks, editing, groups, clipboard, actions ----
    // (uConnectPgLayout.cpp, uConnectPgMenus.cpp, uConnectPgEdit.cpp, uConnectPgActions.cpp)
    const TConnSelInfo& SelInfo() const { return m_oSelInfo; }
    // Brings the selection information up to date now (it is otherwise recomputed when idle).
    void UpdateSelectDevice();
    TCapBtnId HotCapBtnId() const { return m_nHotCapBtnId; }
    void SetHotCapBtnId(TCapBtnId ABtnId);
    // The caption strip over the controller table and its splitter grip.
    QWidget* CtrsCaption() const { return m_pPbCtrs; }
    void pbCtrsPaint(QPainter& APainter);
    void pbCtrsMouseDown(Qt::MouseButton AButton, const QPoint& APos, const QPoint& AGlobalPos);
    void pbCtrsMouseMove(const QPoint& APos, const QPoint& AGlobalPos);
    void pbCtrsMouseUp(const QPoint& APos);
    bool SplitDragging() const { return m_fSplitDragging; }
    void SetSplitRatio(int APercent);
    QMenu* menuDevices() const { return m_pMenuDevices; }
    QMenu* menuCtrs() const { return m_pMenuCtrs; }
    QMenu* menuSplitter() const { return m_pMenuSplitter; }
    void menuDevicesPopup();
    void menuCtrsPopup();
    TConnPgActions& PageActions() const { return *m_oActions; }
    TMyListViewEditor* LvEditor() const { return m_oLvEditor.get(); }
    // Table events (also called by the tests with the positions a user would click).
    void lvDevicesClick(const QPoint& APos, Qt::KeyboardModifiers AModifiers);
    void lvCtrsClick(const QPoint& APos, Qt::KeyboardModifiers AModifiers);
    bool TableKeyDown(TListView* AList, int AKey, Qt::KeyboardModifiers AModifiers);
    void TableDblClick(TListView* AList, const QPoint& APos);
    void TableMiddleClick(TListView* AList, const QPoint& APos);
    // Drag and drop into groups: the page's private data type, accepted only from its own two tables.
    static constexpr const char* c_sDragMimeType = "application/x-brelvapp-connection-rows";
    bool lvCtrsDragOver(QObject* ASource, const QPoint& APos);
    void lvCtrsDragDrop(QObject* ASource, const QPoint& APos);
    void StartTableDrag(TListView* AList);
    // "Change...": the properties dialog of the focused converter or controller row of the device tree;
    // of the controller table, the group dialog for a focused group row, or the controller dialog for
    // every selected controller when a controller row has the focus.
    bool CanChangeItem() const;
    bool ChangeItem();
    bool DevChangeItem();
    bool DevChangeCtr(TCtrInfo* ACtrI);
    bool CtrChangeItem();
    // Controller groups and the clipboard.
    bool ShowCtrGroupDlg();
    bool DoAddGroup();
    void EditCopy();
    void EditCut();
    void EditPaste();
    // Scan parameters of the selected converters.
    void SetCtrsScanTypes(TCvtScanDevices Value);
    void SetCtrScanMethod(TCtrScanMethod Value);
    // Import and export.
    bool DevImportFromJsonFile();
    bool DevExportToJsonFile();
    bool CtrExportToCsv();
    void CtrExportToSheet(bool AExcel);
    std::vector<TCtrColumnId> CtrExportColumns() const;
    bool EditTableMode();
    void EditSelectAll();
    // The controllers of the current table's selected controller rows in row order (a controller
    // selected in two groups comes twice); the walk of the controller commands.
    std::vector<TCtrInfo*> EnumSelectedCtrInfo() const;

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void SetupList(TListView* AList, TTableViewData& AData, TTableOptions AOptions);
    void DevVDUpdateAllView();
    void CtrVDUpdateAllView();
    void TableColumnClick(TListView* AList, int AColumn);
    void TableStateChange(TListView* AList);
    void DevDrawItem(const TListItem& AItem, TListCanvas& VCanvas);
    void CtrDrawItem(const TListItem& AItem, TListCanvas& VCanvas);
    void Panel1Resize();
    // Places the two panels in Panel1 by the controller table's state.
    void LayoutPanels();
    void ProcessIdleFlags();
    void ApplyToolBarSettings();
    void SearchPanEditChange(QObject* ASender);
    void SearchPanSelectColumn(QObject* ASender);
    TQuickSearchPanel* MainSearchPanel() const;
    TListView* CurrentList() const;
    // The converter of the device tree's focused row, the group of the controller table's focused row.
    TCvtInfo* FocusedDevCvt() const;
    TCtrInfo* FocusedDevCtr() const;
    TCtrGroup* FocusedCtrGroup() const;
    TCtrInfo* FocusedCtrCtr() const;
    // The page's handle on the controller's port, or null.
    TConnCvtH* CtrCvtH(const TCtrInfo& ACtrI);

    bool FTabInit = false;
    bool m_fInitDone = false;
    TTableId m_nCurrTableId = TTableId::tiDevs;
    uint32_t m_nIdleFlags = 0;
    QString m_sControllers;
    TDevViewData m_oDevVD;
    TCtrViewData m_oCtrVD;
    TImageList m_oTypeImages;
    QWidget* m_pPanel1 = nullptr;
    QFrame* m_pPanDevices = nullptr;
    QFrame* m_pPanCtrs = nullptr;
    QWidget* m_pPbCtrs = nullptr;
    int m_nDevPanelHeight = 0; // of the device panel in the normal state
    TListView* m_pLvDevices = nullptr;
    TListView* m_pLvCtrs = nullptr;
    TMyToolBar* m_pTbDevices = nullptr;
    std::unique_ptr<TMyToolBarHlpr> m_oTbHlpr;
    QMetaObject::Connection m_oIdleConnection;

    // Working in the tables (see above).
    void CreateWorkParts();
    void BindLvEditor();
    bool TableEventFilter(QObject* AWatched, QEvent* AEvent);
    bool CaptionEventFilter(QObject* AWatched, QEvent* AEvent);
    void ShowTableContextMenu(TListView* AList, const QPoint& AGlobalPos, bool AOnHeader);
    void GoToDevRow(int ARow);
    int DevEditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType);
    int CtrEditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType);
    void LvEditorEditUpdate(bool ASave);
    TConnSelInfo m_oSelInfo;
    TCapBtnId m_nHotCapBtnId = TCapBtnId::cbiUndef;
    bool m_fSplitDragging = false;
    int m_nSplitInitPos = 0;
    bool m_fDragGroup = false;
    QPoint m_ptDragStart;
    TListView* m_pDragList = nullptr;
    int m_nDeferredClickRow = -1;
    std::unique_ptr<TMyListViewEditor> m_oLvEditor;
    std::unique_ptr<TConnPgActions> m_oActions;
    QMenu* m_pMenuDevices = nullptr;
    QMenu* m_pMenuCtrs = nullptr;
    QMenu* m_pMenuSplitter = nullptr;
    // The device work bound to the view, and the upload's label.
    void BindDevWork();
    void CreateCtrsStatusLabel(QVBoxLayout* ALayout);
    bool ConfirmDelete(int ACount, const QString& AName);
    void SetIdleIfCurrent(TTableId ATableId);
    TConnDevWork m_oDevWork;
    QLabel* m_pLabCtrsStatus = nullptr;
};
