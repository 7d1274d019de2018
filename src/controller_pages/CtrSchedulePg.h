#pragma once

// Sub-page 3 of a controller tab ("Schedule"): the controller's clock beside the PC's (a button that
// sets it, the automatic synchronisation box), and its time zones in up to three tables: the zones of
// the first door, of the second door (controllers with two schedules) and the two mode zones
// (controllers with modes). Zones change through the time-zone dialog, in their cells, by the Enabled
// boxes, "Check all"/"Uncheck all", "Reset", copies between the tables (menu or dragging rows), the
// clipboard and table files; rows out of step with the controller are bold. Reading and writing the
// zones and setting the clock are the tab's work. The rules live in uCtrScheduleRules.h. Main thread only.

#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrScheduleRules.h"
#include "controller_pages/uCtrTzViewData.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMimeData;
class QMenu;
class QPushButton;
class QTimer;
class TImageList;
class TListView;
struct THintInfo;
enum class TMLVEditType : uint8_t;
class TMyListViewEditor;
class TfmControllerPg;
class IPageHost;

class TfmCtrSchedulePg : public QWidget, public TCtrDocPage
{
    Q_OBJECT
public:
    explicit TfmCtrSchedulePg(TfmControllerPg& AOwner);
    ~TfmCtrSchedulePg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnPageClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    void OnPgNotify(TCtrPgNotifMsg) override { UpdateActions(); }
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    void UpdateMainStatusBar() override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    // The table of a list (null for any other value) and its data source.
    TListView* GetListViewById(TTzListId AId) const;
    TCtrTzViewData& ViewData(TTzListId AId) const { return *m_aViewData[size_t(AId)]; }
    TTzListId CurrentList() const { return m_nCurTzViewId; }
    TMyListViewEditor& Editor() const { return *m_oTzLvEditor; }
    QMenu* ListMenu(TTzListId AId) const { return m_aMenus[size_t(AId)]; }
    const QFont& BoldFont() const { return m_oBoldFont; }
    // The rows selected in a list, ascending.
    std::vector<int> SelectedRows(TTzListId AId) const;

    // The page's operations (errors are shown to the operator).
    void SelectTzView(TTzListId AId);
    // The time-zone dialog for the selected rows of a list, or for the zones of a mask.
    bool DoChangeTz(TTzListId AId);
    bool DoChangeTz(TTzListId AId, uint32_t AMask);
    void DoToggleTz(TTzListId AId, int AIdx);
    void ResetTz(TTzListId AId);
    void CheckAll(TTzListId AId, bool AEnable);
    void CopySelTzTo(TTzListId ASrc, TTzListId ADest, int ADestIdx);
    void DoCopy();
    void DoPaste();
    // Imports into the current list from a chosen file (Shift held: the zones after the table stay).
    bool DoImport(TTzFileKind AKind);
    // Exports the current list: CSV to a chosen file, a workbook to AFileName or, without one, to a new
    // workbook opened on the desktop.
    bool DoExportToCsv();
    void DoExportToSheet(TTzFileKind AKind, const QString& AFileName = QString());
    // Files dropped on a list; AShift: Shift held.
    void DropFiles(TTzListId AId, const QStringList& AFiles, bool AShift);
    bool EditTableMode();
    void DoReadTimeZones();
    void DoWriteTimeZones();
    void DoClockSync();
    void DoToggleClockAutoSync(bool AOn);
    // Starts the desktop's date and time settings; false (told) when none is installed.
    bool OpenDateTimeSettings();
    void UpdateTime();
    void UpdateActions();

    QGroupBox* grClock = nullptr;
    QLabel* labCtrTime = nullptr;
    QLabel* labPcTime = nullptr;
    QLabel* labCtrTimeVal = nullptr;
    QLabel* labPcTimeVal = nullptr;
    QPushButton* btnTimeSync = nullptr;
    QCheckBox* chkClockAutoSync = nullptr;
    QGroupBox* grCtrTZs = nullptr;
    QPushButton* btnTzWrite = nullptr;
    QPushButton* btnTzRead = nullptr;
    QPushButton* btnChange = nullptr;
    std::array<QGroupBox*, 3> m_aGroups{};
    std::array<QFrame*, 3> m_aShapes{};
    std::array<TListView*, 3> m_aLists{};
    QTimer* timerClock = nullptr;

    QAction* actTzReadAll = nullptr;
    QAction* actTzWriteAll = nullptr;
    QAction* actClockSync = nullptr;
    QAction* actClockAutoSync = nullptr;
    QAction* actChange = nullptr;
    QAction* actImportFromCsv = nullptr;
    QAction* actImportFromMsExcel = nullptr;
    QAction* actImportFromOoCalc = nullptr;
    QAction* actExportToCsv = nullptr;
    QAction* actExportToMsExcel = nullptr;
    QAction* actExportToOoCalc = nullptr;
    // "Copy to Output" of the first door's menu.
    QAction* miTzInCopyToOut = nullptr;

    // The data of rows of a list dragged (c_sDragMimeType): it names this page and the list, so drags
    // from another page or program are refused.
    QByteArray DragPayload(TTzListId AId) const;
    // The private drag format of rows dragged between the page's tables.
    static constexpr const char* c_sDragMimeType = "application/x-brelvapp-schedule-rows";

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TListMenuItems
    {
        QAction* pChange = nullptr;
        QAction* pCopyTo = nullptr;
        QAction* pReset = nullptr;
    };

    IPageHost& Host() const;
    TCtrInfo& CtrI() const;
    bool IsCtrOpen() const;
    bool IsPageFocused() const;
    void CreateControls();
    QGroupBox* CreateListGroup(TTzListId AId, const QString& AName, const QString& AList, const QString& AShape);
    void CreateActions();
    void CreateMenus();
    void BindList(TTzListId AId);
    std::optional<TTzListId> ListOf(const QObject* AWatched) const;
    void UpdateTzGroups();
    void UpdateTzViewSelState();
    void UpdateTzViewSizes();
    void UpdateFont();
    void UpdateAllTzView();
    void UpdateAutoSyncHint();
    void UpdateColumnState(TTzListId AId, bool ASave);
    bool ListClicked(TTzListId AId, const QPoint& APos);
    void StartRowsDrag(TTzListId AId);
    std::optional<TTzListId> DragSource(const QMimeData* AData) const;
    int TzLvEditorEditFind(bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VEditType) const;
    void TzLvEditorEditUpdate(bool ASave);
    void CellHintShow(TTzListId AId, int ARow, int AColumn, bool& VCanShow, THintInfo& VInfo);

    TfmControllerPg& m_rOwner;
    std::unique_ptr<TImageList> m_oImages;
    std::array<std::unique_ptr<TCtrTzViewData>, 3> m_aViewData;
    std::array<QMenu*, 3> m_aMenus{};
    std::array<TListMenuItems, 3> m_aMenuItems{};
    std::unique_ptr<TMyListViewEditor> m_oTzLvEditor;
    QFont m_oBoldFont;
    TTzListId m_nCurTzViewId = TTzListId::TzListIdInOut;
    QPointer<TListView> m_pDragList;
    QPoint m_ptDragStart;
    int m_nDeferredClickRow = -1;
    bool FTabInit = false;
};
