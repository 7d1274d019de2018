#pragma once

// "Events", sub-page 5 of a controller tab: on request, the events not yet read ("Read new", whose
// caption carries their count) or the whole event ring ("Read all") are read through the tab and a
// copy of that stretch of the ring is shown, one row per slot under the global event filter and the
// quick search; the rows at the controller's write and read indexes are painted red and green and
// can be jumped to; the table exports to CSV and workbooks with those rows coloured. The rules live in
// uCtrEventsPgRules.h, the table in uCtrEventViewData.h; this frame keeps the view. Main thread only.

#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrEventViewData.h"
#include "controller_pages/uCtrEventsPgRules.h"
#include "main_window/uTableSubPage.h"

#include <memory>

class TCvtAppCmd;
class TImageList;
class TfmControllerPg;

class TfmCtrEventsPg : public TCachedTableSubPage<TTableSubPage, TCtrEventViewData>, public TCtrDocPage
{
    Q_OBJECT
public:
    explicit TfmCtrEventsPg(TfmControllerPg& AOwner);
    ~TfmCtrEventsPg() override;

    // ICtrDocTab
    void Init() override;
    void Save() override;
    void OnPageClose(bool ASave, bool AAuto) override;
    void OnAppSettingsChange() override;
    void OnCtrInfoChange(TCtrIUFlags AUpdates) override;
    void OnCtrNotify(TCtrNotifs AMsgs) override;
    bool MyActionExecute(TMyActionKind AType) override;
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override;
    bool UpdateMyToolMenu(TMyToolType AType, QMenu* AMenu) override;
    void UpdateMainToolBar() override { BindMainSearchPanel(); }
    void UpdateMainStatusBar() override { ShowStatusBarCount(); }
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;

    TCtrEventViewData& EventViewData() const { return *m_oViewData; }
    // The rows built again from the copy (filter, search, marked rows).
    void RefreshRows() override;

    // Starts the reads through the tab; false when nothing was started ("Incorrect event pointers" is
    // told when the controller's indexes are unknown).
    bool DoReadNewEvents();
    bool DoReadAllEvents();
    // Shows a copy of the ring's slots from AStart on, with the controller's write and read indexes
    // when it was taken (what a finished read hands over).
    void ShowRingCopy(std::vector<TCtrEvent> AEvents, int32_t AStart, int32_t AWrIdx, int32_t ARdIdx);
    // Empties the copy; the indexes of the last read stay and mark rows read later.
    void DoClearList();
    // CSV through the save dialog; the workbooks into AFileName, or without one a temporary file the
    // desktop opens. A failure is shown to the operator.
    bool DoExportToCsv();
    void DoExportToSheet(bool AExcel, const QString& AFileName = QString());
    // Selects the row at the read (false) or write (true) index alone and centres it.
    void GotoIndexRow(bool AWrite);
    // The caption of "Read new" (and of the tool bar's button) with the unread count.
    void UpdateNewEvCount();

    int ReadIdxRow() const { return m_nRdItemN; }
    int WriteIdxRow() const { return m_nWrItemN; }
    int32_t CurrWrEvIdx() const { return m_nCurrWrEvIdx; }
    int32_t CurrRdEvIdx() const { return m_nCurrRdEvIdx; }
    QAction* actEventsReadNew = nullptr;
    QAction* actEventsReadAll = nullptr;
    QAction* actEventsClear = nullptr;
    QAction* actEventsRdIdx = nullptr;
    QAction* actEventsWrIdx = nullptr;
    QAction* actExportEventsToCsv = nullptr;
    QAction* actExportEventsToExcel = nullptr;
    QAction* actExportEventsToOO = nullptr;
    QAction* miEventsSettings = nullptr;

protected:
    int SortValue() const override { return 0; }
    void SetSortValue(int) override {}
    void SetSortColumn(int) override {}
    int SelectedCount() const override;
    void ProcessIdleFlags(uint32_t) override {}
    void showEvent(QShowEvent* AEvent) override;

private:
    void CreateActions();
    void UpdateActions();
    bool HasRows() const { return m_oViewData->GetCount() > 0; }
    bool CanRead() const;
    bool CanReadNew() const;
    bool RowShown(int ARow) const { return ARow >= 0 && ARow < m_oViewData->GetCount(); }
    TEvRingState RingState() const;
    void StartRead(const TEvRingRead& ARead);
    void ReadEventsDone(TCvtAppCmd* ACmd, int32_t AStart, int32_t ACount);
    void EventsViewUpdateAllView();

    TfmControllerPg& m_rOwner;
    std::unique_ptr<TImageList> m_oImages;
    int32_t m_nCurrWrEvIdx = -1;
    int32_t m_nCurrRdEvIdx = -1;
    int m_nRdItemN = -1;
    int m_nWrItemN = -1;
    bool FTabInit = false;
};
