// The desk-reader thread's frame: its life, the connection to the reader, requests and answers,
// and the card it records.

#include "devices/uDeskReaderThread.h"

#include "devices/uConverterCmd.h"
#include "devices/uConverterPortOpener.h"
#include "devices/uDevPort.h"
#include "devices/uDevPortTcp.h"
#include "devices/uDevSearch.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uException.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "platform/uMessageWindow.h"
#include "platform/uTick.h"

#include <chrono>

namespace {

// Runs one desk reader on a thread of its own, from opening the port to recording cards. Execute
// connects when m_fNeedConnect is set, lets the protocol chosen in Connect poll or take input,
// then sleeps in WaitEvents until an event or the deadline in m_nWait. SendRequest and
// WaitResponse keep serving port events while they wait. Other threads read the state through
// getters under m_oCrit and learn of changes from two callbacks, which run on the reader thread.
// Errors end in HandleError, which disconnects; a stop travels as EAbort.
constexpr uint8_t kCR = 0x0D;
constexpr uint32_t kRf7305Baud = 115200;
constexpr uint32_t kRdBaud = 9600;
constexpr int kAskInfoTries = 3;

} // namespace

// A serial number of -1 makes Connect ask the reader who it is; any other value is taken as known,
// together with the model and version.
TDeskReaderThread::TDeskReaderThread(TPortType APortType, const QString& APortName, bool AWiegand,
                                     TNotifyEvent AOnConnectChange, TNotifyEvent AOnCardInsert, TRdModel AModel,
                                     int32_t ASn, uint32_t AFwVersion, TDateTime ABuild, const TOptions& AOptions,
                                     TZMultiCaster* ASearch)
    : m_nPortType(APortType), m_sPortName(APortName), m_fWiegand(AWiegand),
      FOnConnectChange(std::move(AOnConnectChange)), FOnCardInsert(std::move(AOnCardInsert)), m_rOptions(AOptions),
      m_pSearch(ASearch != nullptr ? ASearch : g_pDevSearch), m_sLogTags(QStringLiteral("Rd_") + APortName),
      m_nModel(AModel), m_nSn(ASn), m_nFwVersion(AFwVersion), m_dtFwBuild(ABuild)
{
    if (m_pSearch != nullptr) {
        m_oDSEvents = std::make_unique<TDevSearchEvents>();
        m_oDSEvents->OnPortReady = [this](void*, TPortType AType, const QString& AName, bool) {
            DoPortReady(AType, AName);
        };
        m_oDSEvents->SetMultiCaster(m_pSearch);
    }
    // Started last, because Execute uses the members and the search subscription set up above.
    m_oThread = std::thread([this] { Execute(); });
}

TDeskReaderThread::~TDeskReaderThread()
{
    // Unsubscribing comes first, so that no port notice reaches an object that is being torn down.
    if (m_oDSEvents)
        m_oDSEvents->SetMultiCaster(nullptr);
    StopThread();
    // The thread has ended: the port is given back from here.
    try {
        // With m_fTerminated set, ReleasePort starts the closing but does not wait for it.
        if (m_oPort)
            ReleasePort();
    } catch (...) {
        // Nothing can be reported any more; the port object goes with the thread.
    }
}

void TDeskReaderThread::StopThread()
{
    // The flag is set before the event, so the woken thread finds it. The id test keeps a call
    // made from one of the callbacks from joining its own thread.
    m_fTerminated = true;
    m_aEvents[0].Set();
    if (m_oThread.joinable() && m_oThread.get_id() != std::this_thread::get_id())
        m_oThread.join();
}

void TDeskReaderThread::DoPortReady(TPortType APortType, const QString& APortName)
{
    if (APortType != m_nPortType || APortName != m_sPortName)
        return;
    // Connecting is left to the reader thread; here the wish is noted and the thread woken.
    m_fNeedConnect = true;
    m_aEvents[0].Set();
}

// The message is posted, so the reader thread does not wait for the window. It carries a bare
// pointer to the sender, which is good only while that object lives.
TDeskReaderThread::TNotifyEvent TDeskReaderThread::PostTo(const THWnd& AWnd, uintptr_t ASubKind)
{
    return [AWnd, ASubKind](TDeskReaderThread* ASender) {
        PostMessage(AWnd, WM_USER + 3, ASubKind, reinterpret_cast<intptr_t>(ASender));
    };
}

