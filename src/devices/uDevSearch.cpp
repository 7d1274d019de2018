/*
 * Drives the device search from the main thread: it starts and stops the search thread, hands it
 * settings and requests, and turns its notifications into port updates and listener events.
 * Requests go out through PostThreadMsg; results come back as a window message that UMSearchNotify
 * splits into separate steps. Data shared with the thread is copied or swapped under m_oCS, and
 * queued listener messages are delivered outside it. StartSearch needs the window and the
 * published settings before the thread exists, and StopSearch ends the thread before it drops the
 * window.
 */
#include "devices/uDevSearch.h"

#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "platform/uComPortList.h"
#include "storage/uDbDoc.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

TDevSearch* g_pDevSearch = nullptr;

namespace {

using TSTMsg = TDevSearchThread::TCvtSTMsg;
using TSTN = TDevSearchThread::TCvtSTN;
using TAppUFlag = TAppSettings::TAppSetUFlag;

// Tick of the delayed ports' timer, ms.
constexpr int kDelayedComPeriod = 333;

} // namespace

// The UDP port and broadcast address are not set here; PublishSettings adds them from the search's
// own fields.
TDevSearchSettings DevSearchSettingsFrom(const TAppSettings& ASettings)
{
    TDevSearchSettings r;
    r.m_nCvtStopBits = ASettings.m_nCvtStopBits;
    r.m_nOpenPortPeriod = ASettings.m_nOpenPortPeriod;
    r.m_nCvtConnectTO = ASettings.m_nCvtConnectTO;
    r.m_nCvtRequestTO = ASettings.m_nCvtRequestTO;
    r.m_nCvtRequestTries = ASettings.m_nCvtRequestTries;
    r.m_nCvtCheckPeriod = ASettings.m_nCvtCheckPeriod;
    r.m_fForwardPorts = ASettings.m_fForwardPorts;
    r.m_nOpenListenerPeriod = ASettings.m_nOpenListenerPeriod;
    r.m_nAllClientTimeout = ASettings.m_nAllClientTimeout;
    r.m_nUdpScanPeriod = ASettings.m_nUdpScanPeriod;
    r.m_nUdpRequestTO = ASettings.m_nUdpRequestTO;
    r.m_nUdpTries = ASettings.m_nUdpTries;
    return r;
}

TDevSearch::TDevSearch(TDbDoc* ADoc, TAppSettings* ASettings, const QString& ASysRoot, const QString& ADevRoot)
    : m_oComPortEnum(std::make_unique<TComPortEnum>(ASysRoot, ADevRoot)),
      m_oDelayedComTimer(std::make_unique<QTimer>()), m_oIdleTimer(std::make_unique<QTimer>()), m_pDoc(ADoc),
      m_pSettings(ASettings)
{
    m_oDelayedComTimer->setInterval(kDelayedComPeriod);
    QObject::connect(m_oDelayedComTimer.get(), &QTimer::timeout, m_oDelayedComTimer.get(), [this] {
        try {
            ProcessDelayedComPorts();
        } catch (...) {
            // The ports still waiting are taken up again at the next insertion.
            m_oDelayedComTimer->stop();
            ReportException("delayed ports");
        }
    });
    // Zero-interval single shot: runs once the event loop has nothing else queued, so a burst of
    // device changes leads to one refresh.
    m_oIdleTimer->setSingleShot(true);
    m_oIdleTimer->setInterval(0);
    QObject::connect(m_oIdleTimer.get(), &QTimer::timeout, m_oIdleTimer.get(), [this] {
        try {
            AppIdle();
        } catch (...) {
            ReportException("port list refresh");
        }
    });
}

TDevSearch::~TDevSearch()
{
    try {
        StopSearch();
    } catch (...) {
        ReportException("stop");
    }
}

TDbDoc& TDevSearch::Doc() const
{
    // The fallback is looked up at each call, so the global document may be set after this object
    // is built. With neither present the caller gets an exception, not a null reference.
    TDbDoc* p = m_pDoc != nullptr ? m_pDoc : g_pDbDoc;
    if (p == nullptr)
        throw Exception(QStringLiteral("The device search has no document."));
    return *p;
}

TAppSettings& TDevSearch::Settings() const
{
    TAppSettings* p = m_pSettings != nullptr ? m_pSettings : g_pAppSettings;
    if (p == nullptr)
        throw Exception(QStringLiteral("The device search has no settings."));
    return *p;
}

bool TDevSearch::NetSearched() const
{
    return m_nCvtTypes.Contains(TCvtType::cvtIP);
}

