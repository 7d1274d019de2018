#pragma once

// The update checker: one shared worker thread downloads the update descriptor, the version history
// and the update package on request and posts UMAppUpdateNotify to every registered window when a
// request has finished. Every address, redirects included, must be HTTPS. A package becomes the
// installer only when its SHA-256 equals the descriptor's "SHA256:" line; the installer's version
// and hash are recorded beside it (ReadUpdateInstallerInfo).

#include "foundation/uDateTime.h"
#include "foundation/uSet.h"
#include "platform/uMessageWindow.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Posted to every registered window after a request has finished.
constexpr uint32_t UMAppUpdateNotify = WM_USER + 77;

// What a check found.
struct TAppUpdateInfo
{
    QString m_sLink; // the package's download address
    uint32_t m_nVersion = 0;
    TDateTime m_dtDate = 0; // release date, 0 when none
    bool m_fBeta = false;   // found in the beta descriptor
    QByteArray m_sSha256;   // the package's SHA-256 in lower-case hex, empty when the descriptor gave none
};

enum class TAppUpdaterFlag : uint8_t
{
    aufNone,
    aufCheckUpdates,
    aufHistory,
    aufDownload
};
using TAppUpdaterFlags = TSet<TAppUpdaterFlag, 8>;

// The readable part of a descriptor text.
struct TAppUpdateDescriptor
{
    bool m_fFound = false; // a version line was read
    TAppUpdateInfo m_rUpdate;
    QString m_sHistoryLink;
};

// A downloaded text: UTF-8 or UTF-16 by its BOM (which is dropped), else the ANSI code page.
QString DecodeUpdateText(const QByteArray& AData);

// Reads a descriptor (UTF-8 or UTF-16 by its BOM, else the ANSI code page; lines end at CR; the first
// empty line ends it). ALangAbbrev is the interface language's three-letter abbreviation ("ENU").
// A "SHA256:" line gives the hash of the package named by the version line before it.
TAppUpdateDescriptor ParseUpdateDescriptor(const QByteArray& AData, const QString& ALangAbbrev);

// What the updater needs of the program, taken on the main thread at each request.
struct TAppUpdaterOptions
{
    QString m_sReleaseUrl; // descriptor addresses (empty: no check is possible)
    QString m_sBetaUrl;
    bool m_fBeta = false;
    QString m_sLangAbbrev;
    QString m_sDataDir;   // where the history and the package go (created when missing)
    QString m_sFileTitle; // the executable's name without extension: the files' name part
};

// The installer's record, written beside it once its package's hash was checked.
struct TUpdateInstallerInfo
{
    uint32_t m_nVersion = 0;
    QByteArray m_sPackageSha256;   // as the descriptor gave it
    QByteArray m_sInstallerSha256; // of the installer file itself
};
// The record's file name for an installer.
QString UpdateInstallerInfoFileName(const QString& AInstaller);
// False when there is no readable record.
bool ReadUpdateInstallerInfo(const QString& AInstaller, TUpdateInstallerInfo& VInfo);
// The SHA-256 of a file in lower-case hex; empty when it cannot be read.
QByteArray FileSha256(const QString& AFileName);

// Whole days between two date-times (the sign ignored).
int64_t WholeDaysBetween(TDateTime A, TDateTime B);

class TAppUpdaterThread
{
public:
    using TOptionsProvider = std::function<TAppUpdaterOptions()>;

    // Starts the thread. AOptions is called on the calling thread at each StartGet.
    explicit TAppUpdaterThread(TOptionsProvider AOptions);
    // Stops the thread: a running transfer breaks off, then the thread is waited for.
    ~TAppUpdaterThread();
    TAppUpdaterThread(const TAppUpdaterThread&) = delete;
    TAppUpdaterThread& operator=(const TAppUpdaterThread&) = delete;

    // Main thread.
    void AddHandler(const THWnd& AWnd);
    void RemoveHandler(const THWnd& AWnd);
    int GetHandlerCount() const;

    // Clears the errors of the requested operations (and the cancel flag for a download), adds the
    // requests and wakes the thread.
    void StartGet(TAppUpdaterFlags AFlags);
    // The requests that have succeeded; AInfo (optional) takes the last check's result.
    TAppUpdaterFlags GetResult(TAppUpdateInfo* AInfo) const;
    void GetErrors(QString* ACheck, QString* AHistory, QString* ADownload) const;
    void GetDownloadProgress(int32_t& APos, int32_t& AMax) const;
    // Requests pending or running.
    TAppUpdaterFlags PendingCmds() const;
    TAppUpdaterFlag CurrentCmd() const { return m_nCurrCmd.load(); }
    void CancelDownload() { m_fCancelDownload.store(true); }

    // The files of the last check's kind (release or beta), in the data folder of the last request.
    QString HistoryFileName() const;
    QString InstallerFileName() const;

private:
    void Execute();
    void ProcessCmds();
    void DoCheckUpdates();
    void DoLoadHistory();
    void DoDownload();
    QString DownloadPackage(const TAppUpdaterOptions& AOptions, const TAppUpdateInfo& AUpdate);
    void FinishCmd(TAppUpdaterFlag ACmd, const QString& AError, bool ALoaded, QString TAppUpdaterThread::*AErrorField);
    void NotifyHandlers();
    TAppUpdaterOptions Options() const;
    bool BreakTransfer() const { return m_fTerminated.load() || m_fCancelDownload.load(); }

    TOptionsProvider m_fnOptions;
    std::vector<THWnd> m_aHandlers;
    mutable std::mutex m_oCS; // every field below and m_aHandlers
    std::condition_variable m_oUpdateEvent;
    bool m_fWake = false;
    TAppUpdaterOptions m_oOptions;
    TAppUpdaterFlags m_nCmds;
    QString m_sCheckError, m_sHistoryError, m_sDownloadError;
    TAppUpdateInfo m_rUpdate;
    QString m_sHistoryLink;
    TAppUpdaterFlags m_nLoaded;
    int32_t m_nProgressPos = 0, m_nProgressMax = 0;
    std::atomic<TAppUpdaterFlag> m_nCurrCmd{TAppUpdaterFlag::aufNone};
    std::atomic<bool> m_fCancelDownload{false};
    std::atomic<bool> m_fTerminated{false};
    std::thread m_oThread; // last: started once everything above exists
};

// The shared updater: created and started on first use; the window is registered with it.
TAppUpdaterThread* GetAppUpdater(const THWnd& AWnd);
// Unregisters the window; the last one to go frees the shared updater.
void ReleaseAppUpdater(const THWnd& AWnd);
// Frees the shared updater whoever is registered (the end of the program).
void FreeAppUpdater();

// The program's options: the build's descriptor addresses unless SetAppUpdateAddresses gave others,
// the beta setting, the interface language, the per-user data folder and the executable's name.
TAppUpdaterOptions AppUpdaterOptions();
// Whether a descriptor address is known for releases, or beta versions when ABeta.
bool AppUpdateAddressKnown(bool ABeta);
// Tests point the updater at their own server; empty texts restore the build's addresses.
void SetAppUpdateAddresses(const QString& AReleaseUrl, const QString& ABetaUrl);