void TDeskReaderThread::GetConnectionState(TConnectionStatus& VStatus, bool& VAfterError) const
{
    TCSLock oLock(m_oCrit);
    VStatus = m_nConnectStatus;
    VAfterError = m_fAfterConnectError;
}

void TDeskReaderThread::GetReaderInfo(TRdModel& VModel, int32_t& VSn, uint32_t& VFwVersion, TDateTime& VFwBuild) const
{
    TCSLock oLock(m_oCrit);
    VModel = m_nModel;
    VSn = m_nSn;
    VFwVersion = m_nFwVersion;
    VFwBuild = m_dtFwBuild;
}

// After a card is taken away, VType and VNum still hold the last one, so check VPresent first.
void TDeskReaderThread::GetCardInfo(TCardType& VType, TCardNum& VNum, bool& VPresent) const
{
    TCSLock oLock(m_oCrit);
    VType = m_nCardType;
    VNum = m_rCardNum;
    VPresent = m_fCardPresent;
}

bool TDeskReaderThread::IsLoggable(TLogLevel ALevel) const
{
    return DebugLog().IsLoggable(ALevel, TLogComponent::lcDeskRd);
}

void TDeskReaderThread::AddLog(TLogMsgType AType, const QString& AText) const
{
    // Everything except errors is filtered at debug level, including the lmInfo messages.
    if (IsLoggable(AType == TLogMsgType::lmError ? TLogLevel::llError : TLogLevel::llDebug))
        DebugLog().AddMsg(AType, m_sLogTags, AText);
}

void TDeskReaderThread::LogError(const QString& AText) const
{
    AddLog(TLogMsgType::lmError, AText);
}

void TDeskReaderThread::Execute()
{
    while (!m_fTerminated.load()) {
        try {
            // Starts without a deadline; the polls lower it to the time of their next task.
            m_nWait = INFINITE;
            if (m_fNeedConnect.load())
                Connect();
            if (m_nConnectStatus == TConnectionStatus::csConnected) {
                switch (m_nProto) {
                case TRdProto::rpAscii:
                    Ascii_ProcessInput();
                    break;
                case TRdProto::rpMif:
                    Mif_Poll();
                    break;
                case TRdProto::rpRF73:
                    Rf73_Poll();
                    break;
                }
            }
            if (m_fTerminated.load())
                break;
            WaitEvents(m_nWait);
        } catch (...) {
            // Nothing may leave the thread function, since an escaping exception would end the
            // process. After an error the loop goes on and waits for m_fNeedConnect.
            HandleError();
        }
    }
}

void TDeskReaderThread::HandleError()
{
    try {
        // Rethrown to sort it by type, so this must be called from inside a catch block.
        std::rethrow_exception(std::current_exception());
    } catch (const EAbort&) {
        return;
    } catch (...) {
        LogError(ExceptionMessage(std::current_exception()));
    }
    try {
        Disconnect(true);
    } catch (...) {
        LogError(ExceptionMessage(std::current_exception()));
    }
}

// Waits for one event, or AMs at most, and serves it. Event 0 means stop, port ready or a finished
// port command; 1 to 3 belong to the port, as assigned in OpenPort. Since any of them can end the
// wait early, callers loop and test their own condition again.
void TDeskReaderThread::WaitEvents(uint32_t AMs)
{
    if (m_fTerminated.load())
        throw EAbort();
    const int nIdx = WaitForEvents({&m_aEvents[0], &m_aEvents[1], &m_aEvents[2], &m_aEvents[3]}, AMs);
    if (m_fTerminated.load())
        throw EAbort();
    if (!m_oPort)
        return;
    switch (nIdx) {
    case 1:
        m_oPort->ProcessSendEvent();
        break;
    case 2:
        m_oPort->ProcessReceiveEvent();
        break;
    case 3:
        m_oPort->ProcessEvents();
        break;
    default:
        break;
    }
}

void TDeskReaderThread::SendRequest(const QByteArray& ARequest)
{
    m_oPort->Send(ARequest.constData(), static_cast<int32_t>(ARequest.size()));
    // The limit kRequestTO counts from here for sending and answering together: if sending takes
    // 30 ms, WaitResponse has 30 ms less.
    m_nRequestTick = GetTickCount();
    while (m_oPort->IsSending()) {
        const uint32_t nPassed = TickDiff(m_nRequestTick, GetTickCount());
        if (nPassed >= kRequestTO)
            throw EDevPortError(ZR_E_SENDTIMEOUT, 0);
        WaitEvents(kRequestTO - nPassed);
    }
}

