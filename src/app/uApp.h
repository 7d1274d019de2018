#pragma once

// The one application object: its update bracket with change flags for its observers (chiefly the
// main window), the program's folders, the CSV separator, languages and language-dependent texts,
// program messages, running commands, the firmware catalogues, and the objects that start-up creates
// (settings, command line, document, device search and dispatcher). Main thread only.

#include "app/uEMailSender.h"
#include "app/uTelegramSender.h"
#include "app/uWaitProg.h"
#include "foundation/uAppCmd.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uNotifier.h"
#include "foundation/uSet.h"
#include "platform/uMessageWindow.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TAppSettings;
class TAppCmdLineInfo;
class TDbDoc;
class TDevSearch;
class TDevDispatcher;
class IAppMainWnd;
class IProcessingDlg;
class TAppVarMngr;
class TTaskScheduler;
class TWebCam;
class QObject;
struct TAppVarValue;
enum class TAppVarKind : uint8_t;

class TApp : public TSimpleNotifier, public IZAppCmdHost, public TAppEnv
{
public:
    enum class TAppUFlag : uint8_t
    {
        aufWebcamList,
        aufWebcamPresent,
        aufAppCmdList,
        aufAppCmdStatus,
        aufAppMsgList,
        aufCcidReaderList,
    };
    using TAppUFlags = TSet<TAppUFlag, 8>;

    // One supplied firmware per type: converters types 1 and 2, controllers 1 to 5 (slot = type - 1).
    using TCvtFwTypeToInfoMap = std::array<TCvtFwInfo, 2>;
    using TCtrFwTypeToInfoMap = std::array<TCtrFwInfo, 5>;

    // Becomes the commands' host unless another host is installed.
    explicit TApp(bool APortable = false);
    // Frees what it owns in the order of the program's end: commands, device objects, command line,
    // messages, document, settings, catalogues; the debug log stays (it outlives every object).
    ~TApp() override;

    // ---- Start-up (uAppStartup.cpp) ----
    // Portable test, command line (AArgs: the process's arguments without the program), settings
    // object with its file name, folders, debug log. Raises EOSError when the data folder cannot be
    // created.
    void Init(const QStringList& AArgs);
    // The second stage, called by the main window's creation: debug log, firmware catalogues,
    // application variables, document (not opened), task scheduler (disabled), device search and
    // dispatcher.
    void MainInit();
    // Frees the device search, the dispatcher and the task scheduler (the main window's destruction).
    void FreeDeviceObjects();
    // The database file the document is given: "<executable>_2.db" in the documents folder.
    QString DefaultDbFileName();
    void InitSocket() { m_fSocketInit = true; }

    // ---- Update bracket ----
    void BeginUpdate() { ++m_nUpdate; }
    void EndUpdate();
    // Flag numbers 0 to 7; others are ignored.
    void AddUpdateFlag(int AFlag);
    void AddUpdateFlag(TAppUFlag AFlag) { AddUpdateFlag(static_cast<int>(AFlag)); }
    // Publishes the collected flags in m_nU, clears them and calls the observers.
    void DoNotifyAll() override;

    // ---- Folders; ACanCreate creates a missing folder (a failure raises EOSError) ----
    QString GetDataDir(bool ACanCreate) const;
    QString GetBaseDocDir(bool ACanCreate) const;
    QString GetFullDocDirPath(bool ACanCreate) override;
    QString GetFullBackupDirPath(bool ACanCreate) override;
    QString GetFullPhotoDirPath(bool ACanCreate);
    QString GetFullPhotoPath(const QString& AFileName, bool ACanCreate);
    QString GetFullEvLogDir(const QString& ADir, bool ACanCreate);
    QString GetFullDebugLogPath(bool ACanCreate) const;
    // Forgets the cached documents and photo folders.
    void UpdateDirPaths();

