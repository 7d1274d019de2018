/*
 * Carries the process from its arguments to its exit code. RunProgram calls AppStartup, creates
 * the window through the installed factory, runs the event loop and ends with AppExitProc, also
 * when start-up declined to go on or an exception was caught. AppStartup publishes the application
 * object through g_pApp, loads the settings, decides whether this process may continue and picks
 * the language. The file's globals tie the steps together: the start-up lock is held until
 * StartInstanceServer listens, and the saved arguments and restart flag wait for AppExitProc.
 */
#include "app/uAppStartup.h"

#include "app/uApp.h"
#include "app/uAppCmdLineInfo.h"
#include "app/uAppLanguages.h"
#include "app/uAppVars.h"
#include "app/uTaskScheduler.h"
#include "app/uCrashReport.h"
#include "app/uLocaleIds.h"
#include "devices/uDevDispatcher.h"
#include "devices/uDevSearch.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "foundation/uShellUtils.h"
#include "platform/uDesktopShell.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>

const QString kAppInstanceName = QStringLiteral("Brelvapp");

namespace {

TMainWindowFactory g_fnMainWindowFactory;
std::unique_ptr<TInstanceLock> g_pStartupLock;
std::unique_ptr<TApp> g_oApp;
bool g_fRestart = false;
QStringList g_aArgs;

} // namespace

void SetMainWindowFactory(TMainWindowFactory AFactory)
{
    g_fnMainWindowFactory = std::move(AFactory);
}

void SetRestartFlag(bool AValue)
{
    g_fRestart = AValue;
}

bool RestartFlag()
{
    return g_fRestart;
}

bool IsElevated()
{
    return DesktopIsElevated();
}

void TApp::Init(const QStringList& AArgs)
{
    const QString sExeDir = ExeDir();
    // Either file beside the executable makes the installation portable. This is settled first
    // because the settings object takes the flag in its constructor.
    m_fPortable = QFileInfo::exists(sExeDir + QLatin1Char('/') + TApp::ExeTitle() + QStringLiteral(".json")) ||
                  QFileInfo::exists(sExeDir + QStringLiteral("/portable_mode_enabled"));

    m_oCmdLineInfo = std::make_unique<TAppCmdLineInfo>();
    m_oCmdLineInfo->ParseArguments(AArgs);
    // The global pointers set here and in MainInit only borrow; the unique_ptr members of TApp own
    // the objects.
    g_pAppCmdLineInfo = m_oCmdLineInfo.get();

    m_oSettings = std::make_unique<TAppSettings>(m_fPortable);
    g_pAppSettings = m_oSettings.get();
    // A settings file named on the command line replaces the default one, which is why the
    // arguments are parsed before this point.
    if (!m_oCmdLineInfo->m_sAppCfgFile.isEmpty())
        m_oSettings->SetFileName(m_oCmdLineInfo->m_sAppCfgFile);
    else
        m_oSettings->SetFileName(GetDataDir(true) + QLatin1Char('/') + TApp::ExeTitle() + QStringLiteral(".json"));

    UpdateDirPaths();
    UpdateDebugLog();
}

void TApp::MainInit()
{
    UpdateDebugLog();
    InitSocket();
    // The firmware lists and maps are emptied so that the two loads below start from nothing, even
    // if MainInit runs again.
    m_oCvtFws.clear();
    m_oCvtFwMap.clear();
    m_oCtrFws.clear();
    m_oCtrFwMap.clear();
    LoadCvtFwInfoMap();
    LoadCtrFwInfoMap();
    m_oAppVarMngr = std::make_unique<TAppVarMngr>();
    g_pAppVarMngr = m_oAppVarMngr.get();

    m_oDbDoc = std::make_unique<TDbDoc>();
    g_pDbDoc = m_oDbDoc.get();
    m_oDbDoc->SetFileName(DefaultDbFileName());
    m_oTaskScheduler = std::make_unique<TTaskScheduler>();

    m_oDevSearch = std::make_unique<TDevSearch>();
    g_pDevSearch = m_oDevSearch.get();
    m_oDevDispatcher = std::make_unique<TDevDispatcher>();
}

QString TApp::DefaultDbFileName()
{
    // With an ExeTitle of "abc" the file name becomes "abc_2.db".
    return GetFullDocDirPath(false) + QLatin1Char('/') +
           Format(QStringLiteral("%s_%d%s"), {TApp::ExeTitle(), 2, QStringLiteral(".db")});
}

