// The search thread's frame: its life, the main loop, messages from the owner, notifications to it,
// logging and the handling of exceptions. Probes and commands live in their own files.

#include "devices/uDevSearchThread.h"

#include "devices/uDevPort.h"
#include "devices/uDevSearch.h"
#include "devices/uDevSearchListener.h"
#include "devices/uDevSearchUdp.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uFormat.h"
#include "platform/uEvent.h"
#include "platform/uMessageWindow.h"
#include "platform/uTick.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <system_error>
#include <typeinfo>

namespace {

// How long a pass that an exception cut short waits before the next one, so that a failure that
// repeats on every pass does not keep the thread spinning.
constexpr uint32_t kRetryAfterErrorMs = 100;

// The message the owner's hidden window handles for raised notifications.
constexpr uint32_t UM_SEARCH_NOTIFY = WM_USER + 1;

} // namespace

TDevScanPort::TDevScanPort(TPortType APortType, const QString& APortName, bool ADeskReader, TRdModel AConnRdModel)
    : m_nPortType(APortType), m_sPortName(APortName), m_fDeskReader(ADeskReader), m_nConnRdModel(AConnRdModel)
{
}

TDevScanPort::~TDevScanPort() = default;

// Creates the fixed events and names them by position: 0 wakes the thread, 1 is for listeners, 2
// for TCP and 3 for UDP. RunPass relies on these numbers. The thread is started last because its
// first pass already uses the events; with ASuspend it waits for a call of Start.
TDevSearchThread::TDevSearchThread(TDevSearch* AOwner, bool ASuspend) : FOwner(AOwner)
{
    // Slot events are appended and removed while the thread runs; the fixed ones never move.
    m_oEvents.reserve(kFixedEvents + 3 * kMaxComSlots);
    for (int i = 0; i < kFixedEvents; ++i)
        m_oEvents.push_back(std::make_unique<TEvent>());
    m_hWake = m_oEvents[0].get();
    m_hListenEvent = m_oEvents[1].get();
    m_hTcpEvent = m_oEvents[2].get();
    m_hUdpEvent = m_oEvents[3].get();
    if (!ASuspend)
        Start();
}

TDevSearchThread::~TDevSearchThread()
{
    // Must come first: everything below takes apart what a running pass would still be using.
    StopThread();
    // Ports and sockets select on the thread's events, so they go first.
    CloseListeners();
    UdpFreePorts();
    // Collects the probes of all four lists under the lock, so that they can be destroyed outside
    // it.
    std::vector<std::unique_ptr<TDevScanPort>> aProbes;
    {
        TCSLock oLock(FOwner->m_oCS);
        for (auto* pList : {&m_oNewPorts, &m_oDonePorts})
            for (auto& o : *pList)
                aProbes.push_back(std::move(o));
        for (auto* pMap : {&m_oComPorts, &m_oTcpPorts})
            for (auto& [sName, o] : *pMap)
                aProbes.push_back(std::move(o));
        m_oNewPorts.clear();
        m_oDonePorts.clear();
        m_oComPorts.clear();
        m_oTcpPorts.clear();
    }
    // Frees the probes and their ports while the slot events they may refer to still exist.
    aProbes.clear();
    m_oComScans.clear();
    m_oEvents.clear();
}

void TDevSearchThread::Start()
{
    if (!m_oThread.joinable())
        m_oThread = std::thread([this] { Execute(); });
}

// Asks the thread to end and waits for it. The flag is set before the event, so the woken loop
// finds it.
void TDevSearchThread::StopThread()
{
    m_fTerminated = true;
    m_hWake->Set();
    // A thread cannot join itself; called from the search thread, this only leaves the request to
    // end.
    if (m_oThread.joinable() && m_oThread.get_id() != std::this_thread::get_id())
        m_oThread.join();
}

void TDevSearchThread::UpdateThread()
{
    m_hWake->Set();
}

// Enters the owner's critical section, the same one the thread takes for its lists, flags and
// messages. Each call needs a matching Unlock.
void TDevSearchThread::Lock()
{
    FOwner->m_oCS.Enter();
}

void TDevSearchThread::Unlock()
{
    FOwner->m_oCS.Leave();
}

// Adds messages for the next pass. They form a set, so one posted twice before the thread gets to
// it is handled once. The wake-up follows the change, so the woken pass is sure to see it.
void TDevSearchThread::PostMsgs(TCvtSTMsgs AMsgs)
{
    {
        TCSLock oLock(FOwner->m_oCS);
        m_nTMsgs += AMsgs;
    }
    m_hWake->Set();
}

// Reads and clears in one locked step, so a notification raised meanwhile is either returned now
// or kept for the next call.
TDevSearchThread::TCvtSTNs TDevSearchThread::GetNotification()
{
    TCSLock oLock(FOwner->m_oCS);
    const TCvtSTNs n = m_nNotifs;
    m_nNotifs.Clear();
    return n;
}