    // ---- Debug log and program messages (uAppMsgs.cpp) ----
    void UpdateDebugLog();
    bool DoOpenDLogFile();
    bool DoExploreDLogFile();
    // Raises EOSError when the file exists and cannot be deleted.
    void DeleteDLogFile();
    // ADate 0: now. Keeps at most the configured number of messages, dropping the oldest.
    void AddAppMsg(TLogMsgType AType, const QString& ASource, const QString& AText, TDateTime ADate = 0);
    void ClearAppMsgs();
    // Front doors to the main window (nothing happens while none is installed). ShowTrayMsg tells
    // whether a window could show the balloon.
    void ShowNotification(int AIconType, const QString& ATitle, const QString& AText);
    bool ShowPopupMsg(int AIconType, const QString& ATitle, const QString& AText);
    bool ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText);
    // The main window's sound player (nothing happens while no window is installed). PlaySoundFile
    // tells whether a window took the sound.
    bool PlaySoundFile(const QString& APath, uint32_t AVolume, std::function<void()> AOnFinish = {},
                       const void* AOwner = nullptr);
    void StopSound();
    void RemoveSoundFinishEvent(const void* AOwner);
    void SetSoundVolume(uint32_t AVolume);

    // ---- Web cams (uAppWebCam.cpp) ----
    // The capture devices, sorted, into m_aWebCams; a change raises aufWebcamList once. The first call opens
    // the media module and from then on follows devices that come and go. Without the module the list stays
    // empty, and the first call adds a program message that says why.
    void UpdateWebCamList(bool AUpdateCurrPresent);
    // Whether the configured camera ("<auto>": the first) is in m_aWebCams; a change raises aufWebcamPresent.
    void UpdateCurrWebCamPresent();
    QString GetAutoWebCam() const;
    // The live-photo dialog, which the interface installs: the proposed and then the saved file name,
    // the parent, the automatic-camera flag, a camera or none, and the scaling and file-type filter
    // (in and out). True when a photo was saved.
    using TLivePhotoDlg = std::function<bool(QString& VFileName, QObject* AParent, bool AAutoCamera, TWebCam* ACam,
                                             TPhotoScaling& VScaling, int32_t& VFileFilter)>;
    static void SetLivePhotoDlg(TLivePhotoDlg ADlg);
    // False at once without a camera object and without a configured camera that is present.
    bool DoWebCamDlg(QString& VFileName, QObject* AParent, bool AAutoCamera, TWebCam* ACam);

    // ---- Commands (uAppCmds.cpp) ----
    void AddCmd(TZAppCmd* ACmd);
    void CmdDone(TZAppCmd* ACmd) override;
    void UpdateCmdsStatus();
    void _RemoveCmd(TZAppCmd* ACmd) override;
    // Follows one command in the progress dialog; false when the user cancelled it.
    bool DoCmdProgressDlg(TZAppCmd* ACmd);
    // The dialog's polling callback while it follows a command.
    void CmdProgress_GetState(IProcessingDlg* ADlg);
    using TProgressWork = std::function<void(IProcessingDlg* ADlg)>;
    // Runs AWork in the progress dialog (without a Background button); false when cancelled.
    bool DoProgressDlg(const QString& ACaption, TProgressWork AWork, void* AParam1 = nullptr, void* AParam2 = nullptr,
                       void* AParam3 = nullptr);
    // The tick of the main window's delayed-progress timer: polls the commands and gives the newest
    // foreground command to follow in the progress dialog, or nullptr when none is to be shown (every
    // command in the background, the setting sends all there, or a dialog is open already).
    TZAppCmd* DelayedProgressCmd();
    // For the work of DoProgressDlg: shows the progress; false once the user has cancelled.
    bool ProgressCallback(int64_t ACurrent, int64_t ATotal);

    // ---- Languages (uAppLanguages.cpp) ----
    void UpdateLanguages();
    int FindLangByLCID(uint32_t ALCID) const;
    // True when the chosen language is already the loaded one; otherwise asks for the restart.
    bool ApplyLanguage();
    // Rebuilds the language-dependent texts.
    void UpdateLocStrings();

    // ---- Firmware catalogues (uAppFwCatalog.cpp) ----
    void LoadCvtFwInfoMap();
    void LoadCtrFwInfoMap();
    bool GetAutoCvtFwInfo(TCvtModel AModel, TCvtFwType AType, TCvtFwInfo& VInfo) const;
    bool GetAutoCtrFwInfo(TCtrModel AModel, TCtrFwType AType, TCtrFwInfo& VInfo) const;
    uint32_t GetNewCtrFwVersion(TCtrModel AModel, uint32_t AVersion, TCtrFwType& VType) const override;
    uint32_t GetNewCvtFwVersion(TCvtModel AModel, uint32_t AVersion, TCvtFwType& VType) const override;
    // The models whose catalogue entries name a file called AFileName (its folder ignored, letter case
    // too); empty for a file the catalogues do not list.
    std::vector<TCvtModel> GetCvtFwFileModels(const QString& AFileName) const;
    std::vector<TCtrModel> GetCtrFwFileModels(const QString& AFileName) const;

    // ---- Program watcher and message senders (uAppServices.cpp) ----
    // Their worker threads post WM_USER + 3 with their kind to this window (the main window's).
    static constexpr uint32_t UM_THREAD_NOTIFY = WM_USER + 3;
    enum TThreadNotifyKind : uintptr_t
    {
        tnkCcidList = 1,      // the smart-card watch: the reader list changed
        tnkCcidState = 2,     // the smart-card watch: a reader's state changed (lParam: its handle)
        tnkCcidCard = 3,      // the smart-card watch: the card on a reader changed (lParam: its handle)
        tnkDeskRdConnect = 4, // the desktop-reader thread: its connection changed
        tnkDeskRdCard = 5,    // the desktop-reader thread: a card was presented
        tnkWaitProg = 6,
        tnkEMailSender = 7,
        tnkTgSender = 8,
    };
    THWnd m_hThreadNotifyWnd;
    // Watches our child AProcess (TryCreateProcess with a process asked for) until it ends.
    void StartWaitProg(TProcessHandle AProcess, TWaitProg::TProgExitEvent AOnExit);
    void CancelWaitProg(TProcessHandle AProcess);
    // On the main window's notification: reports ended programs; frees the watcher once idle.
    void ProcessWaitProgs();
    std::unique_ptr<TWaitProg> m_oWaitProg; // exists while a program is watched
    // Queues an e-mail (the sender is created on first use and lives as long as this object).
    TEMailMsg* SendEMail(const QString& AFrom, const QString& ATo, const QString& ASmtpServer, uint16_t ASmtpPort,
                         TEMailSSLMode ASslMode, bool AAuth, const QString& ALogin, const QString& APassword,
                         const QString& ASubject, const QString& AText, std::function<void(TEMailMsg*)> AOnFinish);
    std::unique_ptr<TEMailSender> m_oEMailSender;
    // Queues a Telegram message (the sender lives as the e-mail sender does).
    TTgMsg* SendTelegram(const QString& AToken, const QString& ATo, const QString& AText, TTgTextFormat AFormat,
                         bool ASilent, bool ANoPreview, std::function<void(TTgMsg*)> AOnFinish);
    std::unique_ptr<TTelegramSender> m_oTgSender;

    // The executable's full file name, and its folder: the names of the settings, log and database
    // files and the folders "Languages", "ROM" and "Help" derive from them.
    static QString ExeFileName();
    // The executable's name without folder and extension.
    static QString ExeTitle();
    static QString ExeDir();
    // Tests put the executable's name into a folder of their own; empty restores the real one.
    static void SetExeFileName(const QString& AFileName);

    int32_t m_nUpdate = 0;
    TAppUFlags m_nUpdateFlags;
    TAppUFlags m_nU;
    QString m_sFullDocDirPath;
    QString m_sFullPhotoDirPath;
    bool m_fPortable = false;
    bool m_fNoSaveMode = false;
    std::vector<TLangInfo> m_aLanguages;
    uint32_t m_nCurrLang = 0;
    IProcessingDlg* m_oProcDlg = nullptr;
    void* m_pLParam1 = nullptr;
    void* m_pLParam2 = nullptr;
    void* m_pLParam3 = nullptr;
    QStringList m_aWebCams;
    bool m_fWebCamPresent = false;
    std::unique_ptr<QObject> m_pWebCamWatch; // follows the video inputs once they were first listed
    bool m_fWebCamModuleReported = false;    // the missing media module was reported
    QStringList m_aCcidReaders;

    std::vector<TCvtFwTypeToInfoMap> m_oCvtFws;
    std::map<TCvtModel, int> m_oCvtFwMap; // model -> index into m_oCvtFws
    std::vector<TCtrFwTypeToInfoMap> m_oCtrFws;
    std::map<TCtrModel, int> m_oCtrFwMap;

    // Running commands, and finished ones that someone still holds; the lists own them.
    std::vector<TZAppCmd*> m_oCmds;
    std::vector<TZAppCmd*> m_oDoneCmds;
    int32_t m_nBgModeCmds = 0;

    std::deque<TAppCmdMsg> m_oAppMsgs; // oldest first
    uint32_t m_nAppMsgTick = 0;
    bool m_fSocketInit = false;

    // What start-up creates (null until then; tests may leave them so).
    std::unique_ptr<TAppSettings> m_oSettings;
    std::unique_ptr<TAppCmdLineInfo> m_oCmdLineInfo;
    std::unique_ptr<TDbDoc> m_oDbDoc;
    std::unique_ptr<TDevSearch> m_oDevSearch;
    std::unique_ptr<TDevDispatcher> m_oDevDispatcher;
    std::unique_ptr<TAppVarMngr> m_oAppVarMngr;
    std::unique_ptr<TTaskScheduler> m_oTaskScheduler;

