/*
 * Fetches the update descriptor, the version history and the package on one worker thread and
 * reports to the registered windows. StartGet stores fresh options, adds its flags to m_nCmds and
 * wakes Execute, which runs ProcessCmds: the check goes first because the history and the download
 * use the links it stores. Each step copies its input under m_oCS, transfers without the lock and
 * ends in FinishCmd, which records the outcome, clears the request and posts the message. The
 * functions at the end share one updater among the windows and supply its options.
 */
#include "app/uAppUpdater.h"

#include "app/uApp.h"
#include "app/uAppUpdateFiles.h"
#include "app/uCrashReport.h"
#include "app/uLocaleIds.h"
#include "foundation/uAppSettings.h"
#include "foundation/uCodePage.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"

#include <QStringDecoder>

#include <cmath>
#include <cstdio>
#include <memory>

#ifndef BRELV_UPDATE_URL
#define BRELV_UPDATE_URL ""
#endif
#ifndef BRELV_UPDATE_BETA_URL
#define BRELV_UPDATE_BETA_URL ""
#endif

QString DecodeUpdateText(const QByteArray& AData)
{
    if (AData.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(AData.mid(3));
    // The order of the two BOM bytes tells the byte order. The mark must come off, or it would
    // stand before the first key and hide its "v" from ParseUpdateDescriptor.
    if (AData.startsWith("\xFF\xFE") || AData.startsWith("\xFE\xFF")) {
        QStringDecoder oDecoder(AData.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return oDecoder(AData.mid(2));
    }
    return AnsiToStr(AData);
}

namespace {

// The lines up to the first empty one; a line ends at CR or CR LF, never at a lone LF.
QStringList DescriptorLines(const QString& AText)
{
    QStringList aLines;
    qsizetype nStart = 0;
    while (nStart < AText.size()) {
        qsizetype nEnd = AText.indexOf(QLatin1Char('\r'), nStart);
        if (nEnd < 0)
            nEnd = AText.size();
        const QString sLine = AText.mid(nStart, nEnd - nStart);
        // In "a CR LF CR LF b" the second line is empty, so reading ends there and b is not seen.
        if (sLine.isEmpty())
            break;
        aLines << sLine;
        nStart = nEnd + 1;
        if (nStart < AText.size() && AText[nStart] == QLatin1Char('\n'))
            ++nStart;
    }
    return aLines;
}

// "v" + version [+ "(" + year/month/day + ")"]: the key of a version line.
TAppUpdateInfo ParseVersionKey(const QString& AKey, const QString& ALink)
{
    TAppUpdateInfo r;
    r.m_sLink = ALink;
    // Traced with "v5.2(2024/3/15)": the "v" goes, the parenthesis is found at index 3, sscanf
    // reads 2024, 3 and 15, and the cut leaves "5.2" for TryStrToVersion.
    QString sVersion = AKey.mid(1);
    const qsizetype nParen = sVersion.indexOf(QLatin1Char('('));
    if (nParen >= 0) {
        const QByteArray sDate = sVersion.mid(nParen + 1).toLatin1();
        int nYear = 0, nMonth = 0, nDay = 0;
        TDateTime dt = 0;
        if (std::sscanf(sDate.constData(), "%d/%d/%d", &nYear, &nMonth, &nDay) == 3 &&
            TryEncodeDate(nYear, nMonth, nDay, dt))
            r.m_dtDate = dt;
        sVersion.truncate(nParen);
    }
    TryStrToVersion(sVersion.trimmed(), r.m_nVersion);
    return r;
}

// Accepts exactly 64 hex digits, the 32 bytes of a SHA-256, in either case and returns them in
// lower case. Anything else gives an empty result, the same as no hash at all.
QByteArray ParseSha256(const QString& AText)
{
    const QByteArray s = AText.trimmed().toLatin1().toLower();
    if (s.size() != 64)
        return {};
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    return s;
}

} // namespace

TAppUpdateDescriptor ParseUpdateDescriptor(const QByteArray& AData, const QString& ALangAbbrev)
{
    TAppUpdateDescriptor r;
    bool fHistoryChosen = false, fTwoLetters = false;
    const QString sLang = ALangAbbrev.toUpper();
    for (const QString& sLine : DescriptorLines(DecodeUpdateText(AData))) {
        const qsizetype nColon = sLine.indexOf(QLatin1Char(':'));
        if (nColon < 0)
            continue;
        const QString sKey = sLine.left(nColon);
        const QString sValue = sLine.mid(nColon + 1).trimmed();
        if (sKey.startsWith(QLatin1Char('v'))) {
            // The whole record is replaced, hash included: a SHA256 line counts only below its
            // version line, and of several version lines the last one read wins.
            r.m_rUpdate = ParseVersionKey(sKey, sValue);
            r.m_fFound = true;
        } else if (sKey == QLatin1String("SHA256")) {
            r.m_rUpdate.m_sSha256 = ParseSha256(sValue);
        } else if (sKey.startsWith(QLatin1String("History_"))) {
            const QString sLineLang = sKey.mid(8).toUpper();
            // A three-letter match cannot be bettered, so the break ends the reading of the whole
            // descriptor; version and hash lines count only above it.
            if (sLineLang.size() >= 3 && sLang.size() >= 3 && sLineLang.left(3) == sLang.left(3)) {
                r.m_sHistoryLink = sValue;
                break;
            }
            // For DEU with history lines FRA, ENU and DES in that order, FRA is taken as the first
            // link found, ENU replaces it as English, and DES replaces that for its two matching
            // letters. fTwoLetters then keeps later English lines out.
            if (sLineLang.size() >= 2 && sLang.size() >= 2 && sLineLang.left(2) == sLang.left(2)) {
                r.m_sHistoryLink = sValue;
                fTwoLetters = fHistoryChosen = true;
            } else if (sLineLang.startsWith(QLatin1String("EN")) && !fTwoLetters) {
                r.m_sHistoryLink = sValue;
                fHistoryChosen = true;
            } else if (!fHistoryChosen) {
                r.m_sHistoryLink = sValue;
                fHistoryChosen = true;
            }
        }
    }
    return r;
}

// TDateTime counts days in floating point, and the cast drops the part of a day: 1.75 days give 1,
// while 2.9999999999 still gives 3.
int64_t WholeDaysBetween(TDateTime A, TDateTime B)
{
    // Half a millisecond keeps a whole day that the floating-point difference falls just short of.
    return static_cast<int64_t>(std::fabs(A - B) + 0.5 / 86400000.0);
}

// ---- The thread ----

TAppUpdaterThread::TAppUpdaterThread(TOptionsProvider AOptions)
    : m_fnOptions(std::move(AOptions)), m_oThread([this] { Execute(); })
{
}

// The flags change under the lock so that the worker cannot test m_fWake and fall asleep between
// the change and the notification. Without m_fWake it would wait on and join would not return.
TAppUpdaterThread::~TAppUpdaterThread()
{
    {
        std::lock_guard lock(m_oCS);
        m_fTerminated.store(true);
        m_fWake = true;
    }
    m_oUpdateEvent.notify_all();
    m_oThread.join();
}

void TAppUpdaterThread::AddHandler(const THWnd& AWnd)
{
    std::lock_guard lock(m_oCS);
    // A window is entered once however often it registers, so it gets one message per finished
    // request and a single RemoveHandler takes it off.
    if (std::find(m_aHandlers.begin(), m_aHandlers.end(), AWnd) == m_aHandlers.end())
        m_aHandlers.push_back(AWnd);
}

void TAppUpdaterThread::RemoveHandler(const THWnd& AWnd)
{
    std::lock_guard lock(m_oCS);
    std::erase(m_aHandlers, AWnd);
}

int TAppUpdaterThread::GetHandlerCount() const
{
    std::lock_guard lock(m_oCS);
    return static_cast<int>(m_aHandlers.size());
}

void TAppUpdaterThread::StartGet(TAppUpdaterFlags AFlags)
{
    // The provider runs before the lock is taken, so it can take locks of its own without nesting
    // them in m_oCS.
    TAppUpdaterOptions oOptions = m_fnOptions ? m_fnOptions() : TAppUpdaterOptions();
    {
        std::lock_guard lock(m_oCS);
        m_oOptions = std::move(oOptions);
        if (AFlags.Contains(TAppUpdaterFlag::aufCheckUpdates))
            m_sCheckError.clear();
        if (AFlags.Contains(TAppUpdaterFlag::aufHistory))
            m_sHistoryError.clear();
        if (AFlags.Contains(TAppUpdaterFlag::aufDownload)) {
            m_sDownloadError.clear();
            m_fCancelDownload.store(false);
        }
        // Added, not assigned: requests already waiting remain. One for an operation that is
        // running merges with it, since FinishCmd clears the flag for both.
        m_nCmds += AFlags;
        m_fWake = true;
    }
    m_oUpdateEvent.notify_all();
}

TAppUpdaterFlags TAppUpdaterThread::GetResult(TAppUpdateInfo* AInfo) const
{
    std::lock_guard lock(m_oCS);
    if (AInfo)
        *AInfo = m_rUpdate;
    return m_nLoaded;
}

void TAppUpdaterThread::GetErrors(QString* ACheck, QString* AHistory, QString* ADownload) const
{
    std::lock_guard lock(m_oCS);
    if (ACheck)
        *ACheck = m_sCheckError;
    if (AHistory)
        *AHistory = m_sHistoryError;
    if (ADownload)
        *ADownload = m_sDownloadError;
}

void TAppUpdaterThread::GetDownloadProgress(int32_t& APos, int32_t& AMax) const
{
    std::lock_guard lock(m_oCS);
    APos = m_nProgressPos;
    AMax = m_nProgressMax;
}

TAppUpdaterFlags TAppUpdaterThread::PendingCmds() const
{
    std::lock_guard lock(m_oCS);
    return m_nCmds;
}

TAppUpdaterOptions TAppUpdaterThread::Options() const
{
    std::lock_guard lock(m_oCS);
    return m_oOptions;
}

QString TAppUpdaterThread::HistoryFileName() const
{
    std::lock_guard lock(m_oCS);
    return UpdateHistoryFileName(m_oOptions.m_sDataDir, m_oOptions.m_sFileTitle, m_rUpdate.m_fBeta);
}

QString TAppUpdaterThread::InstallerFileName() const
{
    std::lock_guard lock(m_oCS);
    return UpdateInstallerFileName(m_oOptions.m_sDataDir, m_oOptions.m_sFileTitle, m_rUpdate.m_fBeta);
}

void TAppUpdaterThread::Execute()
{
    while (!m_fTerminated.load()) {
        try {
            ProcessCmds();
        } catch (const std::exception& e) {
            // An exception leaving the thread function would end the program, so it is reported
            // here and the loop goes on.
            ReportThreadException(e);
        }
        std::unique_lock lock(m_oCS);
        // The predicate covers spurious wake-ups and also a request made during ProcessCmds, whose
        // notification found nobody waiting: m_fWake is then already true and the next pass starts
        // at once.
        m_oUpdateEvent.wait(lock, [this] { return m_fWake; });
        m_fWake = false;
    }
}

void TAppUpdaterThread::ProcessCmds()
{
    TAppUpdaterFlags nCmds;
    {
        std::lock_guard lock(m_oCS);
        nCmds = m_nCmds;
    }
    if (nCmds.Contains(TAppUpdaterFlag::aufCheckUpdates) && !m_fTerminated.load())
        DoCheckUpdates();
    if (nCmds.Contains(TAppUpdaterFlag::aufHistory) && !m_fTerminated.load())
        DoLoadHistory();
    if (nCmds.Contains(TAppUpdaterFlag::aufDownload) && !m_fTerminated.load())
        DoDownload();
}

// AErrorField picks the error text to set. Error, result flag and pending flag change under one
// lock and the messages go out last, so a window that asks on receiving one finds the finished
// state.
void TAppUpdaterThread::FinishCmd(TAppUpdaterFlag ACmd, const QString& AError, bool ALoaded,
                                  QString TAppUpdaterThread::*AErrorField)
{
    {
        std::lock_guard lock(m_oCS);
        this->*AErrorField = AError;
        // A failed run leaves no result of an earlier one standing.
        if (ALoaded)
            m_nLoaded += ACmd;
        else
            m_nLoaded -= ACmd;
        m_nCmds -= ACmd;
    }
    m_nCurrCmd.store(TAppUpdaterFlag::aufNone);
    NotifyHandlers();
}

void TAppUpdaterThread::NotifyHandlers()
{
    std::vector<THWnd> aHandlers;
    {
        std::lock_guard lock(m_oCS);
        aHandlers = m_aHandlers;
    }
    for (const THWnd& h : aHandlers)
        PostMessage(h, UMAppUpdateNotify);
}

void TAppUpdaterThread::DoCheckUpdates()
{
    m_nCurrCmd.store(TAppUpdaterFlag::aufCheckUpdates);
    const TAppUpdaterOptions oOptions = Options();
    TAppUpdateDescriptor oFound;
    QString sError;
    try {
        const QString sUrl = oOptions.m_fBeta ? oOptions.m_sBetaUrl : oOptions.m_sReleaseUrl;
        if (sUrl.isEmpty())
            throw Exception(QStringLiteral("No address to check for updates is configured."));
        TUpdateTransfer oTransfer([this] { return m_fTerminated.load(); });
        oFound = ParseUpdateDescriptor(oTransfer.GetText(sUrl), oOptions.m_sLangAbbrev);
    } catch (const std::exception&) {
        sError = ExceptionMessage(std::current_exception());
        oFound = {};
    }
    // Set after the handler's reset, because a failed check must record its kind too: the file
    // names are built from m_rUpdate.m_fBeta.
    oFound.m_rUpdate.m_fBeta = oOptions.m_fBeta;
    {
        std::lock_guard lock(m_oCS);
        m_rUpdate = oFound.m_rUpdate;
        m_sHistoryLink = oFound.m_sHistoryLink;
    }
    // A descriptor without a version line ends as not loaded with an empty error, so an empty
    // error text alone does not mean success.
    FinishCmd(TAppUpdaterFlag::aufCheckUpdates, sError, oFound.m_fFound, &TAppUpdaterThread::m_sCheckError);
}

void TAppUpdaterThread::DoLoadHistory()
{
    m_nCurrCmd.store(TAppUpdaterFlag::aufHistory);
    QString sLink, sTarget, sDir;
    {
        std::lock_guard lock(m_oCS);
        sLink = m_sHistoryLink;
        sDir = m_oOptions.m_sDataDir;
        sTarget = UpdateHistoryFileName(m_oOptions.m_sDataDir, m_oOptions.m_sFileTitle, m_rUpdate.m_fBeta);
    }
    QString sError;
    bool fLoaded = false;
    if (!sLink.isEmpty()) {
        try {
            TUpdateTransfer oTransfer([this] { return m_fTerminated.load(); });
            EnsureUpdateDir(sDir);
            // The text is written under a temporary name and renamed only when complete, so a
            // broken transfer leaves the previous history file in place.
            oTransfer.GetFile(sLink, sTarget + QStringLiteral(".tmp"), kMaxUpdateHistorySize);
            ReplaceUpdateFile(sTarget + QStringLiteral(".tmp"), sTarget);
            fLoaded = true;
        } catch (const std::exception&) {
            sError = ExceptionMessage(std::current_exception());
            LogUpdateError(QStringLiteral("Failed to load \"History.txt\"") + sError);
        }
    }
    FinishCmd(TAppUpdaterFlag::aufHistory, sError, fLoaded, &TAppUpdaterThread::m_sHistoryError);
}

void TAppUpdaterThread::DoDownload()
{
    m_nCurrCmd.store(TAppUpdaterFlag::aufDownload);
    TAppUpdateInfo oUpdate;
    TAppUpdaterOptions oOptions;
    {
        std::lock_guard lock(m_oCS);
        m_sDownloadError.clear();
        m_nProgressPos = m_nProgressMax = 0;
        oUpdate = m_rUpdate;
        oOptions = m_oOptions;
    }
    QString sError;
    bool fLoaded = false;
    if (!oUpdate.m_sLink.isEmpty()) {
        try {
            // Failures come back in two ways, as a returned text when the package is refused and
            // as an exception when the transfer fails; both end in sError.
            sError = DownloadPackage(oOptions, oUpdate);
            fLoaded = sError.isEmpty();
        } catch (const std::exception&) {
            sError = ExceptionMessage(std::current_exception());
        }
        if (!sError.isEmpty())
            LogUpdateError(QStringLiteral("Failed to load \"Update.run\"") + sError);
    }
    FinishCmd(TAppUpdaterFlag::aufDownload, sError, fLoaded, &TAppUpdaterThread::m_sDownloadError);
}

QString TAppUpdaterThread::DownloadPackage(const TAppUpdaterOptions& AOptions, const TAppUpdateInfo& AUpdate)
{
    const QString sTarget =
        UpdatePackageFileName(AOptions.m_sDataDir, AOptions.m_sFileTitle, AUpdate.m_fBeta, AUpdate.m_sLink);
    // Catches a cancel that came while the download was still queued, before a folder or file is
    // made.
    if (BreakTransfer())
        throw Exception(kUpdateAbortedText);
    EnsureUpdateDir(AOptions.m_sDataDir);
    TUpdateTransfer oTransfer([this] { return BreakTransfer(); },
                              [this](int64_t APos, int64_t AMax) {
                                  std::lock_guard lock(m_oCS);
                                  // Progress is handed out in 32 bits, so larger values are held
                                  // at INT32_MAX. The package limit of 1 << 30 bytes, 1073741824,
                                  // lies below that.
                                  m_nProgressPos = static_cast<int32_t>(std::min<int64_t>(APos, INT32_MAX));
                                  m_nProgressMax = static_cast<int32_t>(std::min<int64_t>(AMax, INT32_MAX));
                              });
    const QString sTemp = sTarget + QStringLiteral(".tmp");
    oTransfer.GetFile(AUpdate.m_sLink, sTemp, kMaxUpdatePackageSize);
    return InstallUpdatePackage(
        sTemp, sTarget, UpdateInstallerFileName(AOptions.m_sDataDir, AOptions.m_sFileTitle, AUpdate.m_fBeta), AUpdate);
}

// ---- The shared instance ----

namespace {

// Only the address texts have a lock. The pointer has none, so getting, releasing and freeing the
// updater must happen on one thread.
std::unique_ptr<TAppUpdaterThread> g_pAppUpdater;
std::mutex g_oUpdAddrLock;
QString g_sUpdReleaseUrl, g_sUpdBetaUrl;

} // namespace

TAppUpdaterThread* GetAppUpdater(const THWnd& AWnd)
{
    if (!g_pAppUpdater)
        g_pAppUpdater = std::make_unique<TAppUpdaterThread>(&AppUpdaterOptions);
    g_pAppUpdater->AddHandler(AWnd);
    return g_pAppUpdater.get();
}

void ReleaseAppUpdater(const THWnd& AWnd)
{
    if (!g_pAppUpdater)
        return;
    g_pAppUpdater->RemoveHandler(AWnd);
    // Resetting joins the worker, so this returns only after a running transfer has ended;
    // pointers from GetAppUpdater are invalid from then on.
    if (g_pAppUpdater->GetHandlerCount() == 0)
        g_pAppUpdater.reset();
}

void FreeAppUpdater()
{
    g_pAppUpdater.reset();
}

void SetAppUpdateAddresses(const QString& AReleaseUrl, const QString& ABetaUrl)
{
    std::lock_guard lock(g_oUpdAddrLock);
    g_sUpdReleaseUrl = AReleaseUrl;
    g_sUpdBetaUrl = ABetaUrl;
}

// Must follow the same rule as AppUpdaterOptions: an address that was set wins, an empty one falls
// back to the build's.
bool AppUpdateAddressKnown(bool ABeta)
{
    std::lock_guard lock(g_oUpdAddrLock);
    return ABeta ? !g_sUpdBetaUrl.isEmpty() || !QStringLiteral(BRELV_UPDATE_BETA_URL).isEmpty()
                 : !g_sUpdReleaseUrl.isEmpty() || !QStringLiteral(BRELV_UPDATE_URL).isEmpty();
}

TAppUpdaterOptions AppUpdaterOptions()
{
    TAppUpdaterOptions r;
    {
        std::lock_guard lock(g_oUpdAddrLock);
        r.m_sReleaseUrl = g_sUpdReleaseUrl.isEmpty() ? QStringLiteral(BRELV_UPDATE_URL) : g_sUpdReleaseUrl;
        r.m_sBetaUrl = g_sUpdBetaUrl.isEmpty() ? QStringLiteral(BRELV_UPDATE_BETA_URL) : g_sUpdBetaUrl;
    }
    r.m_fBeta = g_pAppSettings && g_pAppSettings->m_fUpdBeta;
    r.m_sLangAbbrev = LocaleAbbrevLangName(g_pApp && g_pApp->m_nCurrLang != 0 ? g_pApp->m_nCurrLang : 1033);
    // Without the program object the folder stays empty, and EnsureUpdateDir then fails the
    // request.
    if (g_pApp)
        r.m_sDataDir = g_pApp->GetDataDir(false);
    r.m_sFileTitle = TApp::ExeTitle();
    return r;
}
