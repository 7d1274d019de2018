#pragma once

// Sub-page 0 of a controller tab ("Information"): the controller's name and description, its inner and
// outer area, the list of fixed facts with their row buttons (address, firmware, converter, connection),
// the feature list, the information lines the controller reports, and the live status list (door,
// button, door lock, security, emergency opening, mode, supply voltages, temperature, occupancy per
// time zone). From it the operator connects and disconnects, changes the address and the firmware,
// switches modes, edits and synchronises the occupancy limits, and exports and imports the controller
// as a JSON document. The rows' texts and rules live in uCtrInfoPgData.h. Main thread only.

#include "controller_pages/uControllerDlgData.h"
#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrInfoPgData.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCtrInfo;
class TCvtAppCmd;
class TValidateMaskEdit;
class TfmControllerPg;

class TfmCtrInfoPg : public QWidget, public TCtrDocPage
{
    Q_OBJECT
public:
    explicit TfmCtrInfoPg(TfmControllerPg& AOwner);
    ~TfmCtrInfoPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnAppSettingsChange() override;
    void OnDbChange() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg AMsg) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;

    QString InfoValue(TCtrInfoRow ARow) const;
    QString StatusValue(int ARow) const;
    bool StatusRowHidden(int ARow) const;
    uint32_t StatusHighlight() const { return m_oStatus.nHighlight; }
    bool ReadingLines() const { return m_fReadingLines; }

    // The row actions: of the information list (double click, Space, the row's button) and the status
    // list (double click).
    void RunInfoRowAction(TCtrInfoRow ARow);
    void RunStatusRowAction(int ARow);
    // The occupancy-limit dialog for a slot; true after OK.
    bool DoChangeMaxCvd19Dlg(int ASlot);
    // All eight limits read from (false) or written to the controller; false when nothing started.
    bool DoSyncAllMaxCvd19(bool ASave);
    // The status menu as it shows for a row (the occupancy items or the mode submenu).
    void PrepareStatusMenu(int ARow);
    void CopyCtrInfo();
    void CopyCtrStatus();
    bool DoExportToJsonFile();
    bool DoImportFromJsonFile();
    void DoUpdateFirmware();
    void StartReadLines();
    void UpdateActions();

    TValidateMaskEdit* edtName = nullptr;
    QPlainTextEdit* edtDescription = nullptr;
    QComboBox* cbInnerArea = nullptr;
    QComboBox* cbOuterArea = nullptr;
    QToolButton* btnInnerFacility = nullptr;
    QToolButton* btnOuterFacility = nullptr;
    QTreeWidget* lvCtrInfo = nullptr;
    QLabel* labCtrFlags = nullptr;
    QLabel* stCtrFlags = nullptr;
    QGroupBox* grCtrLines = nullptr;
    QPlainTextEdit* mmCtrLines = nullptr;
    QGroupBox* grCtrStatus = nullptr;
    QTreeWidget* lvCtrStatus = nullptr;
    QScrollArea* sbFrame = nullptr;
    QMenu* menuLines = nullptr;
    QMenu* menuCtrInfo = nullptr;
    QMenu* menuCtrStatus = nullptr;
    QMenu* menuCtrMode = nullptr;

    QAction* actConnect = nullptr;
    QAction* actDisconnect = nullptr;
    QAction* actLinesRead = nullptr;
    QAction* actReReadLines = nullptr;
    QAction* actLinesCopy = nullptr;
    QAction* actLinesSelectAll = nullptr;
    QAction* actChangeCtrAddr = nullptr;
    QAction* actCtrInfoCopy = nullptr;
    QAction* actAntiCovidCopy = nullptr;
    QAction* actImportFromJson = nullptr;
    QAction* actExportToJson = nullptr;
    QAction* actChangeMax = nullptr;
    QAction* actReadMaxs = nullptr;
    QAction* actWriteMaxs = nullptr;
    QAction* actRefresh = nullptr;
    std::array<QAction*, 4> m_aModeActions{};

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TCtrInfo& CtrI() const;
    bool HasHandle() const;
    bool IsCtrOpen() const;
    bool CvtAdvancedMode() const;
    // The controller object has its information lines (or there is none to read them from).
    bool InfoLinesRead() const;
    void CreateActions();
    void CreateControls();
    QWidget* CreateNameGroup(QWidget* AParent);
    QWidget* CreateFacilityGroup(QWidget* AParent);
    QWidget* CreateInfoGroup(QWidget* AParent);
    QWidget* CreateLinesGroup(QWidget* AParent);
    QWidget* CreateStatusGroup(QWidget* AParent);
    void CreateMenus();
    void UpdateCaptions();
    void UpdateFonts();
    void FillCtrInfo();
    void UpdateConnectStatus();
    void UpdateCtrStatus();
    void RefreshStatusOrMark();
    void UpdateStatusGroups();
    void FitLists();
    void UpdateInfoLines();
    void ReadLinesDone(TCvtAppCmd* ACmd);
    void UpdateNameAndDesc(bool ASave);
    void StoreDescription();
    void FillAreaBox(QComboBox* ABox, TArea* AArea, bool AOnlySelect);
    void AreaChosen(bool AInner);
    void GotoFacility(bool AInner);
    void ShowControllerDlg();
    void CtrNotifyConnectChanged();
    bool RereadLinesWanted() const;

    TfmControllerPg& m_rOwner;
    bool m_fPageInit = false;
    bool m_fCtrStatusInit = false;
    bool m_fReadingLines = false;
    bool m_fAntiCovidMenu = false;
    TCtrStatusView m_oStatus;
    std::array<QTreeWidgetItem*, kCtrInfoRowCount> m_aInfoRows{};
    std::array<QTreeWidgetItem*, kCtrStatusRowCount> m_aStatusRows{};
    QTreeWidgetItem* m_pExtAskGroup = nullptr;
    QTreeWidgetItem* m_pAntiCovidGroup = nullptr;
    std::vector<TControllerDlgData::TAreaItem> m_aAreaItems;
};
