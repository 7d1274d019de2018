/*
 * Drives the check, history fetch and download of a program update, and holds what the dialog
 * displays meanwhile. Show obtains the updater, which the requests depend on, takes over results
 * it already has and asks for a check if there is none. Request notes each running command in
 * m_nGetFlags; OnNotify takes the finished ones out and starts what follows, a check leading to
 * the history and a download to the installation. The new version lives in the settings, and the
 * status text and button visibility are derived from it and from the running commands.
 */
#include "app/uCheckUpdatesDlgState.h"

#include "app/uApp.h"
#include "app/uAppUpdateFiles.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uShellUtils.h"

#include <QFile>
#include <QRegularExpression>

namespace {

TInstallerStarter g_fnInstallerStarter;

const QString kLoadingText = QStringLiteral("Loading...");

// The version of a history header ("v" + dotted version, then a blank and anything else); 0 for
// a line that is no header.
uint32_t HistoryHeaderVersion(const QString& ALine)
{
    // "v1.4.2 beta" loses its "v", and the text up to the first blank, "1.4.2", is parsed.
    if (!ALine.startsWith(QLatin1Char('v')))
        return 0;
    uint32_t n = 0;
    TryStrToVersion(ALine.mid(1).section(QLatin1Char(' '), 0, 0), n);
    return n;
}

// Command-line text with Windows quoting for the shell helpers, which split it back into arguments.
QString JoinInstallerArgs(const QStringList& AArgs)
{
    // Only arguments with a blank get quotes: /DIR=C:\My Apps is quoted as a whole, while
    // /VERYSILENT stays as it is.
    QStringList a;
    for (const QString& s : AArgs)
        a << (s.contains(QLatin1Char(' ')) ? QLatin1Char('"') + s + QLatin1Char('"') : s);
    return a.join(QLatin1Char(' '));
}

} // namespace

QStringList ReadUpdateHistoryFile(const QString& AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The pair comes first in the pattern so that a Windows line end counts as one. Matched singly
    // it would add empty lines, which UpdateHistoryLines takes for block separators.
    static const QRegularExpression reLineEnd(QStringLiteral("\r\n|\r|\n"));
    // Reads no more than kMaxUpdateHistorySize bytes, so a longer file is cut there.
    QStringList a = DecodeUpdateText(f.read(kMaxUpdateHistorySize)).split(reLineEnd);
    // A line end at the end of the file leaves one empty string after the split; only that one is
    // dropped.
    if (!a.isEmpty() && a.last().isEmpty())
        a.removeLast();
    return a;
}

uint32_t UpdateHistoryFileVersion(const QString& AFileName)
{
    const QStringList a = ReadUpdateHistoryFile(AFileName);
    if (a.isEmpty())
        return 0;
    // Takes the first word of the first line, with or without "v". PrepareHistory compares the
    // result with the offered version to tell whether the file on disk is current.
    QString s = a.first().section(QLatin1Char(' '), 0, 0);
    if (s.startsWith(QLatin1Char('v')))
        s.remove(0, 1);
    uint32_t n = 0;
    TryStrToVersion(s, n);
    return n;
}

// Cuts out the blocks from the new version down to the running one, and relies on the file listing
// the newest first. With headers 1.4, 1.3, 1.2, 1.1 and 1.0, new version 1.3 and running version
// 1.1, the result starts at 1.3 and stops before 1.0, so the running version's own block is
// included. With ABeta it starts at the first block, here 1.4.
QStringList UpdateHistoryLines(const QStringList& AFileLines, uint32_t ANewVersion, uint32_t ARunning, bool ABeta)
{
    if (CompareVersions(ANewVersion, ARunning) <= 0)
        return {};
    // The headers: first lines of blocks (the file's first line and every line after an empty one).
    std::vector<qsizetype> aHeaders;
    // A line after an empty one is taken as a header whatever it says. If it is none, it reads as
    // version 0 and ends the excerpt, so the notes within a block must not contain empty lines.
    for (qsizetype i = 0; i < AFileLines.size(); ++i)
        if ((i == 0 || AFileLines[i - 1].isEmpty()) && !AFileLines[i].isEmpty())
            aHeaders.push_back(i);
    qsizetype nFirst = -1;
    size_t h = 0;
    for (; h < aHeaders.size(); ++h) {
        if (ABeta || CompareVersions(HistoryHeaderVersion(AFileLines[aHeaders[h]]), ANewVersion) <= 0) {
            nFirst = aHeaders[h];
            break;
        }
    }
    if (nFirst < 0)
        return {};
    qsizetype nEnd = AFileLines.size();
    // Goes on from the header just found, not the next one: if that is already older than the
    // running version, the excerpt is empty.
    for (; h < aHeaders.size(); ++h) {
        if (CompareVersions(HistoryHeaderVersion(AFileLines[aHeaders[h]]), ARunning) < 0) {
            nEnd = aHeaders[h];
            break;
        }
    }
    QStringList a = AFileLines.mid(nFirst, nEnd - nFirst);
    while (!a.isEmpty() && a.last().isEmpty())
        a.removeLast();
    return a;
}

