#pragma once

// The program's main window: its creation runs the second start-up stage and its post-initialisation
// opens the database; closing saves the settings, the window's place and the document; destruction
// stops the program's services in order (threads joined before the database closes). It is where
// worker threads (through its message window), a second start (through the single-instance server)
// and the application object (through IAppMainWnd) reach the interface. Main thread only.

#include "app/uApp.h"
#include "foundation/uAppTypes.h"
#include "foundation/uException.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uJson.h"
#include "foundation/uKeyNum.h"
#include "foundation/uListColumns.h"
#include "main_window/uMainWndRules.h"
#include "platform/uMessageWindow.h"
#include "ui_kit/uDeskRdInput.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

// The system refused a resource the window needs (a timer).
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};

class QSystemTrayIcon;
class TDevSearchEvents;
class TInstanceServer;
class TSimpleNotifier;
class TMainStatusBar;
class TfmAppMsgsPanel;
class TfmPopupMsg;
class TMainMenuBar;
class QMenu;
class TDocTabHost;
class TDocTabData;
class TImageList;
class TMainActions;
class TPageListImages;
class TMainToolsActions;
class TSmartTabBar;
class TMainUpdates;
class TMainToolBars;
class TMyToolBar;
class QVBoxLayout;
class TMyToolBarHlpr;
class TfmToolbarDlg;
class TClpbrdExchange;
class TMainMenus;
class TSoundPlayer;
class TfmConnectPg;
class TCvtHandle;
class IPageHost;
class TMainPageHost;
enum class TDocTabType : uint8_t;
class TCtrInfo;
class TCvtInfo;
class TArea;
class TEmployee;
class TFacKey;
class TFacility;
class IFacPageLink;
class TFacilityMenus;
class TGlobalHotKeys;
class TDeskReaderThread;
class TCcidConnection;
class TGlobalHotKeySlots;
struct TSoundFinishEvent;

class TfmMain : public QMainWindow, public IAppMainWnd, public IDeskRdHost
{
    Q_OBJECT
public:
    // The main window's own messages.
    static constexpr uint32_t UM_POST_INIT = WM_USER + 1;
    static constexpr uint32_t UM_AUTO_EXIT = WM_USER + 2;
    static constexpr uint32_t UM_THREAD_NOTIFY = WM_USER + 3;
    static constexpr uint32_t UM_POPUP_MSG_CLOSE = WM_USER + 4;
    // A controller page has ended its automatic processing (wParam: the page).
    static constexpr uint32_t UM_AUTO_PROCESS_CTR_DONE = WM_USER + 5;
    static constexpr uint32_t UM_SHOW_WINDOW = WM_USER + 101;

    // Idle flags: work for the idle handler, raised by anyone on the main thread.
    static constexpr uint32_t ifCaption = 0x1;
    static constexpr uint32_t ifStatusText = 0x4;
    static constexpr uint32_t ifMainMenu = 0x8;
    static constexpr uint32_t ifTabModified = 0x10;
    static constexpr uint32_t ifWebCamList = 0x20;
    static constexpr uint32_t ifKeyFormat = 0x40;
    static constexpr uint32_t ifAmpAutoHide = 0x80;
    static constexpr uint32_t ifCtrTabCaptions = 0x100;

    // The window timers.
    static constexpr int kTimerStatusBar = 1;
    static constexpr int kTimerProgressDlg = 2;
    static constexpr int kTimerCheckUpdates = 3;

    // Creation: needs the application object after start-up (g_pApp with its settings).
    TfmMain();
    ~TfmMain() override;

    // The factory the program block calls: the window, shown as its stored place says.
    static std::unique_ptr<QObject> Create();
    static TfmMain* Instance();

    THWnd Handle() const { return m_oMsgWnd.Handle(); }
    bool PostInitDone() const { return m_fPostInitDone; }
    // What reading or writing the settings file had to say: in the program messages, and in a box
    // unless the program runs silently.
    void ShowSettingsNotices();
    // Failures found after the action that caused them has returned (a table no program opened)
    // are shown as ShowSettingsNotices shows its notices.
    void InstallLateFailureReports();

