// The main window: creation, post-initialisation, closing and destruction.

#include "main_window/uMainWnd.h"
#include "main_window/uMainPageHost.h"

#include "devices/uCcidConnection.h"
#include "devices/uDeskReaderThread.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uMainHotKeys.h"
#include "platform/uGlobalHotKeys.h"

#include "ui_kit/uSmartTabs.h"

#include "app/uAppCmdLineInfo.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "app/uAppStartup.h"
#include "app/uAppUpdater.h"
#include "app/uCrashReport.h"
#include "app/uTaskScheduler.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "main_window/uAppMsgsPanel.h"
#include "main_window/uClpbrdExchange.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uDbOpenErrorDlg.h"
#include "main_window/uFacilityMenus.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uMainStatusBar.h"
#include "main_window/uMainWndUpdates.h"
#include "main_window/uMainMenus.h"
#include "main_window/uMainToolBars.h"
#include "main_window/uMainToolsActions.h"
#include "main_window/uPageListImages.h"
#include "ui_kit/uAppImages.h"
#include "main_window/uPopupMsg.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "platform/uSingleInstance.h"
#include "settings_dialogs/uAutoExitDlg.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uSmartTabs.h"
#include "ui_kit/uWinStateForm.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QSystemTrayIcon>
#include <QThread>
#include <QVBoxLayout>

namespace {

TfmMain* g_pMainForm = nullptr;

} // namespace

TfmMain* TfmMain::Instance()
{
    return g_pMainForm;
}

std::unique_ptr<QObject> TfmMain::Create()
{
    auto pForm = std::make_unique<TfmMain>();
    if (pForm->isMinimized())
        pForm->showMinimized();
    else if (pForm->windowState() & Qt::WindowMaximized)
        pForm->showMaximized();
    else
        pForm->show();
    return pForm;
}