bool CheckSingleInstance(const QStringList& AArgs, bool APostShow)
{
    auto pLock = std::make_unique<TInstanceLock>(kAppInstanceName);
    if (!pLock->Lock())
        return false;
    // If a running instance accepts the command line, this start ends and its lock goes with
    // pLock. Otherwise nobody answered, and the lock moves to g_pStartupLock to cover the time
    // until this instance listens.
    if (SendCmdLineToInstance(kAppInstanceName, JoinCmdLineArgs(AArgs), APostShow))
        return false;
    g_pStartupLock = std::move(pLock);
    return true;
}

std::unique_ptr<TInstanceServer> StartInstanceServer(TInstanceServer::TShowEvent AOnShow,
                                                     TInstanceServer::TCmdLineEvent AOnCmdLine)
{
    auto pServer = std::make_unique<TInstanceServer>(std::move(AOnShow), std::move(AOnCmdLine));
    pServer->Listen(kAppInstanceName);
    // Released only after Listen. In the other order a second start could take the lock, find no
    // server to answer and go on as another instance.
    g_pStartupLock.reset();
    return pServer;
}

bool AppStartup(const QStringList& AArgs)
{
    InstallCrashHandlers();
    // Kept so that AppExitProc can restart the program with the same arguments.
    g_aArgs = AArgs;
    g_oApp = std::make_unique<TApp>();
    g_pApp = g_oApp.get();

    g_pApp->Init(AArgs);
    UpdateCrashReportFolder();
    const TAppCmdLineInfo& rCmdLine = *g_pApp->m_oCmdLineInfo;

    // Comes before the single-instance check, so the unelevated copy does not meet a lock held by
    // this process.
    if (rCmdLine.m_fNoElevated && IsElevated()) {
        ShellExecUnelevated(TApp::ExeFileName(), QString(), QString(), QStringLiteral("open"), SW_SHOWNORMAL);
        return false;
    }

    g_pAppSettings->Load();

    // m_fOpenAlways forces the check even when the setting is off, and m_fNewAlways overrules
    // both. An autorun start passes false for APostShow.
    if ((g_pAppSettings->m_fSingleInstance || rCmdLine.m_fOpenAlways) && !rCmdLine.m_fNewAlways) {
        if (!CheckSingleInstance(AArgs, !rCmdLine.m_fAutorun))
            return false;
    }

    g_pApp->UpdateLanguages();

    uint32_t nLanguage = g_pAppSettings->m_nLanguage;
    // Language 0 means the system's default. 0xFFFFFFFF loads no language module, and then, as
    // after a failed load, m_nCurrLang stays 0.
    if (nLanguage == 0)
        nLanguage = GetSystemDefaultLCID();
    ClearLanguageModule();
    g_pApp->m_nCurrLang = 0;
    if (nLanguage != 0xFFFFFFFFu && LoadLanguageLibrary(nLanguage))
        g_pApp->m_nCurrLang = nLanguage;
    g_pApp->UpdateLocStrings();
    return true;
}

void AppExitProc()
{
    if (g_fRestart) {
        g_fRestart = false;
        int nErr = 0;
        // A failed start that reports no error code is raised as ECHILD, so the exception never
        // carries 0.
        if (!DesktopStartProcess(TApp::ExeFileName(), g_aArgs, QString(), nullptr, &nErr))
            RaiseOSError(nErr != 0 ? nErr : ECHILD);
    }
    // Cleared before the object is freed, so code that tests g_pApp during the destruction finds
    // null and not a half-destroyed object.
    g_pApp = nullptr;
    g_oApp.reset();
    g_pStartupLock.reset();
    ClearLanguageModule();
    UninstallCrashHandlers();
}

int RunProgram(const QStringList& AArgs)
{
    int nExitCode = 0;
    try {
        // A false result is a normal end: the exit code stays 0 and AppExitProc still runs.
        if (AppStartup(AArgs)) {
            OfferPendingCrashReport();
            if (!g_fnMainWindowFactory) {
                std::fprintf(stderr, "%s\n",
                             qPrintable(QCoreApplication::translate(
                                 "TApp", "Brelvane cannot show its main window: this build has none.")));
                nExitCode = 1;
            } else {
                std::unique_ptr<QObject> pMainWindow = g_fnMainWindowFactory();
                if (pMainWindow) {
                    // The watchdog lives just as long as the event loop, so creating and
                    // destroying the window are outside its watch. A factory that returns null
                    // skips the loop and leaves the exit code at 0.
                    TFreezeWatchdog watchdog;
                    nExitCode = QCoreApplication::exec();
                }
                // The window must go before AppExitProc frees the application object. If an
                // exception leaves the block, unwinding destroys the window in the same order.
                pMainWindow.reset();
            }
        }
    } catch (const std::exception& e) {
        ReportUnhandledException(e);
        nExitCode = 1;
    }
    AppExitProc();
    return nExitCode;
}