private:
    void FreeCmdList(std::vector<TZAppCmd*>& AList);
};

// What the application object asks of the main window, installed by it while it lives.
class IAppMainWnd
{
public:
    virtual ~IAppMainWnd() = default;
    virtual void ShowNotification(int AIconType, const QString& ATitle, const QString& AText) = 0;
    virtual bool ShowPopupMsg(int AIconType, const QString& ATitle, const QString& AText) = 0;
    // False when the balloon cannot be shown: the desktop has no system tray.
    virtual bool ShowTrayMsg(int AMsgType, const QString& ATitle, const QString& AText) = 0;
    // Asks the main window to close, lets pending events run, and tells whether the program is now
    // ending (the close was not refused).
    virtual bool CloseForRestart() = 0;
    // The value of an application variable that the current document tab supplies; false without a tab.
    virtual bool TryGetMainVarValue(TAppVarKind /*AVar*/, TAppVarValue& /*VValue*/) { return false; }
    // Posts the window its automatic-exit message (WM_USER + 2): task actions that exit or restart.
    virtual void PostAutoExit() {}
    // Plays a sound file at AVolume (0 to 1000); AOnFinish, when given, runs once the sound has ended,
    // was stopped or replaced. AOwner names the callback for RemoveSoundFinishEvent.
    virtual void PlaySoundFile(const QString& /*APath*/, uint32_t /*AVolume*/, std::function<void()> /*AOnFinish*/,
                               const void* /*AOwner*/)
    {
    }
    virtual void StopSound() {}
    // Forgets the pending finish callback that AOwner gave, without calling it.
    virtual void RemoveSoundFinishEvent(const void* /*AOwner*/) {}
    virtual void SetSoundVolume(uint32_t /*AVolume*/) {}
};