TfmMain::TfmMain()
    : m_oMsgWnd([this](TMessage& AMessage) { WndProc(AMessage); }),
      m_pPageHost(std::make_unique<TMainPageHost>(*this))
{
    g_pMainForm = this;
    // The window may hide in the tray while a dialog closes: the program ends when this window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    setObjectName(QStringLiteral("fmMain"));
    // 1. The second start-up stage.
    g_pApp->MainInit();
    // 5. The help file of the interface language.
    SetAppHelpFile(ChooseHelpFile(g_pApp->m_nCurrLang));

    m_pPagesArea = new QWidget(this);
    m_pPagesArea->setObjectName(QStringLiteral("PagesArea"));
    auto* pCentral = new QWidget(this);
    auto* pLayout = new QVBoxLayout(pCentral);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(CreateDocTabs(pCentral), 1);
    CreateToolBars(pLayout);
    CreateHotKeys();
    CreateReaderMode();
    m_pClpbrd = new TClpbrdExchange(this);
    setCentralWidget(pCentral);
    setWindowIcon(AppMainIcon());
    resize(900, 600);

    // 6. Menus and the menu bar.
    CreateMenus();
    // 8. Texts of the interface language.
    g_pApp->UpdateLocStrings();
    // 9. The tray icon.
    CreateTrayIcon();
    // 10. Switches of the command line that start-up writes into the settings directly.
    TAppSettings& rSettings = *g_pAppSettings;
    if (const TAppCmdLineInfo* pCmdLine = g_pAppCmdLineInfo) {
        if (!pCmdLine->m_sDocDir.isEmpty())
            rSettings.m_sDocDir = pCmdLine->m_sDocDir;
        if (pCmdLine->m_sRdPort != QStringLiteral("?"))
            rSettings.m_sDeskReader = pCmdLine->m_sRdPort;
    }
    // 11. The window's place.
    {
        TWidgetWinState state(*this);
        rSettings.RestoreWinState(state, TSavePosWin::spwMain, &state);
    }
    // 12. The device search's events.
    m_oDevSEvents = std::make_unique<TDevSearchEvents>();
    m_oDevSEvents->OnPortInsert = [this](void*, TPortType AType, const QString& AName, bool ADeskReader) {
        DevSearchPortInsert(AType, AName, ADeskReader);
    };
    m_oDevSEvents->OnPortRemove = [this](void*, TPortType AType, const QString& AName, bool ADeskReader) {
        DevSearchPortRemove(AType, AName, ADeskReader);
    };
    m_oDevSEvents->OnOpenListener = [this](void*, uint16_t APort, HRESULT AStatus, int32_t ATries) {
        DevSearchOpenListener(APort, AStatus, ATries);
    };
    m_oDevSEvents->OnCloseListener = [this](void*, uint16_t APort, HRESULT, int32_t) {
        DevSearchCloseListener(APort);
    };
    if (g_pDevSearch != nullptr)
        g_pDevSearch->AddEvents(m_oDevSEvents.get());
    // 15, 16. Silent mode and the automatic exit.
    if (const TAppCmdLineInfo* pCmdLine = g_pAppCmdLineInfo) {
        if (pCmdLine->m_fSilentMode || pCmdLine->m_fAutorun)
            rSettings.m_fSilentMode = true;
        m_fAutoAppExit = pCmdLine->m_nAutoExit == -1 ? rSettings.m_fAutoExit : pCmdLine->m_nAutoExit == 1;
    } else {
        m_fAutoAppExit = rSettings.m_fAutoExit;
    }
    // 17, 18. The bars, the panel and the dispatcher's settings.
    CreateStatusBar();
    UpdateGuiFlags();
    BindExtToolActions();
    BindDevTabActions();
    UpdateExternalTools();
    UpdateScanReaders(false);
    UpdateReaderMode(nullptr);
    _UpdateFonts();
    if (TDevDispatcher* pDispatcher = g_pApp->m_oDevDispatcher.get()) {
        pDispatcher->UpdateCvtsSettings();
        pDispatcher->UpdateCommonCtrSettings();
    }
    // 19. The program-messages panel.
    if (!rSettings.m_fAmpAutoHide && !rSettings.m_fAmpCollapsed)
        OpenAppMsgsPanel(false);
    // 22. Observers.
    g_pApp->AddNotifyHandler<&TfmMain::AppChange>(this);
    rSettings.AddNotifyHandler<&TfmMain::OnAppSettingsChange>(this);
    g_pDbDoc->AddNotifyHandler<&TfmMain::OnDbChange>(this);
    m_fSubscribed = true;
    // Idle work runs whenever the event loop (a modal one too) is about to wait.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TfmMain::OnAboutToBlock);
    qApp->installEventFilter(this);
    // The single-instance server: later starts hand their command line over to this window.
    m_pInstanceServer = StartInstanceServer([this] { ShowAppForm(); },
                                            [this](const QString& AArgs) { return CopyData_OnCommandLine(AArgs); });
    // 24. The automatic update check, ten seconds after start when it is due.
    m_pUpdates = std::make_unique<TMainUpdates>(*this);
    m_pUpdates->Check().Start();
    g_pAppMainWnd = this;
    g_pApp->m_hThreadNotifyWnd = Handle();
    SetAppMainForm(this);
    InstallDialogSnapping();
    InstallDialogTitleFit();
    AddIdleFlags(ifCaption | ifStatusText);
    // 14. The web-cam list, which then follows devices that come and go (TApp::UpdateWebCamList). Only a
    // configured camera needs it now: without one no camera is present whatever the list holds, and the
    // settings list the cameras themselves when they are opened.
    if (!g_pAppSettings->m_sWebCam.isEmpty())
        AddIdleFlags(ifWebCamList);
    // 23. Post-initialisation once the loop runs.
    PostMessage(Handle(), UM_POST_INIT);
}

TfmMain::~TfmMain()
{
    FormDestroy();
    if (m_pTabBar)
        m_pTabBar->SetImages(nullptr); // the list goes before the bar
    if (g_pMainForm == this)
        g_pMainForm = nullptr;
}

