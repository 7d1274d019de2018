#pragma once

// What the check-for-updates dialog shows and does, without a screen: the status line and Install,
// the history from the new version down to the running one, requests to the shared updater and
// their results (UMAppUpdateNotify), the download with its progress and cancel, and starting the
// installer once the main window has closed. The dialog's widget reads the state after every call.
// Main thread only.

#include "app/uAppUpdater.h"

#include <QStringList>

#include <functional>

class TAppSettings;

// The history file's text from the newest block to be shown down to the running version: empty
// unless ANewVersion is newer than ARunning. In release mode blocks newer than ANewVersion (beta
// versions) are skipped; the first block older than ARunning ends the text.
QStringList UpdateHistoryLines(const QStringList& AFileLines, uint32_t ANewVersion, uint32_t ARunning, bool ABeta);
// A history file as lines (its BOM chooses the decoding, else the ANSI code page); empty when missing.
QStringList ReadUpdateHistoryFile(const QString& AFileName);
// The version of a history file's first header (0 when the file is missing).
uint32_t UpdateHistoryFileVersion(const QString& AFileName);

// Starting the installer, settable for tests: the program, its arguments, elevated or not.
using TInstallerStarter = std::function<void(const QString& AProgram, const QStringList& AArgs, bool AElevated)>;
// The default starts it with CreateProcessChecked or, elevated, ShellRunAs (a refusal is ignored).
void RunUpdateInstaller(const QString& AProgram, const QStringList& AArgs, bool AElevated);

class TCheckUpdatesDlgState
{
public:
    enum class TProgressMode : uint8_t
    {
        pmHidden,
        pmMarquee,
        pmNormal
    };

    // AWnd: the dialog's handle for the updater; ACloseMainWindow asks the main window to close,
    // lets pending work run and tells whether the program is now ending.
    TCheckUpdatesDlgState(TAppSettings& ASettings, THWnd AWnd, uint32_t ARunningVersion, bool APortable,
                          std::function<bool()> ACloseMainWindow);
    ~TCheckUpdatesDlgState(); // unregisters
    TCheckUpdatesDlgState(const TCheckUpdatesDlgState&) = delete;
    TCheckUpdatesDlgState& operator=(const TCheckUpdatesDlgState&) = delete;

    void Show();
    void OnNotify();
    void Install();
    void CancelDownload();
    void OnProgressTimer();
    // Details ticked or not (the history is prepared when ticked).
    void SetDetails(bool AShow);
    // The dialog closes: the ignored version follows "Don't remind about this version".
    void Close(bool ADontRemind);

    // Shown state.
    QString StatusText() const;
    bool IsStatusError() const { return m_fStatusErrorMode; }
    bool InstallVisible() const;
    QString NewVersionText() const;
    bool NewVersionBold() const;
    QString ThisVersionText() const;
    bool DontRemind() const { return m_fDontRemind; }
    TProgressMode ProgressMode() const { return m_nProgressMode; }
    int32_t ProgressPos() const { return m_nProgressPos; }
    int32_t ProgressMax() const { return m_nProgressMax; }
    bool CancelVisible() const { return m_fCancelVisible; }
    bool ProgressTimerOn() const { return m_fProgressTimer; }
    // The history box: its lines (headers begin with "v") and whether they are final.
    const QStringList& HistoryLines() const { return m_aHistory; }
    bool HistoryFinal() const { return m_fHistoryInit; }
    TAppUpdaterFlags GetFlags() const { return m_nGetFlags; }
    // The installer was started (the main window has closed): the dialog ends.
    bool InstallerStarted() const { return m_fInstallerStarted; }

    static void SetInstallerStarter(TInstallerStarter AStarter);

private:
    void Request(TAppUpdaterFlags AFlags);
    void PrepareHistory();
    void ShowHistory();
    void SetError(const QString& AText);
    bool NewVersionIsNewer() const;
    QString InstallerFileName() const;
    // The installer on disk matches the found version and its package's hash, checked now.
    bool InstallerVerified() const;
    void Installation();

    TAppSettings& m_oSettings;
    THWnd m_hWnd;
    uint32_t m_nThisVersion;
    bool m_fPortable;
    std::function<bool()> m_fnCloseMainWindow;
    TAppUpdaterThread* m_pUpdater = nullptr;
    TAppUpdateInfo m_rNewVerInfo;
    bool m_fStatusErrorMode = false;
    QString m_sErrorText;
    bool m_fHistoryInit = false;
    QStringList m_aHistory;
    TAppUpdaterFlags m_nGetFlags;
    TAppUpdaterFlags m_nResultFlags;
    bool m_fDontRemind = false;
    bool m_fDetails = false;
    TProgressMode m_nProgressMode = TProgressMode::pmHidden;
    int32_t m_nProgressPos = 0, m_nProgressMax = 0;
    bool m_fCancelVisible = false;
    bool m_fProgressTimer = false;
    bool m_fInstallerStarted = false;
};