// The modal progress dialog as the application object drives it (the GUI installs a factory).
class IProcessingDlg
{
public:
    using TPollEvent = std::function<void(IProcessingDlg* ADlg)>;
    using TWorkEvent = std::function<void(IProcessingDlg* ADlg)>;
    virtual ~IProcessingDlg() = default;
    // Shows the dialog modally: APoll at showing, on each tick and on Cancel; AWork once shown.
    // False when it ended with Cancel.
    virtual bool Execute(const QString& AText, TWorkEvent AWork, TPollEvent APoll, int64_t ATotal, bool ACancelVisible,
                         bool ABackgroundVisible) = 0;
    virtual bool IsCancelled() const = 0;
    virtual void SetProcessName(const QString& AText) = 0;
    virtual void SetProgress(int64_t ACurrent, int64_t ATotal) = 0;
    virtual void SetSuccessMode(const QString& AText) = 0;
    virtual void SetErrorMode(const QString& AText) = 0;
    // Ends the modal run (with the result it would have without Cancel).
    virtual void Close() = 0;
    // Lets pending events run (the work of DoProgressDlg calls it through ProgressCallback).
    virtual void ProcessEvents() = 0;
    uint32_t m_nStatusChgId = 0;
};

using TProcessingDlgFactory = std::function<std::unique_ptr<IProcessingDlg>()>;
void SetProcessingDlgFactory(TProcessingDlgFactory AFactory);

// The one application object, main window and command line; null while there are none. Start-up sets
// them; tests set them to objects of their own.
extern TApp* g_pApp;
extern IAppMainWnd* g_pAppMainWnd;
extern TAppCmdLineInfo* g_pAppCmdLineInfo;