    // IAppMainWnd
    void ShowNotification(int AIconType, const QString& ATitle, const QString& AText) override;
    bool ShowPopupMsg(int AIconType, const QString& ATitle, const QString& AText) override;
    bool ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText) override;
    // The same for a tab's page: a click on the balloon tells the page and selects its tab.
    void ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText, QWidget* APage);
    // A click on the balloon shown last (not the update check's).
    void TrayBalloonClick();
    bool CloseForRestart() override;
    void PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()> AOnFinish,
                       const void* AOwner) override;
    void StopSound() override;
    void RemoveSoundFinishEvent(const void* AOwner) override;
    void SetSoundVolume(uint32_t AVolume) override;
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override;
    void PostAutoExit() override;

    // Hand-over from a second start: applies the switches the running instance takes; always true.
    bool CopyData_OnCommandLine(const QString& AText);
    void ShowAppForm();
    void UpdateTrayIcon();
    QSystemTrayIcon* TrayIcon() const { return m_pTrayIcon; }
    bool TrayBalloonShowing() const { return m_fTrayBaloonTipShowing; }
    // The update check's balloon (its click opens the check-for-updates dialog), and the dialog.
    void ShowUpdaterTrayMsg(const QString& AHint);
    void ShowCheckUpdatesDlg();
    void UpdateCaption();

    bool CanConfirm(TConfirmFlag AFlag) const;
    bool Confirm(const QString& AText, TConfirmFlag AFlag, QWidget* AParent = nullptr);

    // Idle processing.
    void AddIdleFlags(uint32_t AFlags) { m_nIdleFlags |= AFlags; }
    uint32_t IdleFlags() const { return m_nIdleFlags; }
    void ProcessIdleFlags();

    // Window timers: starting a running one restarts it; a timer the system refuses raises
    // EOutOfResources.
    void _SetWndTimer(int AId, int AIntervalMs);
    void _KillWndTimer(int AId);
    void _KillAllWndTimers();
    bool IsWndTimerActive(int AId) const;

    // Status bar (uMainWndStatus.cpp).
    TMainStatusBar* StatusBar() const { return m_pStatusBar; }
    void SetStatusBarText(const QString& AText);
    void SetStatusBarProgress(float AProgress);
    void SetStatusBarProgress(int APos, int AMax);
    void SetStatusBarItemCount(int ASelected, int ATotal);
    bool GetStatusBarActive() const;
    void UpdateGuiFlags();

    // Program-messages panel (uMainWndAmPanel.cpp).
    void OpenAppMsgsPanel(bool ASetFocus);
    void CloseAppMsgsPanel();
    bool IsAppMsgsPanelCollapsed() const;
    void UpdateAmPanel();
    void UpdateAmPanelSize();
    TfmAppMsgsPanel* AppMsgsPanel() const { return m_oAppMsgsPan; }
    // A double click on program message AMsgIdx: the check-for-updates dialog for an update message.
    void AppMsgDblClick(int AMsgIdx);

    // Popups (uMainWndPopups.cpp).
    void CallPopupMsgClick(TfmPopupMsg* APopup);
    void CheckClosePopupMsgs();
    int PopupMsgCount() const { return m_nPopupMsgCount; }
    const std::vector<TfmPopupMsg*>& PopupMsgs() const { return m_oPopupMsgs; }

    TMainMenuBar* MenuBar() const { return m_oMenuBar; }

    // Document tabs and actions (uMainWndTabs.cpp).
    TDocTabHost* DocTabs() const { return m_pDocTabs.get(); }
    TMainActions* Actions() const { return m_pActions.get(); }
    TSmartTabBar* TabBar() const { return m_pTabBar; }
    void UpdateMainTabs();
    // The page-list pictures of the controller and facility tabs (CtrPLImgs, FacPLImgs) in the size
    // the settings ask for.
    void UpdatePLImgs();
    const TPageListImages& PLImgs() const { return *m_pPLImgs; }
    // The small images of the tables (TableImgs), which the pages' tables share.
    const TImageList* TableImgs() const { return m_pTableImgs.get(); }
    TMainToolsActions* ToolsActions() const { return m_pToolsActions.get(); }
    // Selects the connection tab, opening it when there is none.
    void OpenConnectTab();
    TDocTabData* ConnTab() const { return m_pConnTab; }

    // Device tabs (uMainWndDevTabs.cpp). The page of the connection tab, or null.
    TfmConnectPg* ConnectPage() const;
    // The tab whose page shows this controller or converter, or -1.
    int FindCtrTab(const TCtrInfo* ACtrI) const;
    int FindCvtTab(const TCvtInfo* ACvtI) const;
    // Selects the converter's tab (when AActivate) or adds one.
    void OpenConverterTab(TCvtInfo* ACvtI, bool AActivate);
    // The connection page's new-converter dialog, whichever tab is current; false without that page.
    bool DoAddConverter();
    // "Controller properties" modal over the window for the controllers marked ctrisEditing, with the
    // converter handle given (or none); true when it closed with OK.
    bool ShowControllerDlg(TCvtHandle* ACvtH);
    // The controller-search menu below the main tool bar's "Search for controllers" button when that is
    // shown, else at the mouse.
    void ShowCtrSearchMenu();
    bool CloseTab(int ATabIdx, bool AQuery, bool ASave, bool AAuto);
    void DocTabStatusChange(QWidget* APage);
    // The automatic-exit mode: the connection page uploads the event logs, then the window exits.
    bool AutoAppExit() const { return m_fAutoAppExit; }
    void SetAutoAppExit(bool AValue) { m_fAutoAppExit = AValue; }
    // The window as its pages see it; the pages of its tabs come from the makers registered for their
    // types (uPageMakers.h), and the window registers its own pages when no maker is there.
    IPageHost& PageHost() const;

    // Tasks and facility tabs (uMainWndFacTabs.cpp). Selects the tasks tab, opening it when there is none.
    void OpenTasks();
    // The facility tab whose page shows AFac, or -1.
    int FindFacilityTab(const TFacility* AFac) const;
    // Remembers the facility as the last opened ("lastFacId") and selects its tab, opening one when
    // there is none; the tab's index, -1 without a facility page. AFacIdx: a position in the document's
    // facility list (-1 for one out of range).
    int OpenFacility(TFacility* AFac);
    int OpenFacility(int AFacIdx);
    // "Facility": the facility last opened (a stale "lastFacId" is reset), else the first one, else
    // the facilities dialog.
    void OpenFacilityTab();
    // Open the item's facility and let its page select the item; the page's answer.
    bool GotoArea(TArea* AArea);
    bool GotoEmployee(TEmployee* AEmployee);
    bool GotoFacKey(TFacKey* AKey);
    // The facilities dialog, modal over the window; false while none is registered.
    bool ShowFacilitiesDlg();
    // The main menu's "F&acility" and the facility menus' "Facilities...".
    QMenu* FacilityMenu() const { return m_pFacilityMenu; }
    QAction* FacilitiesAction() const { return m_pFacilitiesAct; }
    TFacilityMenus* FacilityMenus() const { return m_pFacMenus.get(); }
    // The document's facility list changed: the facility menus are rebuilt when they next open.
    void FacListChanged();

    // Tool bars (uMainWndToolBars.cpp): the main tool bar and the building of the pages' tool bars.
    TMainToolBars* ToolBars() const { return m_pToolBars.get(); }
    TMyToolBar* MainToolBar() const { return m_pTbMain; }
    TMyToolBarHlpr* MainToolBarHlpr() const { return m_pMainTbHlpr.get(); }
    void _SetToolbarSettings(TMyToolBar* AToolBar, const TMyToolbarSettings& ASettings);
    void UpdateMainToolBar();
    void InitToolBarChilds();
    // The tool-bar menu ("Hide", "Customize...") for the tool bar AKind at a screen position.
    void ShowToolbarMenu(TMyToolbarId AKind, const QPoint& AGlobalPos);
    QMenu* ToolbarMenu() const { return m_pToolbarMenu; }
    TMyToolbarId CurrTbKind() const { return m_nCurrTbKind; }
    // The smaller menus (debug log, language, columns, key format, settings, tool drop-downs).
    TMainMenus* Menus() const { return m_pMenus.get(); }
    QMenu* TabMenu() const { return m_pTabMenu; }
    void ShowColumnsMenu(TMyTableId ATableId, const QPoint& AGlobalPos, const TListColumns* AColumns,
                         bool AAllowSortByColumn);
    void _ShowColumnsDlg(TMyTableId ATableId, const TListColumns* AColumns);
    // Pops the key-format menu up below the tool button that triggered it, else at the mouse.
    void ShowKeyFormatMenu(QWidget* AActionComp);
    // The key-format tool's caption is the name of the format in force (clears idle flag 0x40).
    void UpdateKeyFormatMyTool();
    // Clipboard exchange and sounds (uMainWndServices.cpp).
    TClpbrdExchange* Clipboard() const { return m_pClpbrd; }
    TClpbrdDataType ClpbrdDataType() const;
    void SaveClpbrdData(TClpbrdDataType AType, const TJSONValue& AValue);
    std::optional<TJSONValue> LoadClpbrdData(TClpbrdDataType AType) const;
    TSoundPlayer* SoundPlayer();
    void PlaySoundFile(const QString& APath, uint32_t AVolume, const TSoundFinishEvent& AOnFinish);
    void RemoveSoundFinishEvent(const TSoundFinishEvent& AOnFinish);
    // The main window's debug-log entries (tag "Main").
    bool IsLoggable(TLogLevel ALevel) const;
    void AddLog(TLogMsgType AMsgType, const QString& AMsgText);

    // What the tool-bar dialog applies, in one settings update.
    void CustomizeToolbar_Apply(const TMyToolbarSettings& ASettings, bool AShowHint, bool AHintShortCuts);
    // "Customize Toolbar" for the tool bar AKind, modal; applies through CustomizeToolbar_Apply.
    void _ShowToolbarDlg(TMyToolbarId AKind);
    // Called with the tool-bar dialog once it is shown (tests close it from here).
    std::function<void(TfmToolbarDlg&)> OnToolbarDlgShown;

    // Reader mode and the desktop readers (uMainWndReaderMode.cpp). UpdateReaderMode opens or closes
    // the desktop reader as mode and settings call for; false with the error text when the desktop
    // reader is the key source and cannot be opened.
    bool UpdateReaderMode(QString* VError = nullptr) override;
    bool _UsbReaderOpened() const;
    bool UsbReaderOpened() const override { return _UsbReaderOpened(); }
    const TCardNum& LastCard() const override { return m_rCardNum; }
    void UpdateScanReaders(bool ANotify);
    void UpdateCcidReaders(bool ANotify);
    QMenu* RdModeMenu() const { return m_pRdModeMenu; }
    // The menu's items brought up to date (as it opens).
    void menuRdModePopup();
    // The port or smart-card reader now open, and the last card a reader presented.
    const QString& RdPort() const { return m_sRdPort; }
    TDeskReaderThread* DeskReaderThread() const { return m_oRd.get(); }
    TCardType CardType() const { return m_nCardType; }
    const TCardNum& CardNum() const { return m_rCardNum; }
    int CardsRead() const { return m_nCardsRead; }
    // Offers the last card to the active window other than this one, then, unless that took it, to
    // the current tab's page (ICardTaker); whether it was taken.
    bool DeliverCard();

    // Shortcuts and global hot keys (uMainWndHotKeys.cpp). Shortcuts are in force while active (after
    // post-initialisation, except while the settings dialog is open); each change re-applies them.
    bool ShortcutsActive() const { return m_fSCActive; }
    void SetShortcutsActive(bool AActive);
    void UpdateMyShortcuts();
    // A global hot key arrived: the actions of every kind with its shortcut, in kind order, each
    // brought up to date and executed when enabled. Ids of no registered key are ignored.
    void WMHotKey(int AId);
    // Slot i: the shortcut registered with hot-key id i + 1, 0 for a free slot.
    const std::vector<uint16_t>& GlobalHotKeySlots() const;
    TGlobalHotKeys* GlobalHotKeys() const { return m_pGlobalHotKeys.get(); }
    // Replaces the desktop's hot-key layer (another display, tests) and registers again through it.
    void UseGlobalHotKeys(std::unique_ptr<TGlobalHotKeys> AHotKeys);

    // External tools (uMainWndExtTools.cpp): actions, items and buttons from the settings.
    void UpdateExternalTools();
    // Starts tool AIdx (0 to 7); false for a missing tool, an empty command or declined elevation.
    bool RunExtTool(int AIdx);
    // "External Tools...": the dialog, modal over the window; it applies to the live settings.
    void ShowExternalToolDlg();
    // "Key number formats...": the key formats dialog, modal over the window.
    void ShowKeyFormatsDlg();

    // Database backups (uMainWndBackup.cpp): the "Restore from backup" menu is filled as it opens.
    QMenu* RestoreBackupMenu() const { return m_pRestoreBackupMenu; }
    void InitLastBackupMenu();
    // Restores the numbered backup after PrepareRestoreBackup; the window closes when no database is
    // open afterwards.
    void miRestoreBackupX(int32_t ANumber);
    // "Browse...": restores a chosen file; false when cancelled or refused.
    bool DoRestoreFromBackup();
    // Closes the converter, controller and facility tabs unsaved and every converter connection;
    // false (with nothing more closed) when one refuses.
    bool PrepareRestoreBackup();
    // Deletes the backups the keep mode of the settings no longer keeps.
    void CleanOldBackups();
    // Closes every converter connection (forced); false when one refuses. Unset: the connection page
    // closes them.
    std::function<bool()> OnCloseAllConnections;

    // Fonts of the window's elements from the settings; pages use _UpdateCtrlFont for their tables.
    void _UpdateFonts();
    void _UpdateCtrlFont(TAppFontElementId AId, QWidget* ACtrl);

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void timerEvent(QTimerEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    // The window's help action or its tool-bar copy.
    bool IsHelpAction(const QObject* AObject) const;

private:
    void WndProc(TMessage& AMessage);
    void UMPostInit();
    void UMAutoExit();
    void UMThreadNotify(uintptr_t AKind, intptr_t AParam);
    void UMAutoProcessCtrDone();
    void UMThreadNotify_Readers(uintptr_t AKind, intptr_t AParam);
    void CreateReaderMode();
    bool _TryOpenUsbReader(QString& VErr);
    void _CloseUsbReader();
    void CardRead();
    void CreateTrayIcon();
    void CreateMenus();
    bool FormCloseQuery();
    bool FormClose();
    void FormDestroy();
    void LogMain(const QString& AText);
    void _UpdateWebCamList();
    void OnAboutToBlock();
    QWidget* CreateDocTabs(QWidget* AParent);
    static void RegisterOwnPages();
    void ProcessDocTabIdle(uint32_t AFlags);
    void CloseDocTabsAtShutdown();
    void CreateToolBars(QVBoxLayout* ACentralLayout);
    void CreateFacilityTabs();
    // "Add a task..." falls back on the registered task dialog, when there is one.
    void InstallAddTaskDlg();
    IFacPageLink* OpenFacilityPage(TFacility* AFac);
    void PlaceMainToolBar();
    void ShowMainMenuPopup();
    void CreateTabMenu();
    void AddToolbarAndMenuItems(QMenu* AView);
    void CreateBackupMenu(QMenu* AFile);
    void BindExtToolActions();
    void BindDevTabActions();
    void CreateHotKeys();
    void _UpdateActionShortcuts();
    void _UpdateGlobalHotKeys();

    void AppChange(TSimpleNotifier* ASender);
    void OnAppSettingsChange(TSimpleNotifier* ASender);
    void OnDbChange(TSimpleNotifier* ASender);

    // Status bar and its timer (uMainWndStatus.cpp).
    void CreateStatusBar();
    void _UpdateStatusText();
    void _UpdateStatusBarVisible();
    void _UpdateMainMenu();
    void TimerStatusBarTimer();
    void TimerProgressDlgTimer();
    void UpdateAppCmdView();
    void ShowAppCmdProgressDlg();
    void UpdateCmdMsgView();
    void OnStatusBarPanelClick(int APanel);
    void _CheckAppMsgPanelAutoHide();
    void DevSearchPortInsert(TPortType APortType, const QString& APortName, bool ADeskReader);
    void DevSearchPortRemove(TPortType APortType, const QString& APortName, bool ADeskReader);
    void DevSearchOpenListener(uint16_t ATcpPort, HRESULT AStatus, int32_t ATries);
    void DevSearchCloseListener(uint16_t ATcpPort);
    bool FocusInAppMsgsPanel() const;

    TMessageWindow m_oMsgWnd;
    // Before the tabs: pages may still ask their host while they close.
    std::unique_ptr<TMainPageHost> m_pPageHost;
    std::unique_ptr<TInstanceServer> m_pInstanceServer;
    std::unique_ptr<TDevSearchEvents> m_oDevSEvents;
    QSystemTrayIcon* m_pTrayIcon = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    TMainStatusBar* m_pStatusBar = nullptr;
    TfmAppMsgsPanel* m_oAppMsgsPan = nullptr;
    TMainMenuBar* m_oMenuBar = nullptr;
    QWidget* m_pPagesArea = nullptr; // panPage: the current tab's page
    TSmartTabBar* m_pTabBar = nullptr;
    std::unique_ptr<TDocTabHost> m_pDocTabs;
    TDocTabData* m_pConnTab = nullptr; // the pinned connection tab's record
    std::unique_ptr<TImageList> m_pTabImages; // by tab type - 1
    std::unique_ptr<TMainActions> m_pActions;
    std::unique_ptr<TPageListImages> m_pPLImgs;
    std::unique_ptr<TImageList> m_pTableImgs;
    std::unique_ptr<TMainToolsActions> m_pToolsActions; // Tools and Help menus (uMainToolsActions.cpp)
    std::unique_ptr<TFacilityMenus> m_pFacMenus;
    QMenu* m_pFacilityMenu = nullptr;   // the main menu's "F&acility"
    QAction* m_pFacilitiesAct = nullptr; // actFacilities
    std::unique_ptr<TMainUpdates> m_pUpdates; // the automatic update check
    std::unique_ptr<TMainToolBars> m_pToolBars;
    TMyToolBar* m_pTbMain = nullptr; // tbMain
    QVBoxLayout* m_pCentralLayout = nullptr;
    QMenu* m_pToolbarMenu = nullptr; // menuToolbar
    QMenu* m_pTabMenu = nullptr;     // menuTab
    std::unique_ptr<TDeskReaderThread> m_oRd;
    std::unique_ptr<TCcidConnection> m_oCcid;       // the smart-card watch, made on first need
    std::unique_ptr<TCcidConnection> m_oCcidLister; // a context of its own for listing readers
    uintptr_t m_hCcidRdH = 0;
    QString m_sRdPort;
    TRdModel m_nRdModel = TRdModel::rmModelUndef;
    TCardType m_nCardType = TCardType::cCardUndef;
    TCardNum m_rCardNum;
    int m_nCardsRead = 0;
    QMenu* m_pRdModeMenu = nullptr;
    QAction* m_pRdAutoSource = nullptr;
    QAction* m_pRdCtrReader = nullptr;
    QAction* m_pRdAutoDesk = nullptr;
    QAction* m_pRdReadersMark = nullptr; // "{Desktop readers}"
    std::unique_ptr<TGlobalHotKeys> m_pGlobalHotKeys;
    std::unique_ptr<TGlobalHotKeySlots> m_pHotKeySlots; // m_aGHKs
    bool m_fSCActive = false;
    bool m_fGhkNotAvailableShown = false;
    QMenu* m_pRestoreBackupMenu = nullptr; // miFileRestoreBackup
    QAction* m_pLastBackups = nullptr;     // miLastBackups, the hidden placeholder
    TClpbrdExchange* m_pClpbrd = nullptr;
    TSoundPlayer* m_pSoundPlayer = nullptr; // made on first use
    std::unique_ptr<TMyToolBarHlpr> m_pMainTbHlpr;
    std::unique_ptr<TMainMenus> m_pMenus;
    TMyToolbarId m_nCurrTbKind = TMyToolbarId::mtbiMain;
    std::vector<TfmPopupMsg*> m_oPopupMsgs; // slots; null = empty
    int m_nPopupMsgCount = 0;
    float m_nSbProgress = -1.0f;
    uint32_t m_nIdleFlags = 0;
    std::array<int, 4> m_aTimerIds{}; // Qt's timer id per window timer 1 to 3 (0 = stopped)
    TStatusBarMode m_nSbMode = TStatusBarMode::sbmUndef;
    bool m_fTrayBaloonTipShowing = false;
    bool m_fUpdaterBalloon = false; // the balloon shown is the update check's
    QPointer<QWidget> m_pTrayPage;  // the page the balloon shown last was shown for
    bool m_fAltAlone = false; // Alt is down and no other key came since
    bool m_fAutoAppExit = false;
    bool m_fExitMode = false;
    bool m_fExitPosted = false;
    int m_nBaseLoopLevel = 0; // the event loop level the window runs in (deeper: a modal loop)
    bool m_fPostInitDone = false;
    bool m_fSubscribed = false;
    bool m_fClosed = false;
};
