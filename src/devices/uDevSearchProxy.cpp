// The plain-text exchanges of the search thread with network equipment: the channel to a converter
// through a proxy ("CONN"), the list of converters behind a proxy ("LIST") and the reboot of a
// network converter through its command interface on TCP port 23 ("rst"). Each is a step machine run
// on the thread's passes; it waits only by lowering m_nWait and ends through StopCmd.

#include "devices/uCvtTexts.h"
#include "devices/uDevPortTcp.h"
#include "devices/uDevSearch.h"
#include "devices/uDevSearchThread.h"
#include "foundation/uFormat.h"
#include "platform/uEvent.h"
#include "platform/uTick.h"

#include <exception>

namespace {

using TCmdFlag = TDevSearchCmd::TCvtDtcCmdFlag;

// Handed to SetConfig in the place where the probes pass kLineEnd, since the command interface
// ends its prompt with this character.
constexpr uint8_t kRebootPromptChar = '>';
const QString kRebootPortSuffix = QStringLiteral(":23");

void SendText(TDevPort& APort, const QByteArray& AText)
{
    APort.Send(AText.constData(), static_cast<int32_t>(AText.size()));
}

// True when bytes are waiting in the input, fetching what the socket holds first.
bool HasInput(TDevPort& APort)
{
    APort.Receive();
    return !APort.m_rIn.IsEmpty();
}

// The received bytes up to the first zero byte, as the peer's answer text.
QByteArray TakeInputText(TDevPort& APort)
{
    // Copied before the clear below, which empties the input and leaves the output alone.
    QByteArray a = APort.m_rIn.Copy(0, APort.m_rIn.Size());
    APort.Clear(true, false);
    const qsizetype nZero = a.indexOf('\0');
    if (nZero >= 0)
        a.truncate(nZero);
    return a;
}

} // namespace

// Brings a request out over several passes. True means it has been sent and the caller may look
// for the answer; false means it is still going out or the command has just been ended, so the
// caller must return at once in either case.
bool TDevSearchThread::_SendRequest(TDevSearchCmd* ACmd, TDevPort& APort, const QString& ARequest)
{
    if (ACmd->m_nFlags.Contains(TCmdFlag::cdcfReceive))
        return true;
    if (!ACmd->m_nFlags.Contains(TCmdFlag::cdcfSend)) {
        SendText(APort, ARequest.toLatin1());
        // Set right after sending, so later passes do not send the request a second time.
        ACmd->m_nFlags += TCmdFlag::cdcfSend;
        ACmd->m_nTick = GetTickCount();
    }
    if (APort.IsSending()) {
        if (!WaitUntil(ACmd->m_nTick, static_cast<uint32_t>(m_rSettings.m_nCvtRequestTO)))
            _StopOpenPortCmd(ACmd, ZR_E_CVTNOTCONNECTED);
        return false;
    }
    ACmd->m_nFlags += TCmdFlag::cdcfReceive;
    // The answer gets a full time-out of its own; the time spent on sending is not counted against
    // it.
    ACmd->m_nTick = GetTickCount();
    return true;
}

// Asks the proxy, over the port already open, for the channel to one converter, and ends the
// command with the status the proxy's reply stands for.
void TDevSearchThread::ProcessProxyChannel(TDevSearchCmd* ACmd)
{
    TDevPort& oPort = *ACmd->m_oPort;
    const uint32_t nRequestTO = static_cast<uint32_t>(m_rSettings.m_nCvtRequestTO);
    // The key is registered exactly as the request spells it, eight upper-case hex digits, and
    // before it is sent, so that the log can recognise it.
    oPort.AddLogSecret(Format(QStringLiteral("%.8X"), {ACmd->m_nAuthKey}).toLatin1());
    // Proxy number 300 with key 0x1A2B gives "CONN 012C 00001A2B".
    if (!_SendRequest(ACmd, oPort, Format(QStringLiteral("CONN %.4X %.8X"), {ACmd->m_nProxySn, ACmd->m_nAuthKey})))
        return;
    if (HasInput(oPort)) {
        // Stands as the result unless the parser writes another status from the reply.
        HRESULT hr = ZR_E_BADANSWER;
        ParseProxyConnReply(TakeInputText(oPort), hr);
        _StopOpenPortCmd(ACmd, hr);
    } else if (!WaitUntil(ACmd->m_nTick, nRequestTO)) {
        _StopOpenPortCmd(ACmd, ZR_E_NOANSWER);
    }
}