void TfmMain::UMPostInit()
{
    // 1. The database, with the database-open dialog after a failure.
    g_pDbDoc->m_fnDbOpenErrorDlg = &TfmDbOpenErrorDlg::Run;
    g_pDbDoc->m_fnErrorMsgBox = [](const QString& AText) {
        AppMsgBox(AText, TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    };
    bool fOpened = false;
    try {
        fOpened = g_pDbDoc->DoOpen(this);
    } catch (const std::exception& e) {
        AppMsgBox(QString::fromLocal8Bit(e.what()), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
    }
    if (!fOpened) {
        close();
        return;
    }
    // 2. The device search.
    if (g_pDevSearch != nullptr)
        g_pDevSearch->SetEnabled(true);
    // 3. The connection tab, pinned first.
    OpenConnectTab();
    // 4, 5. The tray.
    const TAppSettings& rSettings = *g_pAppSettings;
    const bool fAutorun = g_pAppCmdLineInfo != nullptr && g_pAppCmdLineInfo->m_fAutorun;
    if ((rSettings.m_fTrayMinimize || rSettings.m_fTrayIconAlways) &&
        (fAutorun || rSettings.m_fTrayIconAlways || isMinimized()) && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_pTrayIcon->show();
        hide();
    }
    UpdateTrayIcon();
    InstallLateFailureReports();
    ShowSettingsNotices();
    // 7. The task scheduler.
    if (g_pTaskScheduler != nullptr) {
        try {
            g_pTaskScheduler->SetEnabled(true);
        } catch (const std::exception& e) {
            AppMsgBox(QString::fromLocal8Bit(e.what()), TMsgBoxIcon::Error, TMsgBoxButtons::Ok);
        }
    }
    // 9. Backups the keep mode no longer keeps.
    CleanOldBackups();
    // 6. Shortcuts and global hot keys.
    SetShortcutsActive(true);
    // 8. The parsed command line is not needed any more.
    g_pAppCmdLineInfo = nullptr;
    g_pApp->m_oCmdLineInfo.reset();
    m_fPostInitDone = true;
    m_nBaseLoopLevel = QThread::currentThread()->loopLevel();
    AddIdleFlags(ifCaption | ifStatusText);
    // 10. The tasks that run when the program has started.
    if (g_pTaskScheduler != nullptr && g_pTaskScheduler->Enabled())
        g_pTaskScheduler->OnAppStartedAndReady();
}

bool TfmMain::FormCloseQuery()
{
    if (CanConfirm(TConfirmFlag::cfAppExit) && !Confirm(tr("Quit Brelvane?"), TConfirmFlag::cfAppExit, this))
        return false;
    return true;
}

bool TfmMain::FormClose()
{
    CloseDocTabsAtShutdown();
    TAppSettings& rSettings = *g_pAppSettings;
    try {
        if (!g_pApp->m_fNoSaveMode) {
            TWidgetWinState state(*this);
            rSettings.SaveWinState(state, TSavePosWin::spwMain, &state);
            if (m_oAppMsgsPan != nullptr) {
                m_oAppMsgsPan->SaveSettings();
                if (!rSettings.m_fAmpAutoHide)
                    rSettings.SetAmPanelCollapsed(IsAppMsgsPanelCollapsed());
                rSettings.SetAmPanelHeight(m_oAppMsgsPan->height());
            }
        }
        if (g_pApp->m_fNoSaveMode) {
            rSettings.SetModifiedFlag(false);
            g_pDbDoc->SetModified(false);
        } else {
            if (rSettings.Modified())
                rSettings.Save();
            if (g_pDbDoc->Opened() && g_pDbDoc->Modified())
                g_pDbDoc->Save();
        }
    } catch (const std::exception& e) {
        if (rSettings.m_fSilentMode || g_pApp->m_fNoSaveMode)
            return true;
        const QString sText = tr("Failed to save settings. Exit without saving?\r\n\r\n%1")
                                  .arg(QString::fromLocal8Bit(e.what()));
        return AppMsgBox(sText, TMsgBoxIcon::Error, TMsgBoxButtons::OkCancel) == TMsgBoxResult::Ok;
    }
    return true;
}

void TfmMain::closeEvent(QCloseEvent* AEvent)
{
    if (m_fClosed) {
        AEvent->accept();
        return;
    }
    if (!FormCloseQuery() || !FormClose()) {
        AEvent->ignore();
        return;
    }
    m_fClosed = true;
    AEvent->accept();
    for (TfmPopupMsg* pPopup : m_oPopupMsgs)
        if (pPopup != nullptr)
            pPopup->hide();
    if (m_pTrayIcon != nullptr)
        m_pTrayIcon->hide();
    QCoreApplication::quit();
}

void TfmMain::LogMain(const QString& AText)
{
    TDebugLog& rLog = DebugLog();
    if (rLog.IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        rLog.AddMsg(TLogMsgType::lmInfo, QStringLiteral("Main"), AText);
}

void TfmMain::FormDestroy()
{
    qApp->removeEventFilter(this);
    if (auto* pDispatcher = QAbstractEventDispatcher::instance())
        disconnect(pDispatcher, nullptr, this, nullptr);
    if (g_pAppMainWnd == this)
        g_pAppMainWnd = nullptr;
    SetAppMainForm(nullptr);
    m_pInstanceServer.reset();
    // 1. Observers.
    if (m_fSubscribed) {
        g_pApp->RemoveNotifyHandler(this);
        g_pAppSettings->RemoveNotifyHandler(this);
        if (g_pDbDoc != nullptr)
            g_pDbDoc->RemoveNotifyHandler(this);
        m_fSubscribed = false;
    }
    // 2. Shortcuts and global hot keys off, timers.
    if (m_pHotKeySlots && m_pActions)
        SetShortcutsActive(false);
    _KillAllWndTimers();
    // 3. The desktop reader and the smart-card watch, before the device search they use goes.
    _CloseUsbReader();
    m_oCcid.reset();
    m_oCcidLister.reset();
    // 6. The device search.
    if (g_pDevSearch != nullptr) {
        LogMain(QStringLiteral("Stopping search for converters..."));
        g_pDevSearch->SetEnabled(false);
    }
    if (g_pTaskScheduler != nullptr)
        g_pTaskScheduler->SetEnabled(false);
    // 8. The update check leaves the updater, which goes with the last window registered.
    m_pUpdates.reset();
    FreeAppUpdater();
    // 9. Panel, menu bar, popups.
    delete m_oAppMsgsPan;
    m_oAppMsgsPan = nullptr;
    for (TfmPopupMsg*& pPopup : m_oPopupMsgs) {
        delete pPopup;
        pPopup = nullptr;
    }
    m_oPopupMsgs.clear();
    m_nPopupMsgCount = 0;
    // 10, 12. The dispatcher (its converter threads are joined) and the device search.
    LogMain(QStringLiteral("Stopping the Converter Manager..."));
    if (g_pDevSearch != nullptr && m_oDevSEvents)
        g_pDevSearch->RemoveEvents(m_oDevSEvents.get());
    m_oDevSEvents.reset();
    // The connection page lets its converter handles go while the dispatcher that made them is there.
    if (TfmConnectPg* pConnect = ConnectPage())
        pConnect->DevHandles().Clear();
    g_pApp->FreeDeviceObjects();
    // 13. The document, saving when asked.
    if (g_pDbDoc != nullptr) {
        try {
            g_pDbDoc->Close(!g_pApp->m_fNoSaveMode);
        } catch (const std::exception& e) {
            LogMain(QStringLiteral("Closing the database failed: ") + QString::fromLocal8Bit(e.what()));
        }
    }
    LogMain(QStringLiteral("The program is complete."));
}

void TfmMain::WndProc(TMessage& AMessage)
{
    switch (AMessage.Msg) {
    case UM_POST_INIT:
        UMPostInit();
        break;
    case UM_AUTO_EXIT:
        UMAutoExit();
        break;
    case UM_THREAD_NOTIFY:
        UMThreadNotify(AMessage.WParam, AMessage.LParam);
        break;
    case UM_POPUP_MSG_CLOSE:
        CheckClosePopupMsgs();
        break;
    case UM_AUTO_PROCESS_CTR_DONE:
        UMAutoProcessCtrDone();
        break;
    case UM_SHOW_WINDOW:
        ShowAppForm();
        break;
    case UMAppUpdateNotify:
        if (m_pUpdates)
            m_pUpdates->Check().OnNotify();
        break;
    default:
        break;
    }
}

void TfmMain::UMAutoExit()
{
    if (m_fExitMode) {
        close();
        return;
    }
    if (!ExecAutoExitDlg(this)) {
        SetRestartFlag(false);
        return;
    }
    // Every modal window is asked to close; while a modal loop still runs, the window closes once the
    // last one has ended (the idle handler posts this message again).
    for (QWidget* pModal = QApplication::activeModalWidget(); pModal != nullptr;) {
        pModal->close();
        QWidget* pNext = QApplication::activeModalWidget();
        if (pNext == pModal)
            break;
        pModal = pNext;
    }
    if (QApplication::activeModalWidget() != nullptr || QThread::currentThread()->loopLevel() > m_nBaseLoopLevel) {
        m_fExitMode = true;
        m_fExitPosted = false;
        return;
    }
    close();
}

void TfmMain::UMThreadNotify(uintptr_t AKind, intptr_t AParam)
{
    switch (AKind) {
    case TApp::tnkWaitProg:
        g_pApp->ProcessWaitProgs();
        break;
    case TApp::tnkEMailSender:
        if (g_pApp->m_oEMailSender)
            g_pApp->m_oEMailSender->ProcessEvents();
        break;
    case TApp::tnkTgSender:
        if (g_pApp->m_oTgSender)
            g_pApp->m_oTgSender->ProcessEvents();
        break;
    default:
        UMThreadNotify_Readers(AKind, AParam);
        break;
    }
}

bool TfmMain::CloseForRestart()
{
    close();
    QCoreApplication::processEvents();
    return m_fClosed;
}

bool TfmMain::TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue)
{
    TDocTabData* pTab = m_pDocTabs ? m_pDocTabs->CurrTabData() : nullptr;
    return pTab != nullptr && pTab->TryGetMainVarValue(AVar, VValue);
}

void TfmMain::PostAutoExit()
{
    PostMessage(Handle(), UM_AUTO_EXIT);
}
