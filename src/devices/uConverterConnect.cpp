// How a converter thread gets and keeps its connection: opening and closing its port, choosing the
// protocol object, asking the converter who it is, and the two port wrappers every request uses.
// Everything here runs on the converter thread.

#include "devices/uAdvancedProto.h"
#include "devices/uConverter.h"
#include "devices/uConverterPortOpener.h"
#include "devices/uCvtTexts.h"
#include "devices/uDevPortTcp.h"
#include "devices/uPortanProto.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "platform/uTick.h"

#include <chrono>
#include <thread>

namespace {

constexpr uint8_t kLeaveAdvancedRequest[] = {0x72, 0x0D};
constexpr uint8_t kPortanFrameEnd = 0xF5;
constexpr uint8_t kKorvoFrameEnd = 0xC0;

// The information of a converter that is not asked: frame protocol only.
TCvtThread::TCvtInfoRec FrameOnlyInfo(TCvtModel AModel)
{
    TCvtThread::TCvtInfoRec r;
    r.nModel = AModel;
    r.nSn = -1;
    r.nMode = TCvtMode::CvtModeNormal;
    r.nAuthKey = -1;
    return r;
}

} // namespace

// Makes one connection attempt. Failure leaves by exception with the port closed and the status
// csDisconnected; the boolean is read back from the status at the end, because SetConnectStatus
// runs callbacks before it returns. An open port is reused as it stands, while the protocol object
// is rebuilt on each call.
bool TCvtThread::Connect(bool AForceFrameProto)
{
    m_nLastError = S_OK;
    m_nConnectTick = GetTickCount();
    SetConnectStatus(TConnectionStatus::csConnecting);
    SetFlag(TThreadFlag::tfNeedReconnect, false);
    try {
        TCvtModel nForceModel;
        uint32_t nSpeed, nProxyKey;
        uint8_t nStopBits;
        bool fUseNormalMode;
        {
            // The settings are copied in the same locked block that drops a pending tmReconnect. A
            // reconnect posted before this point is answered with the values read here, and one
            // posted later stays queued.
            TCSLock oLock(m_oCS);
            m_nTMsgs.Exclude(TThreadMsg::tmReconnect);
            nForceModel = m_nForceModel;
            nSpeed = m_nSpeed;
            nStopBits = m_nStopBits;
            nProxyKey = m_nProxyAuthKey;
            fUseNormalMode = m_fUseNormalMode;
        }
        if (!m_oPort)
            OpenPort(nSpeed, nStopBits, nForceModel, nProxyKey);
        // From here until a protocol is chosen m_oProt is empty. If SendGetInfo throws, it stays
        // empty, so code using the protocol object needs a finished connect first.
        m_oProt.reset();
        if (nForceModel == TCvtModel::CvtModelKorvo || nForceModel == TCvtModel::CvtModelKorvo115) {
            auto oKorvo = std::make_unique<TKorvoProto>();
            oKorvo->SetSpeed(nSpeed);
            m_oProt = std::move(oKorvo);
            SetCvtInfo(FrameOnlyInfo(nForceModel));
            m_oPort->FLogHex = true;
        } else if (AForceFrameProto || nForceModel == TCvtModel::CvtModelQ814) {
            // Nothing is asked on this path: the attempt succeeds once the port is open, and the
            // model on record is just the forced one.
            m_oProt = std::make_unique<TPortanProto>();
            SetCvtInfo(FrameOnlyInfo(nForceModel));
        } else {
            m_oPort->FLogHex = false;
            TCvtInfoRec rInfo;
            SendGetInfo(rInfo);
            m_oPort->FLogHex = true;
            // A converter behind a ptServer or ptClient port that reports the Advanced mode is
            // switched out of it when normal mode is wanted. The information is not asked again;
            // the mode is corrected by hand below, so the record and the protocol choice both
            // follow the switched mode.
            if (fUseNormalMode && (m_nPortType == TPortType::ptServer || m_nPortType == TPortType::ptClient) &&
                rInfo.nMode == TCvtMode::CvtModeAdvanced) {
                _Delay(333);
                SendPort(kLeaveAdvancedRequest, sizeof(kLeaveAdvancedRequest), RequestTO(), false);
                rInfo.nMode = TCvtMode::CvtModeNormal;
            }
            SetCvtInfo(rInfo);
            if (rInfo.nMode == TCvtMode::CvtModeAdvanced) {
                // The scan needs the Advanced protocol object, so that is created first. The
                // status is still csConnecting here: an exception from the scan fails the whole
                // attempt and closes the port.
                m_oProt = std::make_unique<TAdvancedProto>();
                _AdvScanCtrs();
            } else {
                // OpenPort set 230400 and kLineEnd for the text exchange of SendGetInfo. Frames
                // need the configured speed and their own end byte, so the port is switched after
                // the last text answer and before the first frame. In Advanced mode the opening
                // settings stay.
                m_oPort->SetConfig(nSpeed, nStopBits, kPortanFrameEnd);
                m_oProt = std::make_unique<TPortanProto>();
            }
        }
        // Before the status: whoever sees the converter connected finds its connect done.
        SetFlag(TThreadFlag::tfConnectInit, true);
        SetConnectStatus(TConnectionStatus::csConnected);
        m_nWait = 0;
    } catch (...) {
        // Set on failure too: the flag tells that a connect attempt has ended, not that it
        // succeeded.
        SetFlag(TThreadFlag::tfConnectInit, true);
        // If the status has already moved on from csConnecting, for example when a callback of the
        // csConnected change throws, the port and the status are left as they are.
        if (GetConnectionStatus() == TConnectionStatus::csConnecting) {
            try {
                _ClosePort();
            } catch (...) {
                // The attempt's own failure is the one reported.
            }
            SetConnectStatus(TConnectionStatus::csDisconnected);
        }
        throw;
    }
    return GetConnectionStatus() == TConnectionStatus::csConnected;
}