// Returns false on timeout and leaves the reaction to the caller: AskInfo tries again, the command
// methods throw. AComplete may change the input buffer, as MifReplyComplete does.
bool TDeskReaderThread::WaitResponse(const std::function<bool()>& AComplete)
{
    for (;;) {
        m_oPort->Receive();
        if (!m_oPort->m_rIn.IsEmpty() && AComplete())
            return true;
        const uint32_t nPassed = TickDiff(m_nRequestTick, GetTickCount());
        if (nPassed >= kRequestTO)
            return false;
        WaitEvents(kRequestTO - nPassed);
    }
}

// Used after an unusable answer, so that its remains are not taken for the reply to the next
// request.
void TDeskReaderThread::Purge()
{
    m_oPort->Clear(true, true);
}

void TDeskReaderThread::SetConnectStatus(TConnectionStatus AStatus, bool AAfterError)
{
    {
        TCSLock oLock(m_oCrit);
        if (AStatus == m_nConnectStatus && AAfterError == m_fAfterConnectError)
            return;
        m_nConnectStatus = AStatus;
        m_fAfterConnectError = AAfterError;
    }
    // Called after the lock is released, so a handler may use the getters or wait for a thread
    // that does.
    if (FOnConnectChange)
        FOnConnectChange(this);
}

bool TDeskReaderThread::Connect()
{
    if (m_nConnectStatus == TConnectionStatus::csConnected) {
        m_fNeedConnect = false;
        return true;
    }
    // Cleared before the attempt, so a port notice arriving meanwhile is kept for another pass.
    m_fNeedConnect = false;
    m_nConnectTick = GetTickCount();
    SetConnectStatus(TConnectionStatus::csConnecting, m_fAfterConnectError);
    // Covers early returns and exceptions alike: a status still at csConnecting falls back to
    // csDisconnected. After success the status is csConnected and nothing happens.
    struct TBackOnFailure
    {
        TDeskReaderThread* m_pThread;
        ~TBackOnFailure()
        {
            if (m_pThread->m_nConnectStatus == TConnectionStatus::csConnecting)
                m_pThread->SetConnectStatus(TConnectionStatus::csDisconnected, m_pThread->m_fAfterConnectError);
        }
    } oBack{this};

    OpenPort();
    if (!m_oPort)
        return false;
    const uint32_t nSpeed = m_nModel == TRdModel::rmRf7305 ? kRf7305Baud : kRdBaud;
    m_oPort->SetConfig(nSpeed, m_rOptions.m_nStopBits, kCR);
    // A successful answer stays in the members, so later connections skip the question.
    if (m_nSn == -1 && !AskInfo())
        return false;
    // These flags and the ATS describe the previous session and must not steer the new one.
    m_nState.Clear();
    m_nScanPeriod = kScanPeriod;
    m_aAts.clear();
    m_aHist.clear();
    switch (m_nModel) {
    case TRdModel::rmQ5UsbMf:
    case TRdModel::rmOstrel3Net:
    case TRdModel::rmCpQ5Mf:
    case TRdModel::rmQ5UsbMFI: {
        m_nProto = TRdProto::rpMif;
        // Binary frames have no closing character, so the event character is switched off.
        m_oPort->SetConfig(nSpeed, m_oPort->FStopBits, 0);
        // The major version is in the low byte and the minor in the next: 0x0801 is 1.8, and
        // 0x0A02 is 2.10, the first rmOstrel3Net version with sfMifSpeed.
        const uint32_t nMajor = m_nFwVersion & 0xFF;
        const uint32_t nMinor = (m_nFwVersion >> 8) & 0xFF;
        if ((m_nModel == TRdModel::rmQ5UsbMf && m_nFwVersion == 0x0801) ||
            (m_nModel == TRdModel::rmOstrel3Net && (nMajor >= 3 || (nMajor == 2 && nMinor >= 10))) ||
            m_nModel == TRdModel::rmQ5UsbMFI)
            m_nState.Include(TStateFlag::sfMifSpeed);
        m_oPort->FLogHex = true;
        Mif_SetAsciiMode(false, m_nState.Contains(TStateFlag::sfMifSpeed) ? 5 : 128);
        // Runs before the status becomes csConnected, so a failure here is a failed connection,
        // and a card already on the reader can be reported before the connection is.
        Mif_GetCard(true);
        break;
    }
    case TRdModel::rmQ5Base:
        m_nProto = TRdProto::rpAscii;
        m_oPort->FLogHex = false;
        if (m_fWiegand) {
            Ascii_Command("FMT", QByteArrayLiteral("Em-Marine[%.2X%.2X] %.3d,%.5d\\r\\n"));
            // The four arguments fill the four placeholders of FMT in order, so the two commands
            // have to change together, and with them what ParseRdCardText can read.
            Ascii_Command("ARG", QByteArrayLiteral("b4 b3 b2 w01"));
        } else {
            Ascii_Command("FMT", QByteArrayLiteral("DALLAS[%.2X%.2X%.2X%.2X%.2X%.2X%.2X%.2X] 000,00000\\r\\n"));
            Ascii_Command("ARG", QByteArrayLiteral("b7 b6 b5 b4 b3 b2 b1 b0"));
        }
        Ascii_Command("NOC", QByteArrayLiteral("No card\\r\\n"));
        Ascii_Poll(true);
        break;
    case TRdModel::rmRf7305:
        m_nProto = TRdProto::rpRF73;
        // Set again because AskInfo may have identified this model while the port ran at kRdBaud;
        // the event character becomes the end byte of its frames.
        m_oPort->SetConfig(kRf7305Baud, m_oPort->FStopBits, 0xC0);
        m_oPort->FLogHex = true;
        Rf73_GetCard(true);
        break;
    default:
        m_nProto = TRdProto::rpAscii;
        m_oPort->FLogHex = false;
        Ascii_Poll(true);
        break;
    }
    SetConnectStatus(TConnectionStatus::csConnected, m_fAfterConnectError);
    AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Reader connected (%s s/n %d FW%s)."),
                                       {RdModelToStr(m_nModel), m_nSn, VersionToStr(m_nFwVersion)}));
    return true;
}