bool TDevSearch::UsbSearched() const
{
    return m_nCvtTypes.Contains(TCvtType::cvtUSB) || m_nRdTypes.Contains(TReaderType::rUsbReader);
}

void TDevSearch::SetEnabled(bool Value)
{
    if (Value == m_fEnabled)
        return;
    if (Value)
        StartSearch();
    else
        StopSearch();
}

void TDevSearch::StartSearch()
{
    try {
        // Set before anything can fail: the catch below calls StopSearch, which runs its port
        // updates only while this is true.
        m_fEnabled = true;
        // The thread posts to this window's handle, so both must be there before the thread is.
        m_oWnd = std::make_unique<TMessageWindow>([this](TMessage& AMsg) { WndProc(AMsg); });
        m_hWnd = m_oWnd->Handle();
        Settings().AddNotifyHandler<&TDevSearch::SettingsChanged>(this);
        UpdateSearchTypes();
        PublishSettings();
        if (UsbSearched())
            SetDeviceNotify(true);
        auto oTr = std::make_unique<TDevSearchThread>(this, false);
        {
            TCSLock oLock(m_oCS);
            // From here on PostThreadMsg reaches the thread; a request posted earlier would be
            // dropped silently, so the listening ports and the UDP scan follow this step.
            m_oTr = std::move(oTr);
        }
        SetDevPortOpener(this);
        LoadListenPorts();
        if (NetSearched()) {
            PostThreadMsg({TSTMsg::cstmScanUdp});
            UpdateNetPorts(true);
            RequestIpInfos();
        }
        // Also without a USB kind: the serial-port records then become absent, whatever they were.
        UpdateComPorts(true, false, false);
    } catch (...) {
        try {
            StopSearch();
        } catch (...) {
            ReportException("stop after a failed start");
        }
        throw;
    }
}

void TDevSearch::StopSearch()
{
    // Settings() throws when neither source exists, and a stop must work even then.
    if (m_pSettings != nullptr || g_pAppSettings != nullptr)
        Settings().RemoveNotifyHandler(static_cast<const void*>(this));
    if (m_fEnabled) {
        m_fEnabled = false;
        // Whatever the document does, the thread must still be stopped.
        try {
            if (UsbSearched())
                UpdateComPorts(true, false, false);
            if (NetSearched())
                UpdateNetPorts(true);
        } catch (...) {
            ReportException("stop");
        }
    }
    // Another opener may have been installed since the start; only this object's own registration
    // is withdrawn.
    if (&DevPortOpener() == static_cast<IDevPortOpener*>(this))
        SetDevPortOpener(nullptr);
    std::unique_ptr<TDevSearchThread> oTr;
    {
        TCSLock oLock(m_oCS);
        // Once the pointer is moved out, AddAsyncCmd refuses new commands and RemoveAsyncCmd frees
        // a command itself instead of leaving it to the thread.
        oTr = std::move(m_oTr);
    }
    if (oTr) {
        // Not under the lock: the thread takes it to finish its pass.
        oTr->StopThread();
        oTr.reset();
    }
    // Only after the thread has stopped: callers still waiting on an event are woken with E_ABORT,
    // since nobody else would end their commands.
    AbortPendingCmds();
    SetDeviceNotify(false);
    m_oDelayedCom.clear();
    m_oDelayedComTimer->stop();
    m_oIdleTimer->stop();
    m_fUpdateComPorts = false;
    m_hWnd = THWnd();
    m_oWnd.reset();
}

void TDevSearch::SetDeviceNotify(bool AOn)
{
    if (AOn == (m_hNotify != nullptr))
        return;
    if (!AOn) {
        m_hNotify.reset();
        return;
    }
    const QString sDevRoot = m_oComPortEnum->DevRoot();
    // Kept in a local until the check passes: after a failure m_hNotify stays null, so the next
    // call tries again instead of taking the watch for running.
    auto hNotify = std::make_unique<TComPortWatcher>(sDevRoot, [this] { DeviceChanged(); });
    if (const int nError = hNotify->ErrorCode())
        throw EOSError(QStringLiteral("Cannot watch the device folder \"%1\". %2")
                           .arg(sDevRoot, QString::fromLocal8Bit(std::strerror(nError))),
                       nError);
    m_hNotify = std::move(hNotify);
}

void TDevSearch::DeviceChanged()
{
    m_fUpdateComPorts = true;
    if (!m_oIdleTimer->isActive())
        m_oIdleTimer->start();
}