// Called by commands before they talk to a device. It lets the port report what happened since the
// last use, drops a connection found down or failing, and connects again within the same call, so
// a command can survive a line lost while idle. A failed new attempt throws out of Connect.
bool TCvtThread::CheckConnect()
{
    if (m_oPort) {
        try {
            m_oPort->ProcessEvents();
            if (m_oPort->IsDown())
                DoDisconnect(false);
        } catch (const EAbort&) {
            // An abort says nothing about the line, so it passes through and the port stays open.
            throw;
        } catch (...) {
            DoDisconnect(true);
        }
    }
    if (!Connected())
        return Connect(false);
    m_nLastError = S_OK;
    return true;
}

void TCvtThread::Reconnect()
{
    SetFlag(TThreadFlag::tfNeedReconnect, false);
    if (Enabled()) {
        // Closes the port without going through DoDisconnect: a connected converter then goes
        // straight from csConnected to csConnecting and observers see no csDisconnected in
        // between.
        if (m_oPort)
            _ClosePort();
        Connect(false);
    } else {
        SetFlag(TThreadFlag::tfAfterConnectError, false);
        DoDisconnect(false);
    }
}

// The status becomes csDisconnected even when closing throws; the exception is passed on
// afterwards. tfAfterConnectError is set before the status, so whoever is notified of the
// disconnect already finds the flag.
void TCvtThread::DoDisconnect(bool AAfterError)
{
    try {
        _ClosePort();
    } catch (...) {
        if (AAfterError)
            SetFlag(TThreadFlag::tfAfterConnectError, true);
        SetConnectStatus(TConnectionStatus::csDisconnected);
        throw;
    }
    if (AAfterError)
        SetFlag(TThreadFlag::tfAfterConnectError, true);
    SetConnectStatus(TConnectionStatus::csDisconnected);
}

// Setting the present status again does nothing, so callbacks run on real changes alone. The
// information is copied under the same lock as the status change, and the log line describes the
// converter as it was at that moment.
void TCvtThread::SetConnectStatus(TConnectionStatus AStatus)
{
    TCvtInfoRec rInfo;
    {
        TCSLock oLock(m_oCS);
        if (m_nConnectStatus == AStatus)
            return;
        m_nConnectStatus = AStatus;
        rInfo = m_rCvtInfo;
    }
    if (IsLoggable(TLogLevel::llDebug)) {
        QString s;
        switch (AStatus) {
        case TConnectionStatus::csDisconnected:
            s = QStringLiteral("The converter is disconnected");
            break;
        case TConnectionStatus::csConnected:
            s = Format(
                QStringLiteral("The converter is connected: %s, S/n %d, FW %s, Mode %s"),
                {CvtModelToStr(rInfo.nModel), rInfo.nSn, VersionToStr(rInfo.nFwVersion), CvtModeToStr(rInfo.nMode)});
            break;
        case TConnectionStatus::csConnecting:
            s = QStringLiteral("Connecting to the converter...");
            break;
        default:
            break;
        }
        if (!s.isEmpty())
            AddLog(TLogMsgType::lmInfo, s);
    }
    // The lock is released by now, so handlers may take it themselves. Attached controllers are
    // told before the converter's own notification goes out.
    ForEachAttachedCtr([](TBController* ACtr) { ACtr->DoConnect(); });
    Notify(TCvtNotification::cvtnConnectChanged);
}

void TCvtThread::SetCvtInfo(const TCvtInfoRec& AInfo)
{
    {
        TCSLock oLock(m_oCS);
        if (m_rCvtInfo == AInfo)
            return;
        m_rCvtInfo = AInfo;
    }
    Notify(TCvtNotification::cvtnCvtInfoChanged);
}