void TDeskReaderThread::OpenPort()
{
    if (m_oPort)
        ClosePort();
    AddLog(TLogMsgType::lmInfo, QStringLiteral("Opening the port..."));
    IDevPortOpener& oOpener = DevPortOpener();
    TPortOpenCmd* pCmd = oOpener.OpenPortAsync(m_nPortType, m_sPortName, 0, &m_aEvents[0]);
    // Event 0 is also set by DoPortReady and StopThread, so waking up does not prove that the
    // command has finished.
    while (pCmd->Pending() && !m_fTerminated.load())
        m_aEvents[0].Wait(INFINITE);
    const HRESULT nStatus = pCmd->Pending() ? E_ABORT : pCmd->m_nStatus.load();
    // The port is taken out before the command is removed. If the thread is stopping, EAbort
    // follows only then, and the destructor gives the port back.
    if (nStatus == S_OK)
        m_oPort = std::move(pCmd->m_oPort);
    oOpener.RemoveAsyncCmd(pCmd);
    m_nErrorCode = nStatus;
    if (m_fTerminated.load())
        throw EAbort();
    if (!m_oPort) {
        LogError(Format(QStringLiteral("Failed to open port (code: 0x%.8X): %s"),
                        {static_cast<uint32_t>(nStatus), ReturnCodeToText(nStatus)}));
        // No exception: Connect sees the null port and returns false.
        return;
    }
    m_oPort->FLogComponent = TLogComponent::lcDeskRd;
    // This order fixes the numbers that WaitEvents switches on: 3 for port events, 1 for sending,
    // 2 for receiving.
    m_oPort->SetEvents(&m_aEvents[3], &m_aEvents[1], &m_aEvents[2]);
    m_oPort->ProcessEvents();
    AddLog(TLogMsgType::lmInfo, QStringLiteral("The port is open"));
    if (dynamic_cast<TDevTcpPort*>(m_oPort.get()) != nullptr && m_oPort->m_nBaud != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(75));
}

