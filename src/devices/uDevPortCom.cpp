/*
 * Drives a serial device without blocking, using one readiness selection for arriving bytes and
 * one for output that did not fit. Arriving bytes pass through ReadDevice into m_rRxQueue and from
 * there, on Receive, into m_rIn; outgoing bytes collect in m_rOut, which _DoSend empties as far as
 * the device accepts. An error met in the receive callback is kept in m_nRxError and raised on the
 * owner's next ProcessEvents or Receive. Both waits must be stopped before the descriptor is
 * closed or handed back.
 */
#include "devices/uDevPortCom.h"

#include "foundation/uFormat.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

// Guards g_fnNameMap, which is shared by all ports of the process.
std::mutex g_oNameMapLock;
TDevComPort::TDeviceNameMap g_fnNameMap;

// Decides whether ProcessError marks the port psDown. OnRxReady relies on EIO being in this set
// when it turns a hang-up into an error.
bool IsDeviceGone(int nErr)
{
    return nErr == EIO || nErr == ENXIO || nErr == ENODEV;
}

// Lower bound for one read, so that ReadDevice still tries to read when InQueue reports 0 waiting
// bytes.
constexpr int32_t kMinReadSize = 256;

} // namespace

// Both selections call back through the captured this, so the port must stay at its address for as
// long as they exist.
TDevComPort::TDevComPort()
    : m_oRxSel([this](short nRevents) { return OnRxReady(nRevents); }),
      m_oTxSel([this](short nRevents) { return OnTxReady(nRevents); })
{
}

TDevComPort::~TDevComPort()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the descriptor is released regardless.
    }
}