void RunUpdateInstaller(const QString& AProgram, const QStringList& AArgs, bool AElevated)
{
    if (AElevated)
        ShellRunAs(AProgram, JoinInstallerArgs(AArgs), {}, SW_SHOWNORMAL);
    else
        CreateProcessChecked(AProgram, JoinInstallerArgs(AArgs), {}, SW_SHOWNORMAL);
}

void TCheckUpdatesDlgState::SetInstallerStarter(TInstallerStarter AStarter)
{
    g_fnInstallerStarter = std::move(AStarter);
}

TCheckUpdatesDlgState::TCheckUpdatesDlgState(TAppSettings& ASettings, THWnd AWnd, uint32_t ARunningVersion,
                                             bool APortable, std::function<bool()> ACloseMainWindow)
    : m_oSettings(ASettings), m_hWnd(std::move(AWnd)), m_nThisVersion(ARunningVersion), m_fPortable(APortable),
      m_fnCloseMainWindow(std::move(ACloseMainWindow))
{
}

TCheckUpdatesDlgState::~TCheckUpdatesDlgState()
{
    // Pairs with GetAppUpdater in Show, under the same window handle; a dialog that was never
    // shown has nothing to release.
    if (m_pUpdater)
        ReleaseAppUpdater(m_hWnd);
}

bool TCheckUpdatesDlgState::NewVersionIsNewer() const
{
    // 0 means that no new version is known.
    return m_oSettings.m_nUpdNewVersion != 0 && CompareVersions(m_oSettings.m_nUpdNewVersion, m_nThisVersion) > 0;
}

void TCheckUpdatesDlgState::Show()
{
    if (!m_pUpdater)
        m_pUpdater = GetAppUpdater(m_hWnd);
    // The updater may still hold the result of an earlier check; then no new one is requested.
    m_nResultFlags = m_pUpdater->GetResult(&m_rNewVerInfo);
    TAppUpdaterFlags nRequest;
    if (m_nResultFlags.Contains(TAppUpdaterFlag::aufCheckUpdates)) {
        if (m_rNewVerInfo.m_nVersion != m_oSettings.m_nUpdNewVersion) {
            m_oSettings.m_nUpdNewVersion = m_rNewVerInfo.m_nVersion;
            m_oSettings.SetModifiedFlag(true);
        }
    } else {
        nRequest += TAppUpdaterFlag::aufCheckUpdates;
    }
    m_fDetails = m_oSettings.m_fUpdShowDetails;
    // The test for 0 is needed because Close stores 0 for "ignore nothing"; without it, two zeros
    // would match and tick the box with no version known.
    m_fDontRemind =
        m_oSettings.m_nUpdNewVersion != 0 && m_oSettings.m_nUpdIgnoreVersion == m_oSettings.m_nUpdNewVersion;
    if (!nRequest.IsEmpty())
        Request(nRequest);
    PrepareHistory();
}

void TCheckUpdatesDlgState::Request(TAppUpdaterFlags AFlags)
{
    // Noted before the start, because OnNotify handles only commands found in m_nGetFlags.
    m_nGetFlags += AFlags;
    m_pUpdater->StartGet(AFlags);
    // A bar that is already showing keeps its mode, so a history request does not disturb download
    // progress.
    if (m_nProgressMode == TProgressMode::pmHidden)
        m_nProgressMode = TProgressMode::pmMarquee;
}

void TCheckUpdatesDlgState::SetError(const QString& AText)
{
    m_sErrorText = AText;
    m_fStatusErrorMode = true;
}

// Fills the history from whatever is at hand: a placeholder while a fetch runs, the fetched file,
// or a file left on disk if its version matches the offered one. Otherwise it requests the file.
// Before a check has succeeded it does nothing; OnNotify calls it again afterwards.
void TCheckUpdatesDlgState::PrepareHistory()
{
    if (m_fHistoryInit || !m_pUpdater)
        return;
    if (m_nGetFlags.Contains(TAppUpdaterFlag::aufHistory)) {
        m_aHistory = {kLoadingText};
    } else if (m_nResultFlags.Contains(TAppUpdaterFlag::aufHistory)) {
        ShowHistory();
    } else if (m_nResultFlags.Contains(TAppUpdaterFlag::aufCheckUpdates)) {
        if (UpdateHistoryFileVersion(m_pUpdater->HistoryFileName()) != m_rNewVerInfo.m_nVersion) {
            Request({TAppUpdaterFlag::aufHistory});
            m_aHistory = {kLoadingText};
        } else {
            ShowHistory();
        }
    }
}

