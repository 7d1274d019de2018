#pragma once

// The connection page: the pinned first document tab, with the device tree (converters, their ports
// and controllers) over the controller table (groups, then every controller). One of the two tables
// is current; the status bar and the page's actions act on it. The rows come from TDevViewData and
// TCtrViewData; the page keeps them in step with the settings and the document, lays the two tables
// out by the controller table's state and the split ratio, paints rows by presence and selection,
// and keeps the column layouts in the settings. Main thread only.

#include "foundation/uGuiTypes.h"
#include "main_window/uCtrViewData.h"
#include "main_window/uDevViewData.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uImageList.h"

#include <QFrame>
#include <QPointer>

#include <memory>

class TMyToolBar;
class TMyToolBarHlpr;
class TQuickSearchPanel;
class QVBoxLayout;
class TListView;
class TCvtThread;
class TSimpleNotifier;

class TfmConnectPg : public QWidget, public IDocTab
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

    explicit TfmConnectPg(QWidget* AParent = nullptr);
    ~TfmConnectPg() override;

    // IDocTab
    void Init(TDocTabParam AParam) override;
    QString GetTabName() override;
    bool GetModifiedFlag() override { return false; }
    bool GetStatusInfo(TDocStatusInfo& VInfo) override;
    void Save() override;
    void OnTabOpen(bool AAuto) override;
    void OnTabClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    // The merge of a converter thread's scan results into the document (see MergeCtrScan).
    bool _DoCtrsUpdate(TCvtThread& ACvt);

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
    TDevViewData& DevViewData() { return m_oDevVD; }
    TCtrViewData& CtrViewData() { return m_oCtrVD; }
    const TImageList& TypeImages() const { return m_oTypeImages; }
    QWidget* DevicesPanel() const { return m_pPanDevices; }
    QWidget* CtrsPanel() const { return m_pPanCtrs; }
    bool TabInit() const { return FTabInit; }
    uint32_t IdleFlags() const { return m_nIdleFlags; }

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
    bool IsPageFocused() const;
    void ApplyToolBarSettings();
    void SearchPanEditChange(QObject* ASender);
    void SearchPanSelectColumn(QObject* ASender);
    TQuickSearchPanel* MainSearchPanel() const;
    TListView* CurrentList() const;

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
};