// Records the notification before posting the window message. Several messages may stand for one
// set: the first call of GetNotification takes everything, and a later one may find it empty.
void TDevSearchThread::SendNotifications(TCvtSTN AMsg)
{
    THWnd hWnd;
    {
        TCSLock oLock(FOwner->m_oCS);
        m_nNotifs.Include(AMsg);
        hWnd = FOwner->m_hWnd;
    }
    PostMessage(hWnd, UM_SEARCH_NOTIFY);
}

// The entry and its notification are added under one lock, so an owner that sees cstnCvtLMsg also
// finds the entry.
void TDevSearchThread::AddCvtLMsg(uint16_t ATcpPort, bool AOpenMode, HRESULT AStatus, int32_t ATries)
{
    THWnd hWnd;
    {
        TCSLock oLock(FOwner->m_oCS);
        FOwner->m_oCvtLMsgs.push_back(TCvtLMsg{ATcpPort, AOpenMode, AStatus, ATries});
        m_nNotifs.Include(TCvtSTN::cstnCvtLMsg);
        hWnd = FOwner->m_hWnd;
    }
    PostMessage(hWnd, UM_SEARCH_NOTIFY);
}

// Finds only probes under way; those still waiting in m_oNewPorts or already on the done list are
// not seen. The map keeps ownership of the result.
TDevScanPort* TDevSearchThread::FindComPort(const QString& APortName) const
{
    TCSLock oLock(FOwner->m_oCS);
    const auto it = m_oComPorts.find(APortName);
    return it != m_oComPorts.end() ? it->second.get() : nullptr;
}

TDevScanPort* TDevSearchThread::FindTcpPort(const QString& APortName) const
{
    TCSLock oLock(FOwner->m_oCS);
    const auto it = m_oTcpPorts.find(APortName);
    return it != m_oTcpPorts.end() ? it->second.get() : nullptr;
}

bool TDevSearchThread::IsLoggable(TLogLevel ALevel) const
{
    return DebugLog().IsLoggable(ALevel, TLogComponent::lcDevSearch);
}

void TDevSearchThread::AddLog(TLogMsgType AMsgType, const QString& ATags, const QString& AMsgText) const
{
    DebugLog().AddMsg(AMsgType, QStringLiteral("CvtSearch ") + ATags, AMsgText);
}

// Turns an exception into the status a probe or command ends with. Port errors carry their own
// status, system errors are converted from their error number, and anything else becomes E_FAIL.
HRESULT TDevSearchThread::ExceptionToStatus(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const EDevPortError& e) {
        return e.m_nError;
    } catch (const EOSError& e) {
        return HResultFromErrno(e.ErrorCode());
    } catch (const std::system_error& e) {
        return HResultFromErrno(e.code().value());
    } catch (...) {
        return E_FAIL;
    }
}

void TDevSearchThread::HandleException(const std::exception_ptr& AError)
{
    // Checked first to spare the work on the text when errors are not logged.
    if (!IsLoggable(TLogLevel::llError))
        return;
    QString sClass;
    try {
        std::rethrow_exception(AError);
    } catch (...) {
        sClass = CurrentExceptionClassName();
    }
    AddLog(TLogMsgType::lmError, QString(),
           Format(QStringLiteral("Thread %s Exception: "), {sClass}) + ExceptionMessage(AError));
}

// Tests a time-out and plans the wait for it in one go. True means time is left, and m_nWait is
// lowered to the rest; false means the period is over. With a tick of 1000 and a period of 500, a
// call at 1200 returns true and limits the wait to 300, and a call at 1500 returns false.
bool TDevSearchThread::WaitUntil(uint32_t ATick, uint32_t APeriod)
{
    const uint32_t nPassed = TickDiff(ATick, GetTickCount());
    if (nPassed >= APeriod)
        return false;
    m_nWait = std::min(m_nWait, APeriod - nPassed);
    return true;
}

void TDevSearchThread::LowerWait(uint32_t AMs)
{
    m_nWait = std::min(m_nWait, AMs);
}

bool TDevSearchThread::HasFlag(TCvtSTFlag AFlag) const
{
    TCSLock oLock(FOwner->m_oCS);
    return m_nFlags.Contains(AFlag);
}

void TDevSearchThread::SetFlag(TCvtSTFlag AFlag, bool AOn)
{
    TCSLock oLock(FOwner->m_oCS);
    if (AOn)
        m_nFlags.Include(AFlag);
    else
        m_nFlags.Exclude(AFlag);
}

// The thread's body: passes until the end is requested, with an exception cutting short only the
// pass it came from. Ports, listeners and sockets are released here, on the thread that used them.
void TDevSearchThread::Execute()
{
    while (!m_fTerminated.load()) {
        try {
            RunPass();
        } catch (...) {
            try {
                HandleException(std::current_exception());
            } catch (...) {
                // The log itself failed; the loop goes on.
            }
            if (!m_fTerminated.load())
                WaitForEvents({m_hWake}, kRetryAfterErrorMs);
        }
    }
    DetachCmdPorts();
    CloseListeners();
    UdpFreePorts();
}