QString TDevComPort::DevicePath(const QString& sPortName)
{
    {
        std::lock_guard guard(g_oNameMapLock);
        // The map is asked first for every name, not just for COMn; an empty answer falls through
        // to the default rule. It runs under the lock, so it must not call DevicePath or
        // SetDeviceNameMap itself: the mutex is not recursive.
        if (g_fnNameMap) {
            const QString sPath = g_fnNameMap(sPortName);
            if (!sPath.isEmpty())
                return sPath;
        }
    }
    static const QRegularExpression reCom(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = reCom.match(sPortName);
    if (m.hasMatch()) {
        bool fOk = false;
        const uint nNum = m.captured(1).toUInt(&fOk);
        // "COM3" gives "/dev/ttyS2". "COM0", or a number too large for uint, fails this test and
        // is returned unchanged like a device path.
        if (fOk && nNum >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(nNum - 1);
    }
    return sPortName;
}

void TDevComPort::SetDeviceNameMap(TDeviceNameMap fnMap)
{
    std::lock_guard guard(g_oNameMapLock);
    g_fnNameMap = std::move(fnMap);
}

void TDevComPort::StopWaits()
{
    m_oRxSel.Select(nullptr, -1, 0);
    m_oTxSel.Select(nullptr, -1, 0);
}

void TDevComPort::SetEvents(TEvent* AEvent, TEvent* ASendEvent, TEvent* AReceiveEvent)
{
    if (IsOpened()) {
        StopWaits();
        // This also drops psSending. If it stayed set, the _DoSend below would write nothing,
        // although the wait that would have resumed the output has just been stopped.
        m_nState.Clear();
    }
    FEvent = AEvent;
    m_hSendEvent = ASendEvent;
    m_hReceiveEvent = AReceiveEvent;
    // ProcessEvents starts the receive wait on the new event, but first raises an error the old
    // wait may have stored; the rest of the output is then not sent here.
    if (IsOpened() && FEvent != nullptr)
        ProcessEvents();
    // Output cut short by the hand-over goes on under the new owner's events.
    if (IsOpened() && !m_rOut.IsEmpty())
        _DoSend();
}

bool TDevComPort::TryOpen()
{
    if (IsOpened())
        Close();
    const QString sPath = DevicePath(FPortName);
    const int nErr = m_oDev.Open(QFile::encodeName(sPath).constData());
    if (nErr == ENOENT || nErr == ENODEV || nErr == ENXIO)
        throw EDevPortError(ZR_E_PORTNOTFOUND, nErr);
    // A busy port is the one failure returned as false; the others are raised.
    if (nErr == EBUSY) {
        if (IsLoggable(TLogLevel::llError))
            AddLog(TLogMsgType::lmError, QStringLiteral("Port is busy"));
        return false;
    }
    if (nErr != 0) {
        if (IsLoggable(TLogLevel::llError))
            AddLog(TLogMsgType::lmError, Format("Error opening port (#%d): %s", {nErr, SysErrorText(nErr)}));
        throw EDevPortError(ZR_E_PORTOPEN, nErr);
    }
    m_nState.Clear();
    m_rRxQueue.Clear();
    m_nRxError = 0;
    if (const int nSetErr = m_oDev.Configure(m_nBaud, FStopBits); nSetErr != 0) {
        if (IsLoggable(TLogLevel::llError))
            AddLog(TLogMsgType::lmError, Format("SetCommState error #%d: %s", {nSetErr, SysErrorText(nSetErr)}));
        // Closed before raising, so that IsOpened is false after a failed opening.
        m_oDev.Close();
        throw EDevPortError(ZR_E_PORTSETUP, nSetErr);
    }
    AddLog_SetConfig();
    // Purged before the wait starts, so that bytes from before this opening do not get into
    // m_rRxQueue.
    m_oDev.Purge(true, true);
    if (FEvent != nullptr)
        _StartWaitEvents();
    AddLog_Open();
    return true;
}

void TDevComPort::Close()
{
    if (!IsOpened())
        return;
    // The selections hold the descriptor's number, so they are ended before it is closed.
    StopWaits();
    m_nState.Clear();
    m_oDev.Purge(true, true);
    m_oDev.Close();
    // Bytes of this session must not reach the device after the next opening.
    m_rOut.Clear();
    m_rRxQueue.Clear();
    m_nRxError = 0;
    AddLog_Close();
}

void TDevComPort::Attach(int h)
{
    if (IsOpened())
        Close();
    m_oDev.Attach(h);
    m_nState.Clear();
    m_rRxQueue.Clear();
    m_nRxError = 0;
    try {
        _SetConfig(m_nBaud, FStopBits, FEventChar);
    } catch (...) {
        // Detach rather than Close: after a failure the descriptor belongs to the caller again and
        // must still be open.
        Detach();
        throw;
    }
    if (FEvent != nullptr)
        _StartWaitEvents();
}

int TDevComPort::Detach()
{
    StopWaits();
    m_nState.Clear();
    return m_oDev.Detach();
}

bool TDevComPort::CanSetBaud(uint32_t ABaud)
{
    return IsOpened() && m_oDev.CanSetBaud(ABaud);
}

void TDevComPort::SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar)
{
    // If the device refuses the settings this raises, and the stored ones below stay as they were.
    if (IsOpened())
        _SetConfig(ABaud, AStopBits, AEventChar);
    m_nBaud = ABaud;
    FStopBits = AStopBits;
    FEventChar = AEventChar;
}

void TDevComPort::_SetConfig(uint32_t ABaud, uint8_t AStopBits, uint8_t AEventChar)
{
    CheckStatus(m_oDev.Configure(ABaud, AStopBits));
    // With rate 0 the last stored rate is kept here.
    if (ABaud != 0)
        m_nBaud = ABaud;
    FStopBits = AStopBits;
    if (AEventChar != FEventChar) {
        FEventChar = AEventChar;
        // The new frame end applies to bytes from now on, as a restarted wait would.
        if (FEvent != nullptr)
            _StartWaitEvents();
    }
    AddLog_SetConfig();
}

void TDevComPort::AddLog_SetConfig()
{
    if (!IsLoggable(TLogLevel::llDebug))
        return;
    uint32_t nBaud = 0;
    // The rate is read back from the device, so the log shows what is in force rather than what
    // was asked for.
    m_oDev.GetBaud(nBaud);
    static const char* const aStopBits[] = {"1", "1.5", "2"};
    AddLog(TLogMsgType::lmInfo, Format("Port configuration set: %d,N8%s,none, EvtChar: 0x%.2x",
                                       {nBaud, aStopBits[FStopBits <= 2 ? FStopBits : 2], FEventChar}));
}

void TDevComPort::_StartWaitEvents()
{
    m_oRxSel.Select(FEvent, m_oDev.Fd(), POLLIN);
}

// Reads until the device has nothing left. With 600 bytes waiting the buffer grows to 600 and is
// filled; the next round finds 0 waiting, tries 256, gets 0 and ends. An error is stored instead
// of raised because this also runs inside the event wait, and the result still tells whether bytes
// came before it.
bool TDevComPort::ReadDevice(TByteBuffer& rTo)
{
    bool fAny = false;
    for (;;) {
        int nWaiting = 0;
        if (const int nErr = m_oDev.InQueue(nWaiting); nErr != 0) {
            m_nRxError = nErr;
            return fAny;
        }
        const int32_t nSize = std::max<int32_t>(nWaiting, kMinReadSize);
        if (static_cast<int32_t>(m_aRBuf.size()) < nSize)
            m_aRBuf.resize(nSize);
        const ssize_t n = m_oDev.Read(m_aRBuf.data(), nSize);
        if (n < 0) {
            m_nRxError = static_cast<int>(-n);
            return fAny;
        }
        if (n == 0)
            return fAny;
        rTo.Append(m_aRBuf.data(), static_cast<int32_t>(n));
        fAny = true;
    }
}

bool TDevComPort::OnRxReady(short nRevents)
{
    const int32_t nFrom = m_rRxQueue.Size();
    if (nRevents & POLLIN)
        ReadDevice(m_rRxQueue);
    // A hang-up that brought neither bytes nor a read error would otherwise go unnoticed, so it is
    // recorded as EIO. If bytes did come, they are delivered first.
    if ((nRevents & (POLLERR | POLLHUP | POLLNVAL)) && m_nRxError == 0 && m_rRxQueue.Size() == nFrom)
        m_nRxError = EIO;
    if (m_nRxError != 0) {
        // Reported once; the owner learns it from ProcessEvents and closes the port.
        m_oRxSel.SetMask(0);
        return true;
    }
    if (m_rRxQueue.Size() == nFrom)
        return false;
    // Only the new bytes are searched, since a frame end further left was signalled when it
    // arrived.
    return FEventChar == 0 || m_rRxQueue.Pos(FEventChar, nFrom) >= 0;
}

// A device with room stays writable, so the selection is masked after one signal; _DoSend selects
// again if output remains.
bool TDevComPort::OnTxReady(short)
{
    m_oTxSel.SetMask(0);
    return true;
}

void TDevComPort::ProcessEvents()
{
    if (!IsOpened())
        return;
    if (m_nRxError != 0) {
        const int nErr = m_nRxError;
        // Cleared first because ProcessError does not return; otherwise the same error would be
        // raised on each later call.
        m_nRxError = 0;
        ProcessError(nErr);
    }
    // Starts the wait again if it was masked after an error or belongs to another event.
    if (FEvent != nullptr && (m_oRxSel.Event() != FEvent || m_oRxSel.Mask() == 0))
        _StartWaitEvents();
}

bool TDevComPort::TakeRxQueue()
{
    if (m_rRxQueue.IsEmpty())
        return false;
    const TByteBuffer rData = m_rRxQueue;
    m_rRxQueue.Clear();
    AddToIn(rData.Data(), rData.Size());
    return true;
}

bool TDevComPort::Receive()
{
    if (!IsOpened())
        return false;
    // The queued bytes are older than those still in the device, so they go into m_rIn first.
    bool fResult = TakeRxQueue();
    if (m_nRxError == 0) {
        TByteBuffer rNew;
        ReadDevice(rNew);
        if (!rNew.IsEmpty()) {
            AddToIn(rNew.Data(), rNew.Size());
            fResult = true;
        }
    }
    // Raised only after the bytes read before the error are in m_rIn, where they stay available.
    if (m_nRxError != 0) {
        const int nErr = m_nRxError;
        m_nRxError = 0;
        ProcessError(nErr);
    }
    return fResult;
}

void TDevComPort::ProcessReceiveEvent()
{
    // Reads complete at once here; there is never one pending.
    m_nState.Exclude(TPortState::psReceiving);
}

void TDevComPort::Send(const void* AData, int32_t ACount)
{
    // Tries the waiting rest at once, without its event. New bytes are appended behind it, so the
    // order of output holds.
    if (IsSending())
        ProcessSendEvent();
    if (ACount > 0)
        m_rOut.Append(AData, ACount);
    _DoSend();
    AddLog_Send(AData, ACount);
}

void TDevComPort::_DoSend()
{
    if (!IsOpened())
        return;
    // If the device takes 200 of 300 bytes, 100 stay in m_rOut, psSending is set and the loop
    // ends. A result of 0 ends it the same way, and a negative one does not get past ProcessError.
    while (!m_rOut.IsEmpty() && !IsSending()) {
        const ssize_t n = m_oDev.Write(m_rOut.Data(), static_cast<size_t>(m_rOut.Size()));
        if (n < 0)
            ProcessError(static_cast<int>(-n));
        m_rOut.RemoveLeft(static_cast<int32_t>(n));
        if (!m_rOut.IsEmpty()) {
            // The device's buffer is full: go on when it can take more.
            m_nState.Include(TPortState::psSending);
            if (m_hSendEvent != nullptr)
                m_oTxSel.Select(m_hSendEvent, m_oDev.Fd(), POLLOUT);
        }
    }
}

void TDevComPort::ProcessSendEvent()
{
    if (!IsOpened())
        return;
    m_oTxSel.Select(nullptr, -1, 0);
    // Must come before _DoSend, which writes nothing while psSending is set.
    m_nState.Exclude(TPortState::psSending);
    _DoSend();
}

void TDevComPort::Drain()
{
    if (IsOpened())
        m_oDev.Drain();
}

void TDevComPort::Clear(bool AIn, bool AOut)
{
    if (AIn) {
        m_nState.Exclude(TPortState::psReceiving);
        m_rIn.Clear();
        m_rRxQueue.Clear();
    }
    if (AOut) {
        // With the output dropped there is nothing to resume, so the write wait ends too.
        m_oTxSel.Select(nullptr, -1, 0);
        m_nState.Exclude(TPortState::psSending);
        m_rOut.Clear();
    }
    if (IsOpened())
        m_oDev.Purge(AIn, AOut);
    AddLog_Clear(AIn, AOut);
}

int32_t TDevComPort::GetInCount()
{
    int nWaiting = 0;
    if (IsOpened())
        CheckStatus(m_oDev.InQueue(nWaiting));
    // Unread input can be in three places: already fetched, taken by the event wait, or still in
    // the device.
    return m_rIn.Size() + m_rRxQueue.Size() + nWaiting;
}

int32_t TDevComPort::_FindEventChar(int32_t AOffset) const
{
    return m_rIn.Pos(FEventChar, AOffset);
}

void TDevComPort::CheckStatus(int AStatus)
{
    if (AStatus != 0)
        ProcessError(AStatus);
}

void TDevComPort::ProcessError(int AErrorCode)
{
    if (IsDeviceGone(AErrorCode)) {
        m_nState.Include(TPortState::psDown);
        throw EDevPortError(ZR_E_CVTNOTCONNECTED, AErrorCode);
    }
    throw EDevPortError(ZR_E_PORTIO, AErrorCode);
}