void TDeskReaderThread::ClosePort()
{
    if (!m_oPort)
        return;
    // Puts the reader back into text mode, in which AskInfo speaks to it. Skipped when stopping,
    // because a wait for the reply would throw EAbort.
    if (m_nProto == TRdProto::rpMif && !m_fTerminated.load()) {
        try {
            Mif_SetAsciiMode(true, 128);
        } catch (...) {
            // The port goes back all the same.
        }
    }
    ReleasePort();
}

// Needs an open port, which both callers check. The move leaves m_oPort null, so the port is not
// given back twice.
void TDeskReaderThread::ReleasePort()
{
    IDevPortOpener& oOpener = DevPortOpener();
    TPortOpenCmd* pCmd = oOpener.ClosePortAsync(m_nPortType, m_sPortName, std::move(m_oPort), &m_aEvents[0]);
    while (pCmd->Pending() && !m_fTerminated.load())
        m_aEvents[0].Wait(INFINITE);
    oOpener.RemoveAsyncCmd(pCmd);
    AddLog(TLogMsgType::lmInfo, QStringLiteral("Close port success."));
}

void TDeskReaderThread::Disconnect(bool AAfterError)
{
    if (m_nConnectStatus == TConnectionStatus::csDisconnected)
        return;
    ClosePort();
    // Announced after the port has been given back.
    SetConnectStatus(TConnectionStatus::csDisconnected, AAfterError);
    AddLog(TLogMsgType::lmInfo, QStringLiteral("Reader disconnected."));
}

bool TDeskReaderThread::AskInfo()
{
    for (int i = 0; i < kAskInfoTries; ++i) {
        SendRequest(QByteArray(RdAscii::AskInfo));
        if (WaitResponse([this] { return RdInfoReceived(m_oPort->m_rIn); })) {
            const QString sText = QString::fromLatin1(reinterpret_cast<const char*>(m_oPort->m_rIn.Data()),
                                                      m_oPort->m_rIn.Size());
            // Parsed into locals, so an incomplete answer cannot spoil the members. After a failed
            // try the input is purged, and after three the result is false.
            TRdModel nModel = TRdModel::rmModelUndef;
            int32_t nSn = -1;
            uint32_t nFwVersion = 0;
            TDateTime dtBuild = 0;
            if (ParseRdInfo(sText, nModel, nSn, nFwVersion, dtBuild)) {
                m_oPort->m_rIn.Clear();
                SetReaderInfo(nModel, nSn, nFwVersion, dtBuild);
                return true;
            }
        }
        Purge();
    }
    return false;
}

void TDeskReaderThread::SetReaderInfo(TRdModel AModel, int32_t ASn, uint32_t AFwVersion, TDateTime ABuild)
{
    TCSLock oLock(m_oCrit);
    if (AModel == m_nModel && ASn == m_nSn && AFwVersion == m_nFwVersion && ABuild == m_dtFwBuild)
        return;
    m_nModel = AModel;
    m_nSn = ASn;
    m_nFwVersion = AFwVersion;
    m_dtFwBuild = ABuild;
}

// Reads without the lock because it is called on the reader thread, which is also the one that
// changes the flag.
bool TDeskReaderThread::CardRecorded() const
{
    return m_fCardPresent;
}

bool TDeskReaderThread::SetCard(TCardType AType, const TCardNum& ANum, bool AFire)
{
    // With a card recorded, nothing is new if type and number both match; with none recorded,
    // nothing is new if the number is empty. So a repeated "No card" is neither logged nor
    // reported.
    if (CardRecorded() ? AType == m_nCardType && ANum == m_rCardNum : ANum.IsEmpty())
        return false;
    AddLog(TLogMsgType::lmInfo,
           ANum.IsEmpty() ? QStringLiteral("No card") : CardTypeToStr(AType) + QLatin1Char(' ') + ANum.ToString());
    const bool fPresent = !ANum.IsEmpty();
    {
        TCSLock oLock(m_oCrit);
        m_fCardPresent = fPresent;
        // Removal clears only the presence flag; type and number keep the last card.
        if (fPresent) {
            m_nCardType = AType;
            m_rCardNum = ANum;
        }
    }
    // A removal is logged but not notified. The callback runs outside the lock, so it can call
    // GetCardInfo and find the new card already there.
    if (AFire && fPresent && FOnCardInsert)
        FOnCardInsert(this);
    return true;
}