void TCheckUpdatesDlgState::ShowHistory()
{
    m_aHistory = UpdateHistoryLines(ReadUpdateHistoryFile(m_pUpdater->HistoryFileName()), m_oSettings.m_nUpdNewVersion,
                                    m_nThisVersion, m_oSettings.m_fUpdBeta);
    // From now on PrepareHistory returns at once, so showing the details again does not reread the
    // file.
    m_fHistoryInit = true;
}

void TCheckUpdatesDlgState::OnNotify()
{
    if (m_nGetFlags.IsEmpty())
        return;
    TAppUpdaterFlags nDone = m_nGetFlags;
    QString sErrors[3];
    if (m_pUpdater) {
        m_nResultFlags = m_pUpdater->GetResult(&m_rNewVerInfo);
        m_pUpdater->GetErrors(&sErrors[0], &sErrors[1], &sErrors[2]);
        const TAppUpdaterFlags nPending = m_pUpdater->PendingCmds();
        nDone = {};
        // A command is done once it is no longer pending or has reported an error. The error index
        // is the flag's ordinal less one, so check, history and download must keep the ordinals 1,
        // 2 and 3.
        for (TAppUpdaterFlag f :
             {TAppUpdaterFlag::aufCheckUpdates, TAppUpdaterFlag::aufHistory, TAppUpdaterFlag::aufDownload})
            if (m_nGetFlags.Contains(f) && (!nPending.Contains(f) || !sErrors[static_cast<int>(f) - 1].isEmpty()))
                nDone += f;
    }
    // Taken out before the results are handled: PrepareHistory below reads m_nGetFlags and would
    // take a finished history fetch for a running one.
    m_nGetFlags -= nDone;
    bool fInstall = false;
    if (nDone.Contains(TAppUpdaterFlag::aufCheckUpdates)) {
        // Both dates move on even when the check failed.
        m_oSettings.m_dtUpdCheckDate = m_oSettings.m_dtUpdRemindDate = Now();
        m_oSettings.SetModifiedFlag(true);
        if (m_nResultFlags.Contains(TAppUpdaterFlag::aufCheckUpdates)) {
            if (m_rNewVerInfo.m_nVersion != m_oSettings.m_nUpdNewVersion)
                m_oSettings.m_nUpdNewVersion = m_rNewVerInfo.m_nVersion;
            m_fDontRemind = m_oSettings.m_nUpdIgnoreVersion == m_oSettings.m_nUpdNewVersion;
            PrepareHistory();
        } else if (!sErrors[0].isEmpty()) {
            SetError(sErrors[0]);
        }
    }
    if (nDone.Contains(TAppUpdaterFlag::aufHistory)) {
        if (m_nResultFlags.Contains(TAppUpdaterFlag::aufHistory)) {
            ShowHistory();
        } else if (!sErrors[1].isEmpty()) {
            m_aHistory = {sErrors[1]};
            m_fHistoryInit = true;
        }
    }
    if (nDone.Contains(TAppUpdaterFlag::aufDownload)) {
        m_fProgressTimer = false;
        m_fCancelVisible = false;
        if (m_nResultFlags.Contains(TAppUpdaterFlag::aufDownload))
            fInstall = true;
        else if (!sErrors[2].isEmpty())
            SetError(sErrors[2]);
    }
    // Tested after the handlers, since PrepareHistory may just have requested the history, and the
    // bar then has to stay.
    if (m_nGetFlags.IsEmpty())
        m_nProgressMode = TProgressMode::pmHidden;
    // Left to the end, when flags and progress are settled, because Installation asks the main
    // window to close.
    if (fInstall)
        Installation();
}

QString TCheckUpdatesDlgState::InstallerFileName() const
{
    return m_pUpdater ? m_pUpdater->InstallerFileName() : QString();
}

// True only if the installer's record names the offered version and package hash, and the file
// itself still has the recorded hash. An empty package hash fails, so nothing passes before
// version information with a hash has arrived. The file is hashed last, after the cheaper tests.
bool TCheckUpdatesDlgState::InstallerVerified() const
{
    const QString sInstaller = InstallerFileName();
    TUpdateInstallerInfo oRecord;
    return !sInstaller.isEmpty() && ReadUpdateInstallerInfo(sInstaller, oRecord) &&
           oRecord.m_nVersion == m_oSettings.m_nUpdNewVersion && !m_rNewVerInfo.m_sSha256.isEmpty() &&
           oRecord.m_sPackageSha256 == m_rNewVerInfo.m_sSha256 && FileSha256(sInstaller) == oRecord.m_sInstallerSha256;
}