// One pass: takes over settings and messages, moves each kind of work a step on, then sleeps until
// an event or the nearest time-out. The steps never sleep themselves; they lower m_nWait, which
// starts at INFINITE, so a step that forgets to do so is woken only by an event.
void TDevSearchThread::RunPass()
{
    m_nWait = INFINITE;
    bool fMsgs;
    {
        TCSLock oLock(FOwner->m_oCS);
        // Copied once per pass, so the steps read the settings without the lock and see the same
        // values throughout.
        m_rSettings = FOwner->m_rSettings;
        m_rSettings.m_fCvtIP = FOwner->m_nCvtTypes.Contains(TCvtType::cvtIP);
        fMsgs = !m_nTMsgs.IsEmpty();
    }
    if (fMsgs)
        ProcessTMsgs();
    if (HasFlag(TCvtSTFlag::cstfPendingCmds))
        ProcessCmds();
    if (!m_oListeners.empty())
        ProcessClients();
    if (!m_oComPorts.empty())
        ProcessComPorts();
    if (!m_oTcpPorts.empty())
        ProcessTcpPorts();
    // A new UDP scan falls due only while none is running, with network converters wanted and a
    // period other than -1. WaitUntil comes last so that it shortens the wait only when the other
    // conditions hold.
    if (!HasFlag(TCvtSTFlag::cstfUdpScan) && m_rSettings.m_fCvtIP && m_rSettings.m_nUdpScanPeriod != -1 &&
        !WaitUntil(m_nUdpTick, static_cast<uint32_t>(m_rSettings.m_nUdpScanPeriod)))
        SetFlag(TCvtSTFlag::cstfNeedUdpScan, true);
    if (HasFlag(TCvtSTFlag::cstfNeedUdpScan))
        UdpStartScan();
    else if (HasFlag(TCvtSTFlag::cstfUdpScan))
        UdpScan();
    if (m_fTerminated.load())
        return;
    // Built anew for each wait, because serial slots come and go during a pass.
    std::vector<TEvent*> aEvents;
    aEvents.reserve(m_oEvents.size());
    for (auto& o : m_oEvents)
        aEvents.push_back(o.get());
    const int nIdx = WaitForEvents(std::span<TEvent* const>(aEvents), m_nWait);
    if (nIdx == 1) {
        ProcessClientEvent();
    } else if (nIdx == 2) {
        ProcessTcpPortEvent();
    } else if (nIdx == 3) {
        ProcessUdpPortEvent();
    } else if (nIdx >= kFixedEvents && nIdx < static_cast<int>(aEvents.size())) {
        // Three events per slot, in the order PrepareScanPort hands them out. For example k = 7 is
        // slot 2, and 7 % 3 = 1 makes it the receive event.
        const int k = nIdx - kFixedEvents;
        switch (k % 3) {
        case 0:
            ProcessComPortSendEvent(k / 3);
            break;
        case 1:
            ProcessComPortReceiveEvent(k / 3);
            break;
        default:
            ProcessComPortRxEvent(k / 3);
            break;
        }
    }
    // Event 0 and the time-out only start the next pass.
}

// Takes all posted messages at once and handles them in a fixed order, whatever order they were
// posted in. One posted meanwhile stays in m_nTMsgs for the next pass.
void TDevSearchThread::ProcessTMsgs()
{
    TCvtSTMsgs nMsgs;
    {
        TCSLock oLock(FOwner->m_oCS);
        nMsgs = m_nTMsgs;
        m_nTMsgs.Clear();
    }
    if (nMsgs.Contains(TCvtSTMsg::cstmCheckCmds))
        CheckCmds();
    if (nMsgs.Contains(TCvtSTMsg::cstmListenPorts))
        UpdateListenPorts();
    if (nMsgs.Contains(TCvtSTMsg::cstmOpenListeners) && !m_oListeners.empty())
        SetFlag(TCvtSTFlag::cstfNeedOpenListeners, true);
    const bool fCheckCom = nMsgs.Contains(TCvtSTMsg::cstmCheckComPorts);
    const bool fCheckTcp = nMsgs.Contains(TCvtSTMsg::cstmCheckTcpPorts);
    if (fCheckCom || fCheckTcp || nMsgs.Contains(TCvtSTMsg::cstmCheckScanPorts)) {
        if (fCheckCom)
            CheckComPorts();
        if (fCheckTcp)
            CheckTcpPorts();
        // Done for a message about either kind of port too, as a probe marked as deleted may have
        // finished in the meantime.
        CheckDonePorts();
    }
    // Comes after the removal of deleted probes: otherwise a new probe for the same port would
    // meet the old one in the map and be dropped as a duplicate.
    if (nMsgs.Contains(TCvtSTMsg::cstmNewScanPort))
        ProcessNewScanPort();
    if (nMsgs.Contains(TCvtSTMsg::cstmScanUdp) && m_rSettings.m_fCvtIP)
        SetFlag(TCvtSTFlag::cstfNeedUdpScan, true);
    if (nMsgs.Contains(TCvtSTMsg::cstmIpInfo))
        UpdateIpInfos();
}