// The port is opened by the opener object while this thread waits on event 0 and goes on serving
// its messages. Ends with m_oPort set and configured, or throws: EAbort when the thread is ending
// or the current command was broken, ECvtError when opening failed.
void TCvtThread::OpenPort(uint32_t ASpeed, uint8_t AStopBits, TCvtModel AForceModel, uint32_t AProxyAuthKey)
{
    if (m_oPort)
        _ClosePort();
    IDevPortOpener& oOpener = *m_pPortOpener;
    TPortOpenCmd* pCmd = oOpener.OpenPortAsync(m_nPortType, m_sPortName, AProxyAuthKey, &m_aEvents[0]);
    HRESULT nStatus;
    try {
        while (pCmd->Pending() && !m_fTerminated.load()) {
            bool fMsgs;
            {
                TCSLock oLock(m_oCS);
                fMsgs = !m_nTMsgs.IsEmpty();
            }
            if (fMsgs)
                ProcessThreadMsgs();
            // A current command that is no longer pending has been broken; waiting for its port
            // would serve nobody.
            if (m_pCurrCmd != nullptr && !m_pCurrCmd->Pending()) {
                m_nLastError = E_ABORT;
                throw EAbort();
            }
            // The wait has no time limit, so whatever must end it has to signal event 0: the
            // finished opening, a new message, a broken command or the ending thread.
            if (pCmd->Pending())
                m_aEvents[0].Wait(INFINITE);
        }
        if (pCmd->Pending())
            throw EAbort();
        // Status and port are taken out before RemoveAsyncCmd; pCmd is not used after that call.
        nStatus = pCmd->m_nStatus.load();
        if (Succeeded(nStatus))
            m_oPort = std::move(pCmd->m_oPort);
    } catch (...) {
        oOpener.RemoveAsyncCmd(pCmd);
        throw;
    }
    oOpener.RemoveAsyncCmd(pCmd);
    // The done event was signalled for this wait; messages that came meanwhile are looked at again.
    m_aEvents[0].Set();
    // An opening that reports success but brings no port object counts as ZR_E_PORTOPEN, so the
    // code below can rely on m_oPort.
    if (Failed(nStatus) || !m_oPort) {
        if (Succeeded(nStatus))
            nStatus = ZR_E_PORTOPEN;
        m_nLastError = nStatus;
        if (IsLoggable(TLogLevel::llError))
            AddLog(TLogMsgType::lmError, Format(QStringLiteral("Failed to open port (code: 0x%.8X): %s"),
                                                {nStatus, ReturnCodeToText(nStatus)}));
        throw ECvtError(nStatus);
    }
    m_oPort->FLogHex = true;
    m_oPort->FLogComponent = TLogComponent::lcCvt;
    auto* pTcp = dynamic_cast<TDevTcpPort*>(m_oPort.get());
    if (pTcp != nullptr)
        m_oPort->SetEvents(&m_aEvents[3], &m_aEvents[3], &m_aEvents[3]);
    else
        m_oPort->SetEvents(&m_aEvents[3], &m_aEvents[1], &m_aEvents[2]);
    m_oPort->ProcessEvents();
    // The Korvo models run at fixed speeds, 256000 and 115200, whatever ASpeed says. The default
    // case ignores ASpeed too: 230400 serves the information request, and Connect applies the
    // configured speed later if frames are to be used.
    switch (AForceModel) {
    case TCvtModel::CvtModelQ814:
        m_oPort->SetConfig(ASpeed, AStopBits, kPortanFrameEnd);
        break;
    case TCvtModel::CvtModelKorvo:
        m_oPort->SetConfig(256000, AStopBits, kKorvoFrameEnd);
        break;
    case TCvtModel::CvtModelKorvo115:
        m_oPort->SetConfig(115200, AStopBits, kKorvoFrameEnd);
        break;
    default:
        m_oPort->SetConfig(230400, AStopBits, kLineEnd);
        break;
    }
    if (pTcp != nullptr && pTcp->m_nBaud == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(75));
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Port \"%s\" is open"), {m_sPortName}));
}

// Hands the port to the opener object and waits for the close. m_oPort is empty before the wait
// begins, so messages processed meanwhile see no port and a nested call returns at once. Unlike in
// OpenPort, a broken command does not cut the wait short.
void TCvtThread::_ClosePort()
{
    if (!m_oPort)
        return;
    IDevPortOpener& oOpener = *m_pPortOpener;
    TPortOpenCmd* pCmd = oOpener.ClosePortAsync(m_nPortType, m_sPortName, std::move(m_oPort), &m_aEvents[0]);
    m_oPort.reset();
    try {
        while (pCmd->Pending() && !m_fTerminated.load()) {
            bool fMsgs;
            {
                TCSLock oLock(m_oCS);
                fMsgs = !m_nTMsgs.IsEmpty();
            }
            if (fMsgs)
                ProcessThreadMsgs();
            if (pCmd->Pending())
                m_aEvents[0].Wait(INFINITE);
        }
    } catch (...) {
        oOpener.RemoveAsyncCmd(pCmd);
        throw;
    }
    oOpener.RemoveAsyncCmd(pCmd);
    m_aEvents[0].Set();
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Port \"%s\" is closed"), {m_sPortName}));
}