// Fetches the numbers of the converters behind a proxy: opens a port of its own, waits for the
// connection, sends "LIST" with the key and parses the answer. Each call does as much as is
// possible without blocking and leaves the rest to a later pass.
void TDevSearchThread::ProcessGetProxySnCmd(TDevSearchCmd* ACmd)
{
    try {
        // The port signals the event shared by the network probes. Its wake-up is enough, as the
        // command's own work is done in the pass that follows.
        if (!ACmd->m_oPort)
            ACmd->m_oPort = std::make_unique<TDevTcpPort>(m_oEvents[2].get(), false);
        TDevPort& oPort = *ACmd->m_oPort;
        if (!oPort.IsOpened()) {
            oPort.FPortName = ACmd->m_sPortName;
            if (!oPort.TryOpen()) {
                _StopOpenPortCmd(ACmd, ZR_E_PORTACCESSDENIED);
                return;
            }
            // Start of the connection time-out; _SendRequest sets the tick anew for the request.
            ACmd->m_nTick = GetTickCount();
        }
        if (oPort.FEvent != nullptr)
            oPort.ProcessEvents();
        if (oPort.IsConnecting()) {
            if (m_rSettings.m_nCvtConnectTO != -1 &&
                !WaitUntil(ACmd->m_nTick, static_cast<uint32_t>(m_rSettings.m_nCvtConnectTO)))
                _StopOpenPortCmd(ACmd, ZR_E_CVTNOTCONNECTED);
            return;
        }
        const uint32_t nRequestTO = static_cast<uint32_t>(m_rSettings.m_nCvtRequestTO);
        oPort.AddLogSecret(Format(QStringLiteral("%.8X"), {ACmd->m_nAuthKey}).toLatin1());
        if (!_SendRequest(ACmd, oPort, Format(QStringLiteral("LIST %.8X"), {ACmd->m_nAuthKey})))
            return;
        oPort.Receive();
        // Fewer than four bytes are no answer yet; they stay in the input until more arrive or the
        // time-out ends the command.
        if (oPort.m_rIn.Size() >= 4) {
            const QString sAnswer = QString::fromLatin1(TakeInputText(oPort));
            if (IsLoggable(TLogLevel::llDebug))
                AddLog(TLogMsgType::lmInfo, ACmd->m_sPortName,
                       Format(QStringLiteral("Proxy answer \"%s\""), {sAnswer}));
            std::vector<uint32_t> aSn;
            if (!ParseProxySnList(sAnswer, aSn)) {
                _StopOpenPortCmd(ACmd, ZR_E_BADANSWER);
                return;
            }
            // Filled before the command ends, so that the list is in place when the result is
            // seen.
            ACmd->m_oProxySn.assign(aSn.begin(), aSn.end());
            _StopOpenPortCmd(ACmd, S_OK);
        } else if (!WaitUntil(ACmd->m_nTick, nRequestTO)) {
            _StopOpenPortCmd(ACmd, ZR_E_NOANSWER);
        }
    } catch (...) {
        _StopOpenPortCmd(ACmd, ExceptionToStatus(std::current_exception()));
    }
}