void TDevSearch::AppIdle()
{
    if (m_fUpdateComPorts)
        UpdateComPorts(false, false, false);
}

void TDevSearch::PostThreadMsg(TDevSearchThread::TCvtSTMsgs AMsgs)
{
    TCSLock oLock(m_oCS);
    if (m_oTr)
        m_oTr->PostMsgs(AMsgs);
}

void TDevSearch::SetUdpTarget(uint16_t APort, uint32_t ABroadcast)
{
    m_nUdpPort = APort;
    m_nUdpBroadcast = ABroadcast;
    PublishSettings();
}

void TDevSearch::PublishSettings()
{
    TDevSearchSettings r = DevSearchSettingsFrom(Settings());
    r.m_nUdpPort = m_nUdpPort;
    r.m_nUdpBroadcast = m_nUdpBroadcast;
    // The new values are gathered before locking, so the thread can be held up only by the
    // assignment.
    TCSLock oLock(m_oCS);
    m_rSettings = r;
}

void TDevSearch::UpdateSearchTypes()
{
    const TAppSettings& s = Settings();
    TCSLock oLock(m_oCS);
    // Switching the converter search off empties the converter kinds but leaves the readers: with
    // rUsbReader selected, UsbSearched stays true while NetSearched turns false.
    m_nCvtTypes = s.m_fCvtSearchOn ? s.m_nCvtSearchTypes : TCvtTypes();
    m_nRdTypes = s.m_nScanReaders;
}

void TDevSearch::LoadListenPorts()
{
    const TAppSettings& s = Settings();
    std::vector<uint16_t> aPorts;
    if (s.m_fCvtSearchOn)
        for (const TListenItem& r : s.m_aListenItems)
            if (r.m_fActive)
                aPorts.push_back(r.m_nTcpPort);
    // std::unique drops only equal neighbours, hence the sort: active entries 5001, 5000, 5001
    // become 5000, 5001. With the converter search off the list is empty and still replaces the
    // former one.
    std::sort(aPorts.begin(), aPorts.end());
    // One listener per TCP port: a second entry for a port could never be opened.
    aPorts.erase(std::unique(aPorts.begin(), aPorts.end()), aPorts.end());
    {
        TCSLock oLock(m_oCS);
        m_oListenPorts = std::move(aPorts);
    }
    PostThreadMsg({TSTMsg::cstmListenPorts});
}

void TDevSearch::SettingsChanged(TSimpleNotifier*)
{
    // The other observers must still be told, so nothing leaves this handler.
    try {
        // Each settings change refreshes the thread's copy; search kinds, ports and the device
        // watch are reworked only when a converter or reader search flag is set.
        PublishSettings();
        const TAppSettings::TAppSetUFlags nFlags = Settings().U().m_nFlags;
        if (nFlags.Contains(TAppUFlag::asufCvtSearch) || nFlags.Contains(TAppUFlag::asufRdSearch))
            ReloadSettings();
    } catch (...) {
        ReportException("settings change");
    }
}

void TDevSearch::ReloadSettings()
{
    UpdateSearchSettings();
    LoadListenPorts();
}

void TDevSearch::UpdateSearchSettings()
{
    UpdateSearchTypes();
    SetDeviceNotify(UsbSearched());
    UpdateComPorts(true, false, false);
    UpdateNetPorts(true);
    if (NetSearched() && m_oTr) {
        RequestIpInfos();
        PostThreadMsg({TSTMsg::cstmScanUdp});
    }
}

// Both updates run with AInit false, unlike after a settings change. A rescan flag passes only if
// its kind is searched: with ACvts true and only cvtIP selected, UpdateComPorts gets false for
// converters, while UpdateNetPorts still runs.
void TDevSearch::Rescan(bool ACvts, bool ARds)
{
    if (ACvts)
        PostThreadMsg({TSTMsg::cstmOpenListeners, TSTMsg::cstmScanUdp});
    if (ACvts || ARds)
        UpdateComPorts(false, ACvts && m_nCvtTypes.Contains(TCvtType::cvtUSB),
                       ARds && m_nRdTypes.Contains(TReaderType::rUsbReader));
    if (ACvts && NetSearched())
        UpdateNetPorts(false);
}

void TDevSearch::WndProc(TMessage& AMessage)
{
    // WM_USER is 1024, so this is message 1025, the thread's wake-up.
    if (AMessage.Msg == WM_USER + 1)
        UMSearchNotify();
}

