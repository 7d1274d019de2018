#pragma once

// "Events log", sub-page 7 of a controller tab: one of the controller's event-log files shown
// read-only (nothing, the current file "ZOZI.csv" or a dated archive), chosen in a drop-down that opens
// over the title bar and remembered by the controller; the rows under the global event filter and the
// quick search; exports to CSV and workbooks; the file opened in the desktop's text editor; the
// controller's event log switched on and off; its own and the common event-log settings; the
// handbooks written anew. While the current file is shown, every event the tab logs shows at once.
// The rules live in uCtrEventLogPgRules.h, the table in uCtrEvLogViewData.h; this frame keeps the
// view. Main thread only.

#include "controller_pages/uCtrDocTab.h"
#include "controller_pages/uCtrEvLogViewData.h"
#include "controller_pages/uCtrEventLogPgRules.h"
#include "main_window/uTableSubPage.h"

#include <memory>
#include <vector>

class QComboBox;
class QPushButton;
class TImageList;
class TfmControllerPg;

class TfmCtrEventLogPg : public TCachedTableSubPage<TTableSubPage, TCtrEvLogViewData>, public TCtrDocPage
{
    Q_OBJECT
public:
    explicit TfmCtrEventLogPg(TfmControllerPg& AOwner);
    ~TfmCtrEventLogPg() override;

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

    TCtrEvLogViewData& LogViewData() const { return *m_oViewData; }
    TEvLogFile& File() const { return *m_oFile; }
    const std::vector<TLogEvFileInfo>& Archives() const { return m_aLogEvInfs; }
    QString ViewLogPath() const { return m_sViewLogPath; }
    TDateTime ViewLogDate() const { return m_dtViewLogDate; }
    // The rows built again from the file.
    void RefreshRows() override;

    // Collects the archives of the controller's event-log folder.
    void UpdateLogList();
    // Shows entry AIdx of the drop-down (0 none, 1 current, 2 and above an archive).
    void SetLogShow(int AIdx);
    // The drop-down chose AIdx: shown and remembered by the controller.
    void LogShowChosen(int AIdx);
    // A click on the title: the drop-down shown (filled and selected) or hidden.
    void TitleClicked();
    void EnableLogEvent(bool AValue);
    void TogglePrimaryCheckbox();
    // "Event log settings...": the dialog for the controller.
    void DoLogSettings();
    // CSV through the save dialog; the workbooks into AFileName, or without one a temporary file the
    // desktop opens. A failure is shown to the operator.
    bool DoExportToCsv();
    void DoExportToSheet(bool AExcel, const QString& AFileName = QString());
    // The shown file in the desktop's text editor; a clear message when there is none.
    bool DoOpenInNotepad();

    QPushButton* panTitle = nullptr;
    QComboBox* cbLogShow = nullptr;
    QAction* actLogEvExpToCsv = nullptr;
    QAction* actLogEvExpToExcel = nullptr;
    QAction* actLogEvExpToOO = nullptr;
    QAction* actLogEvOpenNotepad = nullptr;
    QAction* miRefreshHandbook = nullptr;
    QAction* miEvLogSettings = nullptr;
    QAction* miCommonEvLogSettings = nullptr;
    QAction* miShowRefresh = nullptr;

protected:
    int SortValue() const override { return 0; }
    void SetSortValue(int) override {}
    void SetSortColumn(int) override {}
    int SelectedCount() const override;
    void ProcessIdleFlags(uint32_t) override {}
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    void CreateActions();
    void UpdateActions();
    bool HasRows() const { return m_oViewData->GetCount() > 0; }
    QString LogDir() const;
    void UpdateLogShowCombo(bool AOnlySelect);
    void OpenShownFile();
    void EvLogViewUpdateAllView();

    TfmControllerPg& m_rOwner;
    std::unique_ptr<TEvLogFile> m_oFile;
    std::unique_ptr<TImageList> m_oImages;
    QString m_sViewLogPath;
    TDateTime m_dtViewLogDate = 0;
    std::vector<TLogEvFileInfo> m_aLogEvInfs;
    bool m_fShowComboInit = false;
    bool FTabInit = false;
};