// Logs in to the command interface and sends the reset. The flags give the step: Auth with Receive
// waits for the key prompt, Auth without Receive sends the key, Receive alone of these two waits
// for the reply to it, and neither means the reset is going out. The steps follow one another
// without a break, so one pass goes as far as the peer allows.
void TDevSearchThread::ProcessRebootIPCmd(TDevSearchCmd* ACmd)
{
    try {
        if (!ACmd->m_oPort) {
            ACmd->m_oPort = std::make_unique<TDevTcpPort>(m_oEvents[2].get(), false);
            ACmd->m_oPort->SetConfig(0, 0, kRebootPromptChar);
        }
        TDevPort& oPort = *ACmd->m_oPort;
        if (!oPort.IsOpened()) {
            oPort.FPortName = ACmd->m_sPortName + kRebootPortSuffix;
            if (!oPort.TryOpen()) {
                _StopRebootIPCmd(ACmd, ZR_E_PORTACCESSDENIED);
                return;
            }
            ACmd->m_nTick = GetTickCount();
            // Both flags are set before anything is sent, because the peer speaks first with its
            // key prompt.
            ACmd->m_nFlags += TCmdFlag::cdcfReceive;
            ACmd->m_nFlags += TCmdFlag::cdcfAuth;
            if (oPort.IsConnecting())
                ACmd->m_nFlags += TCmdFlag::cdcfConnect;
        }
        oPort.ProcessEvents();
        if (oPort.IsConnecting()) {
            if (m_rSettings.m_nCvtConnectTO != -1 &&
                !WaitUntil(ACmd->m_nTick, static_cast<uint32_t>(m_rSettings.m_nCvtConnectTO)))
                _StopRebootIPCmd(ACmd, ZR_E_CVTNOTCONNECTED);
            return;
        }
        // Runs once, when the connection has come about: the time spent on connecting is not taken
        // from the wait for the prompt.
        if (ACmd->m_nFlags.Contains(TCmdFlag::cdcfConnect)) {
            ACmd->m_nFlags -= TCmdFlag::cdcfConnect;
            ACmd->m_nTick = GetTickCount();
        }
        // Waits for the current step's time-out; once it has passed the command ends with AStatus.
        const auto fnWaitOrStop = [this, ACmd](HRESULT AStatus) {
            if (!WaitUntil(ACmd->m_nTick, static_cast<uint32_t>(m_rSettings.m_nCvtRequestTO)))
                _StopRebootIPCmd(ACmd, AStatus);
        };
        if (ACmd->m_nFlags.Contains(TCmdFlag::cdcfAuth)) {
            if (ACmd->m_nFlags.Contains(TCmdFlag::cdcfReceive)) {
                if (HasInput(oPort)) {
                    // Another greeting means that the peer is not asking for a key, and the key is
                    // then not sent.
                    if (!TakeInputText(oPort).contains("AUTH_KEY")) {
                        _StopRebootIPCmd(ACmd, ZR_E_BADANSWER);
                        return;
                    }
                    ACmd->m_nFlags -= TCmdFlag::cdcfReceive;
                    oPort.AddLogSecret(Format(QStringLiteral("%.8X"), {ACmd->m_nAuthKey}).toLatin1());
                    SendText(oPort, Format(QStringLiteral("%.8X\r\n"), {ACmd->m_nAuthKey}).toLatin1());
                    ACmd->m_nFlags += TCmdFlag::cdcfSend;
                } else {
                    fnWaitOrStop(ZR_E_NOANSWER);
                    return;
                }
            }
            if (oPort.IsSending()) {
                fnWaitOrStop(ZR_E_CVTNOTCONNECTED);
                return;
            }
            ACmd->m_nFlags -= TCmdFlag::cdcfAuth;
            // The reply to the key is awaited next, with a time-out of its own.
            ACmd->m_nFlags += TCmdFlag::cdcfReceive;
            ACmd->m_nTick = GetTickCount();
        }
        if (ACmd->m_nFlags.Contains(TCmdFlag::cdcfReceive)) {
            if (!HasInput(oPort)) {
                fnWaitOrStop(ZR_E_NOANSWER);
                return;
            }
            // Only the arrival of the reply matters here; its text is dropped unread.
            oPort.Clear(true, false);
            // With Auth and Receive gone, cdcfSend is the only step flag left, which is how
            // _StopRebootIPCmd recognises that the reset was going out.
            ACmd->m_nFlags -= TCmdFlag::cdcfReceive;
            SendText(oPort, QByteArrayLiteral("rst\r\n"));
            ACmd->m_nFlags += TCmdFlag::cdcfSend;
            ACmd->m_nTick = GetTickCount();
        }
        if (oPort.IsSending()) {
            fnWaitOrStop(ZR_E_CVTNOTCONNECTED);
            return;
        }
        // Success means that the reset has been sent; no answer to it is awaited.
        _StopRebootIPCmd(ACmd, S_OK);
    } catch (...) {
        _StopRebootIPCmd(ACmd, ExceptionToStatus(std::current_exception()));
    }
}

// Ends the reboot command and frees its port before StopCmd reports the result.
void TDevSearchThread::_StopRebootIPCmd(TDevSearchCmd* ACmd, HRESULT AStatus)
{
    if (ACmd->m_oPort) {
        try {
            if (ACmd->m_oPort->IsOpened()) {
                // The converter going away while the reset request is being sent is the reset working.
                const TDevSearchCmd::TCvtDtcCmdFlags nSteps =
                    ACmd->m_nFlags *
                    TDevSearchCmd::TCvtDtcCmdFlags{TCmdFlag::cdcfSend, TCmdFlag::cdcfReceive, TCmdFlag::cdcfAuth};
                // The product above keeps only the step flags. While the key is being sent they
                // are Send and Auth, and while its reply is awaited Send and Receive, so a
                // connection lost in those steps remains an error.
                if (AStatus == ZR_E_CVTNOTCONNECTED && nSteps == TDevSearchCmd::TCvtDtcCmdFlags{TCmdFlag::cdcfSend})
                    AStatus = S_OK;
                ACmd->m_oPort->Close();
            }
        } catch (...) {
            // The command ends with its own status; a failing close adds nothing to it.
        }
        ACmd->m_oPort.reset();
    }
    StopCmd(ACmd, AStatus);
}