// Serves one wake-up. If a step throws, the exception is reported here and the later steps of the
// same pass are skipped.
void TDevSearch::UMSearchNotify()
{
    try {
        TDevSearchThread::TCvtSTNs nNotifs;
        {
            TCSLock oLock(m_oCS);
            if (!m_oTr)
                return;
            nNotifs = m_oTr->GetNotification();
        }
        if (nNotifs.IsEmpty())
            return;
        if (nNotifs.Contains(TSTN::cstnCmdDone))
            ProcessDoneCmds();
        if (nNotifs.Contains(TSTN::cstnCvtLMsg))
            ProcessListenerMsgs();
        if (nNotifs.Contains(TSTN::cstnScanPort) || nNotifs.Contains(TSTN::cstnIpInfo) ||
            nNotifs.Contains(TSTN::cstnUdpInfo) || nNotifs.Contains(TSTN::cstnClient)) {
            // One bracket on the settings spans all three steps. A UDP answer and a client
            // notification arriving together lead to a single UpdateNetPorts call.
            TUpdateGuard<TAppSettings> oUpd(Settings());
            if (nNotifs.Contains(TSTN::cstnScanPort))
                ProcessDonePorts();
            if (nNotifs.Contains(TSTN::cstnIpInfo))
                ApplyIpInfos();
            if (nNotifs.Contains(TSTN::cstnUdpInfo) || nNotifs.Contains(TSTN::cstnClient))
                UpdateNetPorts(false);
        }
        if (nNotifs.Contains(TSTN::cstnClientReconn))
            ProcessReconnectedClients();
    } catch (...) {
        ReportException("notification");
    }
}

void TDevSearch::ProcessListenerMsgs()
{
    std::vector<TCvtLMsg> aMsgs;
    {
        TCSLock oLock(m_oCS);
        // Swapping empties the queue in one go, so the thread can add more while the handlers run,
        // and none of them is called under this lock. The messages keep their order.
        aMsgs.swap(m_oCvtLMsgs);
    }
    for (const TCvtLMsg& r : aMsgs)
        if (r.m_fOpenMode)
            DoOpenListener(r.m_nTcpPort, r.m_nStatus, r.m_nTries);
        else
            DoCloseListener(r.m_nTcpPort);
}

// Call it only inside a catch block, since the text comes from the exception being handled. The
// debug log entry depends on the log level; the warning is written regardless.
void TDevSearch::ReportException(const char* AWhere)
{
    const QString sMsg =
        QStringLiteral("Device search (%1): %2").arg(QLatin1String(AWhere), ExceptionMessage(std::current_exception()));
    if (DebugLog().IsLoggable(TLogLevel::llError, TLogComponent::lcDevSearch))
        DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("CvtSearch"), sMsg);
    qWarning("%s", qPrintable(sMsg));
}

// AHandler picks one of the std::function members, so one template serves all five events; a
// listener that left it unset is skipped. The sender travels as a void pointer made from a
// TDevSearch pointer, so a handler must cast it back to exactly that type, not to a base class.
template <class THandler, class... TArgs>
void TDevSearch::FireEvent(THandler TDevSearchEvents::*AHandler, const TArgs&... AArgs)
{
    Dispatch<TDevSearchEvents>([&](TDevSearchEvents* AEv) {
        if (AEv->*AHandler)
            (AEv->*AHandler)(this, AArgs...);
    });
}

void TDevSearch::DoPortInsert(TPortType APortType, const QString& APortName, bool ADeskReader)
{
    FireEvent(&TDevSearchEvents::OnPortInsert, APortType, APortName, ADeskReader);
}

void TDevSearch::DoPortRemove(TPortType APortType, const QString& APortName, bool ADeskReader)
{
    FireEvent(&TDevSearchEvents::OnPortRemove, APortType, APortName, ADeskReader);
}

void TDevSearch::DoPortReady(TPortType APortType, const QString& APortName, bool ADeskReader)
{
    FireEvent(&TDevSearchEvents::OnPortReady, APortType, APortName, ADeskReader);
}

void TDevSearch::DoOpenListener(uint16_t ATcpPort, HRESULT AStatus, int32_t ATries)
{
    FireEvent(&TDevSearchEvents::OnOpenListener, ATcpPort, AStatus, ATries);
}

void TDevSearch::DoCloseListener(uint16_t ATcpPort)
{
    // A close reports fixed values, S_OK and 0 tries, whatever status the queued message holds.
    FireEvent(&TDevSearchEvents::OnCloseListener, ATcpPort, S_OK, int32_t(0));
}