void TCheckUpdatesDlgState::Install()
{
    // An installer already downloaded for this version is started without a second download.
    if (InstallerVerified()) {
        Installation();
        return;
    }
    m_fStatusErrorMode = false;
    if (!m_pUpdater)
        return;
    Request({TAppUpdaterFlag::aufDownload});
    m_fProgressTimer = true;
    // Set after Request, which would otherwise leave a hidden bar in marquee mode.
    m_nProgressMode = TProgressMode::pmNormal;
    m_nProgressPos = m_nProgressMax = 0;
    m_fCancelVisible = true;
}

void TCheckUpdatesDlgState::OnProgressTimer()
{
    if (m_pUpdater)
        m_pUpdater->GetDownloadProgress(m_nProgressPos, m_nProgressMax);
}

void TCheckUpdatesDlgState::CancelDownload()
{
    if (!m_nGetFlags.Contains(TAppUpdaterFlag::aufDownload))
        return;
    // With the flag gone, a late notification can no longer count the download as done and start
    // the installation.
    m_nGetFlags -= TAppUpdaterFlag::aufDownload;
    m_pUpdater->CancelDownload();
    m_nProgressMode = TProgressMode::pmHidden;
    m_fCancelVisible = false;
    m_fProgressTimer = false;
}

void TCheckUpdatesDlgState::SetDetails(bool AShow)
{
    m_fDetails = AShow;
    if (m_oSettings.m_fUpdShowDetails != AShow) {
        m_oSettings.m_fUpdShowDetails = AShow;
        m_oSettings.SetModifiedFlag(true);
    }
    // May start a history fetch; once the history is filled in, this call has no effect.
    if (AShow)
        PrepareHistory();
}

void TCheckUpdatesDlgState::Close(bool ADontRemind)
{
    // Closing with the box cleared stores 0 and so also drops a version ignored earlier.
    const uint32_t nIgnore = ADontRemind ? m_oSettings.m_nUpdNewVersion : 0;
    if (m_oSettings.m_nUpdIgnoreVersion != nIgnore) {
        m_oSettings.m_nUpdIgnoreVersion = nIgnore;
        m_oSettings.SetModifiedFlag(true);
    }
}

void TCheckUpdatesDlgState::Installation()
{
    // Checked again right before the start: the file may have changed since its download.
    if (!InstallerVerified()) {
        SetError(kUpdateFormatText);
        return;
    }
    const QString sInstaller = InstallerFileName();
    // If the main window does not close, nothing is started. The downloaded file stays, and a
    // later Install can use it directly.
    if (!m_fnCloseMainWindow || !m_fnCloseMainWindow())
        return;
    // The switches suppress the installer's windows and message boxes, and /DIR points it at the
    // folder the program runs from.
    QStringList aArgs{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                      QStringLiteral("/DIR=") + TApp::ExeDir()};
    if (m_fPortable)
        aArgs.prepend(QStringLiteral("/portable"));
    m_fInstallerStarted = true;
    // A portable copy is installed without elevation, any other with it. A starter set through
    // SetInstallerStarter replaces the real launch.
    if (g_fnInstallerStarter)
        g_fnInstallerStarter(sInstaller, aArgs, !m_fPortable);
    else
        RunUpdateInstaller(sInstaller, aArgs, !m_fPortable);
}

QString TCheckUpdatesDlgState::StatusText() const
{
    // An error outranks running commands, and a download outranks a check. A history fetch does
    // not affect the status.
    if (m_fStatusErrorMode)
        return m_sErrorText;
    if (m_nGetFlags.Contains(TAppUpdaterFlag::aufDownload))
        return QStringLiteral("Loading update...");
    if (m_nGetFlags.Contains(TAppUpdaterFlag::aufCheckUpdates))
        return QStringLiteral("Checking for updates...");
    return NewVersionIsNewer() ? QStringLiteral("A new version of Brelvane is available.")
                               : QStringLiteral("No updates found.");
}

bool TCheckUpdatesDlgState::InstallVisible() const
{
    // A running history fetch does not hide the button; a check or download does.
    return !m_fStatusErrorMode && !m_nGetFlags.Contains(TAppUpdaterFlag::aufDownload) &&
           !m_nGetFlags.Contains(TAppUpdaterFlag::aufCheckUpdates) && NewVersionIsNewer();
}

QString TCheckUpdatesDlgState::NewVersionText() const
{
    return VersionToStr(m_oSettings.m_nUpdNewVersion);
}

bool TCheckUpdatesDlgState::NewVersionBold() const
{
    return NewVersionIsNewer();
}

QString TCheckUpdatesDlgState::ThisVersionText() const
{
    return VersionToStr(m_nThisVersion);
}