// Waits for one event, at most for what is left of the request's time: with a limit of 400 ms and
// a request sent 150 ms ago, up to 250 ms. A wait that runs out still returns true, so the caller
// looks at the port once more; the next call then returns false.
bool TCvtThread::WaitEventsUntil(uint32_t ARequestTO)
{
    const uint32_t nPassed = TickDiff(m_nRequestTick, GetTickCount());
    if (nPassed >= ARequestTO)
        return false;
    TEvent* aEvents[4] = {&m_aEvents[0], &m_aEvents[1], &m_aEvents[2], &m_aEvents[3]};
    const int nIdx = WaitForEvents(std::span<TEvent* const>(aEvents), ARequestTO - nPassed);
    // Handling an event may close the port, which is why the loops calling this test m_oPort
    // again.
    if (nIdx >= 0 && nIdx < 4)
        ProcessEvent(nIdx);
    return true;
}

void TCvtThread::SendPort(const void* AData, int32_t ACount, uint32_t ARequestTO, bool ALogHex)
{
    if (!m_oPort)
        throw ECvtError(ZR_E_CVTNOTCONNECTED);
    m_oPort->FLogHex = ALogHex;
    m_oPort->Send(AData, ACount);
    // The clock starts here and ReceivePort does not restart it, so sending and answering share
    // one limit: of 300 ms, 40 ms spent sending leave 260 ms for the answer.
    m_nRequestTick = GetTickCount();
    while (m_oPort && m_oPort->IsSending()) {
        if (!WaitEventsUntil(ARequestTO))
            throw ECvtError(ZR_E_SENDTIMEOUT);
    }
}

// Offers the input buffer to ACb after each read until it accepts; false means the time ran out.
// ACb sees partial data and must leave it in place until it is complete. Reading comes before the
// time check, so an answer already received is accepted even after the limit.
bool TCvtThread::ReceivePort(const TReceivePortCallback& ACb, uint32_t ARequestTO, bool ALogHex)
{
    if (!m_oPort)
        throw ECvtError(ZR_E_CVTNOTCONNECTED);
    m_oPort->FLogHex = ALogHex;
    for (;;) {
        m_oPort->Receive();
        if (!m_oPort->m_rIn.IsEmpty() && ACb())
            return true;
        if (!WaitEventsUntil(ARequestTO))
            return false;
        if (!m_oPort)
            throw ECvtError(ZR_E_CVTNOTCONNECTED);
    }
}

// Asks until an answer can be parsed, at least once even if the configured number of tries is
// zero. VInfo is written on success alone. A send timeout is not retried, since SendPort throws;
// otherwise the error of the last try is thrown.
void TCvtThread::SendGetInfo(TCvtInfoRec& VInfo)
{
    const int32_t nTries = std::max<int32_t>(1, RequestTries());
    const uint32_t nTimeOut = RequestTO();
    for (int32_t nTry = 0; nTry < nTries; ++nTry) {
        SendPort(kCvtInfoRequest, sizeof(kCvtInfoRequest), nTimeOut, false);
        const bool fAccepted = ReceivePort([this] { return CvtInfoTextComplete(m_oPort->m_rIn); }, nTimeOut, false);
        if (fAccepted) {
            const TByteBuffer& rIn = m_oPort->m_rIn;
            // One character per byte.
            const QString sText = QString::fromLatin1(reinterpret_cast<const char*>(rIn.Data()), rIn.Size());
            int32_t nInfoPos = -1;
            TCvtInfoRec r;
            if (ParseCvtInfoText(sText, r.nModel, r.nSn, r.nFwVersion, r.dtFwBuild, r.nMode, &nInfoPos, &r.nAuthKey)) {
                if (nInfoPos >= 0)
                    r.sLines = sText.mid(nInfoPos);
                m_nLastError = S_OK;
                m_oPort->m_rIn.Clear();
                VInfo = r;
                return;
            }
            m_nLastError = ZR_E_BADANSWER;
            m_oPort->m_rIn.Clear();
        } else {
            m_nLastError = ZR_E_NOANSWER;
        }
        // Drops leftovers of the failed try, so that they are not taken for the beginning of the
        // next answer.
        m_oPort->Clear(true, true);
    }
    throw ECvtError(m_nLastError);
}
