// Firmware updates through the converter thread: a converter's own firmware through its serial
// bootloader, and a controller's firmware through the programming commands on the bus. Every block
// position, size and number that a device asks for is checked against the image before any byte of
// it is sent.

#include "devices/uAdvancedProto.h"
#include "devices/uConverter.h"
#include "devices/uCvtProto.h"
#include "devices/uDevPort.h"
#include "foundation/uFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kCtrProgTO = 400;
constexpr int32_t kCtrProgTries = 3;
constexpr uint32_t kCtrBusyDelay = 120;
// Counts failures in a row: CtrFlashLoop restores it after each answer it can use.
constexpr int kCtrFailBudget = 3;
constexpr int kStartChecks = 20;
constexpr uint32_t kStartCheckTO = 300;
constexpr int32_t kStartCheckTries = 3;
constexpr int kProbeTries = 10;
constexpr uint32_t kProbeTO = 20;
constexpr uint8_t kBootProbe[] = {'P', 'R', 'O', 'G', 0xC0, 0x0D};
// Not a position but the number by which the bootloader asks for the final section; blocks proper
// are therefore numbered up to 998.
constexpr int kFinalBlock = 999;
// A bootloader's block request: "ASK", the block size in hexadecimal, a blank, three decimal digits.
constexpr char kAsk[] = "ASK";
// Six digits give at most 0xFFFFFF, which fits the 32-bit size.
constexpr int kMaxAskSizeDigits = 6;
constexpr uint32_t kBootFinalSettle = 1000;
// A network converter takes its firmware over the converter channel in blocks of 128 bytes, each
// asked for by number (from 1); after the end request it restarts, and is called again after 10 s.
constexpr int kNetBlockSize = 128;
constexpr uint8_t kNetStart[] = {0x00, 0x00, 0x00, 0x00};
constexpr uint8_t kNetEnd[] = {0xFF, 0xFF, 0x00, 0x00};
constexpr int kNetRestartSeconds = 10;
constexpr int kNetReconnectTries = 3;
constexpr uint32_t kNetFailDelay = 2000;

// The controller's answers to the programming commands (first byte of the body).
enum : uint8_t
{
    kCtrAskBlock = 1,
    kCtrAskInfoLine = 2,
    kCtrBusy = 128,
    kCtrResult = 255
};

// Reads four bytes, lowest first: 00 10 00 00 gives 4096. The caller must make sure that four
// bytes exist from APos on.
uint32_t FirmwareLE32(const QByteArray& AData, qsizetype APos)
{
    const auto* p = reinterpret_cast<const uint8_t*>(AData.constData()) + APos;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool IsBootAnswer(const TByteBuffer& ABody)
{
    // The size test keeps the comparison of four bytes inside the body; whatever follows "BOOT" is
    // ignored.
    return ABody.Size() > 3 && std::memcmp(ABody.Data(), "BOOT", 4) == 0;
}

// Result 0 means success and is handled by CtrFlashLoop before this is called.
HRESULT CtrFlashResultCode(uint8_t AResult)
{
    switch (AResult) {
    case 1: return ZR_E_FW_WRONGMODEL;
    case 2: return ZR_E_FW_WRONGNUMBER;
    case 3: return ZR_E_FW_TOOLARGE;
    case 4: return ZR_E_FW_SEQUENCE;
    case 5: return ZR_E_FW_INTEGRITY;
    default: return ZR_E_FW_OTHER;
    }
}

// A bootloader's block request in AIn: the position of "ASK", the block size and number. The
// request is complete once its three digits have come; false while it is not. VBad is set for a
// request that can never be read (no hexadecimal size before the blank, or digits that are none).
bool ParseBootAsk(const TByteBuffer& AIn, bool& VBad, uint32_t& VSize, int& VBlock)
{
    VBad = false;
    const QByteArray a(reinterpret_cast<const char*>(AIn.Data()), AIn.Size());
    // Bytes before "ASK" are skipped. "ASK400 012" gives a size of 0x400 = 1024 and block 12; with
    // "ASK400 01" the last digit is still awaited.
    const qsizetype nAsk = a.indexOf(kAsk);
    if (nAsk < 0)
        return false;
    const qsizetype nSize = nAsk + qsizetype(std::strlen(kAsk));
    const qsizetype nBlank = a.indexOf(' ', nSize);
    if (nBlank < 0) {
        // More than six characters without a blank can no longer become a valid size: "ASK123456"
        // is still waited for, "ASK1234567" is bad. The result is false here although VBad is set,
        // so callers have to look at both.
        VBad = a.size() - nSize > kMaxAskSizeDigits;
        return false;
    }
    if (a.size() < nBlank + 4)
        return false;
    bool fSizeOk = false, fBlockOk = false;
    const QByteArray aSize = a.mid(nSize, nBlank - nSize);
    const QByteArray aBlock = a.mid(nBlank + 1, 3);
    VSize = aSize.size() <= kMaxAskSizeDigits ? aSize.toUInt(&fSizeOk, 16) : 0;
    VBlock = aBlock.toInt(&fBlockOk, 10);
    // toInt also takes a sign, so "-12" would pass as a number. The digit test keeps the block
    // number between 0 and 999.
    const bool fDigits = std::all_of(aBlock.begin(), aBlock.end(), [](char c) { return c >= '0' && c <= '9'; });
    VBad = !fSizeOk || !fBlockOk || !fDigits || aSize.isEmpty();
    return true;
}

// Frames a block as SLIP does: 0xC0 ends the block, so inside it 0xC0 becomes DB DC and 0xDB
// becomes DB DD. The bytes 01 C0 DB go out as 01 DB DC DB DD C0. A block can thus double in
// length; the reserve is just an estimate.
QByteArray EscapeBootBlock(const char* AData, qsizetype ACount)
{
    QByteArray r;
    r.reserve(ACount + ACount / 8 + 1);
    for (qsizetype i = 0; i < ACount; ++i) {
        const auto b = uint8_t(AData[i]);
        if (b == 0xC0)
            r.append(char(0xDB)).append(char(0xDC));
        else if (b == 0xDB)
            r.append(char(0xDB)).append(char(0xDD));
        else
            r.append(char(b));
    }
    r.append(char(0xC0));
    return r;
}

} // namespace

void TCvtThread::DoCmdSetFirmwareCvt(TCvtCmd* ACmd)
{
    if (!m_oPort && !Connect(true))
        throw ECvtError(m_nLastError);
    const TCvtInfoRec rInfo = GetCvtInfo();
    // A known mode other than Advanced is refused before the image is touched. An undefined mode
    // is let through, as nothing is known against it.
    if (rInfo.nMode != TCvtMode::CvtModeUndef && rInfo.nMode != TCvtMode::CvtModeAdvanced) {
        m_nLastError = ZR_E_CVTMODE;
        StopCurrCmd(m_nLastError);
        return;
    }
    // The update path follows the best knowledge at hand: the model the converter reported, else
    // the forced one, else the port type, where ptServer, ptClient and ptProxy stand for a network
    // converter.
    const TCvtModel nModel = rInfo.nModel != TCvtModel::CvtModelUndef ? rInfo.nModel : m_nForceModel;
    const bool fNet = nModel != TCvtModel::CvtModelUndef
                          ? IsNetCvtModel(nModel)
                          : (m_nPortType == TPortType::ptServer || m_nPortType == TPortType::ptClient ||
                             m_nPortType == TPortType::ptProxy);
    if (fNet)
        DoSetFirmwareNetCvt(ACmd->m_aData);
    else
        _DoSetFirmwareAdvUsbCvt(ACmd->m_aData);
    StopCurrCmd(S_OK);
}

// The converter leads: its answer to one request names the block it wants next, and the loop sends
// that until a number past the image ends the update. Returns true then, and false when the
// command stops pending first; errors are thrown.
bool TCvtThread::DoSetFirmwareNetCvt(const QByteArray& AImage)
{
    // pAdv points into m_oProt, which Connect replaces. It must not be used after the reconnection
    // below.
    auto* pAdv = dynamic_cast<TAdvancedProto*>(m_oProt.get());
    if (!pAdv) {
        m_nLastError = ZR_E_CVTMODE;
        throw ECvtError(m_nLastError);
    }
    TCvtCmd* pCmd = m_pCurrCmd;
    pAdv->_BuildCmd(AdvChannel::Converter, 0, 0, kNetStart, sizeof(kNetStart));
    if (!SendRequest(RequestTO(), 1, true)) {
        // Silence after the start request means that nothing there accepts firmware, so it gets
        // its own code; other errors are passed on unchanged.
        if (m_nLastError == ZR_E_NOANSWER)
            m_nLastError = ZR_E_FW_NOBOOTLOADER;
        throw ECvtError(m_nLastError);
    }
    const qsizetype nSize = AImage.size();
    pCmd->m_nCurrent = 0;
    pCmd->m_nTotal = int32_t(nSize);
    QByteArray aRequest;
    while (pCmd->Pending()) {
        const TByteBuffer& rAnswer = pAdv->m_rInBody;
        if (rAnswer.Size() < 2) {
            m_nLastError = ZR_E_BADANSWER;
            throw ECvtError(m_nLastError);
        }
        // The number comes low byte first, and blocks may be asked for in any order or again,
        // since each offset is computed from the number alone.
        const int nBlock = int(rAnswer[0]) | (int(rAnswer[1]) << 8);
        // Blocks count from 1: block 0 would begin before the image. A block past its end ends the
        // update.
        if (nBlock == 0) {
            m_nLastError = ZR_E_FW_BADIMAGE;
            throw ECvtError(m_nLastError);
        }
        // With an image of 300 bytes, block 1 leaves 300, block 3 leaves 44 and is sent short, and
        // block 4 gives -84, which ends the update. With 256 bytes, block 3 gives 0 and is
        // answered by its number without data; block 4 ends it.
        const qsizetype nRest = nSize - qsizetype(nBlock - 1) * kNetBlockSize;
        if (IsLoggable(TLogLevel::llDebug))
            AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Block# %d, size %d"), {nBlock, int64_t(nRest)}));
        if (nRest < 0) {
            pCmd->m_nCurrent = pCmd->m_nTotal.load();
            pAdv->_BuildCmd(AdvChannel::Converter, 0, 0, kNetEnd, sizeof(kNetEnd));
            // Sent without waiting for an answer, as the converter restarts on it. The bytes must
            // have left before DoDisconnect closes the port, hence the Drain that follows.
            SendPort(pAdv->m_rOutData.Data(), pAdv->m_rOutData.Size(), RequestTO(), true);
            // The converter restarts with its new firmware: give it time before connecting again.
            m_oPort->Drain();
            DoDisconnect(false);
            for (int i = kNetRestartSeconds; i > 0; --i) {
                SetCurrCmdStatusText(
                    Format(QStringLiteral("The firmware update is complete. Waiting %d seconds..."), {i}));
                _Delay(1000);
            }
            for (int nTry = 1; nTry <= kNetReconnectTries; ++nTry) {
                SetCurrCmdStatusText(QStringLiteral("Connecting..."));
                if (Connect(false))
                    break;
                SetCurrCmdStatusText(QString());
                if (nTry < kNetReconnectTries)
                    _Delay(1000);
            }
            return true;
        }
        const qsizetype nOffset = qsizetype(nBlock - 1) * kNetBlockSize;
        pCmd->m_nCurrent = int32_t(nOffset);
        aRequest.resize(2);
        aRequest[0] = char(nBlock & 0xFF);
        aRequest[1] = char(nBlock >> 8);
        // The remainder is not negative here, so the offset lies within the image or exactly at
        // its end, and the copy takes between 0 and 128 bytes.
        aRequest.append(AImage.constData() + nOffset, qMin<qsizetype>(nRest, kNetBlockSize));
        pAdv->_BuildCmd(AdvChannel::Converter, 0, 0, reinterpret_cast<const uint8_t*>(aRequest.constData()),
                        int32_t(aRequest.size()));
        if (!SendRequest(RequestTO(), 1, true)) {
            // Kept aside because requests or messages handled during the delay may overwrite
            // m_nLastError.
            const HRESULT nError = m_nLastError;
            _Delay(kNetFailDelay);
            m_nLastError = nError;
            throw ECvtError(m_nLastError);
        }
        if (Terminated())
            throw EAbort();
    }
    return false;
}

void TCvtThread::_DoSetFirmwareAdvUsbCvt(const QByteArray& AImage)
{
    TCvtCmd* pCmd = m_pCurrCmd;
    const qsizetype nSize = AImage.size();
    // The image ends with two lengths: B (the final section) and A (the blocks), 4 bytes each.
    if (nSize < 8 || FirmwareLE32(AImage, nSize - 4) > uint32_t(nSize) - 8
        || FirmwareLE32(AImage, nSize - 8) > uint32_t(nSize) - 8) {
        m_nLastError = ZR_E_FW_BADIMAGE;
        throw ECvtError(m_nLastError);
    }
    const qsizetype nA = FirmwareLE32(AImage, nSize - 4);
    const qsizetype nB = FirmwareLE32(AImage, nSize - 8);
    pCmd->m_nCurrent = 0;
    pCmd->m_nTotal = int32_t(nA);
    m_oPort->Clear(true, true);

    bool fBad = false;
    uint32_t nBlockSize = 0;
    int nBlock = 0;
    // A bad request ends the wait as well, otherwise it would sit in the buffer until the time ran
    // out; fBad is examined after the wait.
    const auto AskComplete = [&] { return ParseBootAsk(m_oPort->m_rIn, fBad, nBlockSize, nBlock) || fBad; };
    bool fAnswered = false;
    // Up to ten probes of 20 ms each, so a line without a bootloader is given up after about 200
    // ms.
    for (int i = 0; i < kProbeTries && !fAnswered; ++i) {
        SendPort(kBootProbe, sizeof(kBootProbe), kProbeTO, false);
        fAnswered = ReceivePort(AskComplete, kProbeTO, false);
    }
    if (!fAnswered) {
        m_nLastError = ZR_E_FW_NOBOOTLOADER;
        throw ECvtError(m_nLastError);
    }
    for (;;) {
        // The answer to the probe is already the first block request, so the first round does not
        // wait. The flag is cleared next, and later rounds read a new request.
        while (!fAnswered)
            fAnswered = ReceivePort(AskComplete, RequestTO(), true);
        fAnswered = false;
        if (fBad) {
            m_nLastError = ZR_E_BADANSWER;
            throw ECvtError(m_nLastError);
        }
        if (IsLoggable(TLogLevel::llDebug))
            AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Block# %d, size %d"), {nBlock, nBlockSize}));
        // Emptied before the block is sent, because the bootloader answers with its next request
        // and ParseBootAsk would otherwise find the old "ASK" first.
        m_oPort->m_rIn.Clear();
        // The blocks are the last A bytes of the image; the final section begins B bytes before the
        // two lengths. A request reaching outside the image is refused.
        const qsizetype nOffset = nBlock == kFinalBlock ? nSize - 8 - nB : nSize - nA + qsizetype(nBlockSize) * nBlock;
        // The full block must fit: unlike a network converter, the bootloader is not sent a
        // shortened last block.
        if (nBlockSize == 0 || nOffset < 0 || nOffset + qsizetype(nBlockSize) > nSize) {
            m_nLastError = ZR_E_FW_BADIMAGE;
            throw ECvtError(m_nLastError);
        }
        // The final number is not a position and would throw the progress far off.
        if (nBlock != kFinalBlock)
            pCmd->m_nCurrent = int32_t(nBlockSize) * nBlock;
        const QByteArray aBlock = EscapeBootBlock(AImage.constData() + nOffset, nBlockSize);
        SendPort(aBlock.constData(), int32_t(aBlock.size()), RequestTO(), true);
        if (nBlock == kFinalBlock)
            break;
    }
    pCmd->m_nCurrent = pCmd->m_nTotal.load();
    // Closing the port discards what the line has not carried yet: the final section must be out,
    // and taken by the bootloader, before the reconnection closes it.
    m_oPort->Drain();
    _Delay(kBootFinalSettle);
    Reconnect();
}

void TCvtThread::DoCmdSetFirmwareCtr(TCvtCmd* ACmd)
{
    const TCtrFirmwareArgs& rArgs = ACmd->Args<TCtrFirmwareArgs>();
    if (CheckConnect())
        _DoSetFirmwareCtr(rArgs.nCtrId, ACmd->m_aData, rArgs.sInfoText);
    // The command ends with whatever _DoSetFirmwareCtr left in m_nLastError, so each of its return
    // paths has to set it, S_OK on success included.
    StopCurrCmd(m_nLastError);
}

// Takes the controller into its bootloader, lets it fetch the payload and waits until the new
// firmware answers. Failures come back as false with m_nLastError set, or as exceptions from the
// requests.
bool TCvtThread::_DoSetFirmwareCtr(uint32_t ACtrId, const QByteArray& AImage, const QByteArray& AInfoLine)
{
    TCvtCmd* pCmd = m_pCurrCmd;
    if (AImage.size() < 4) {
        m_nLastError = ZR_E_FW_BADIMAGE;
        return false;
    }
    const uint32_t nA = FirmwareLE32(AImage, AImage.size() - 4);
    if (uint64_t(AImage.size()) < nA) {
        m_nLastError = ZR_E_FW_SIZE;
        return false;
    }
    // The payload is the tail of the image and includes the length field: with 5000 bytes and A =
    // 4100 it runs from byte 900 to 4999.
    const QByteArray aPayload = AImage.right(nA);
    m_nLastError = S_OK;
    pCmd->m_nCurrent = 0;
    // The two extra steps let progress grow throughout: 1 when flashing starts, offset + 1 for
    // blocks, A + 1 for the information line and A + 2 once the firmware runs.
    pCmd->m_nTotal = int32_t(nA + 2);
    const uint8_t nModelCode = CtrIdToModelCode(ACtrId);
    const bool fELock = TCvtProto::ELockFromModelCode(nModelCode);
    const uint16_t nTivrel = TCvtProto::TivrelAddressFromCtrId(ACtrId);

    uint8_t nInfoModel = 0, nInfoAddr = 0, nInfoLines = 0;
    uint16_t nFwVersion = 0;
    bool fBoot = false;
    if (!TrySendGetCtrInfoByTivrelAddr(nTivrel, fELock, nInfoModel, nInfoAddr, nFwVersion, nInfoLines, fBoot,
                                       RequestTries()))
        return false;
    // A controller already in its bootloader, perhaps after an interrupted update, is not told to
    // enter it again.
    if (!fBoot) {
        const bool fAdv = AdvancedMode();
        Prot().StartCtrProg(nTivrel);
        for (int32_t i = 0; i < std::max<int32_t>(1, RequestTries()) && !fBoot; ++i) {
            if (SendRequest(fAdv ? RequestTO() : kCtrProgTO, fAdv ? RequestTries() : kCtrProgTries, true))
                fBoot = IsBootAnswer(Prot().m_rInBody);
            else if (m_nLastError != ZR_E_CTRNOTFOUND)
                throw ECvtError(m_nLastError);
        }
        if (!fBoot) {
            m_nLastError = ZR_E_FW_NOBOOTLOADER;
            return false;
        }
    }
    _Delay(100);
    // Late answers to the start request must not be read as the controller's first block request.
    m_oPort->Clear(true, true);
    pCmd->m_nCurrent = 1;
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("Start flashing"));
    if (!CtrFlashLoop(nTivrel, aPayload, AInfoLine))
        return false;
    return WaitCtrFirmwareStart(ACtrId, nTivrel, fELock);
}

// The controller leads: it asks for blocks and information lines until it sends a result. False is
// a definite failure with its code in m_nLastError; true means success or a used-up budget, which
// WaitCtrFirmwareStart then settles.
bool TCvtThread::CtrFlashLoop(uint16_t ATivrel, const QByteArray& APayload, const QByteArray& AInfoLine)
{
    TCvtCmd* pCmd = m_pCurrCmd;
    const auto nA = uint32_t(APayload.size());
    int nBudget = kCtrFailBudget;
    // True while data just sent is still to be answered. That answer carries the controller's next
    // request, so NextCtrProg is not sent in between; after a failure or a busy answer it is sent
    // again.
    bool fOutstanding = false;
    const auto Fail = [this](HRESULT ACode) {
        m_nLastError = ACode;
        return false;
    };
    while (nBudget > 0) {
        if (!fOutstanding) {
            Prot().NextCtrProg(ATivrel);
            SendPort(Prot().m_rOutData.Data(), Prot().m_rOutData.Size(), RequestTO(), true);
        }
        fOutstanding = false;
        const bool fGot = ReceivePort([this] { return Prot().GrabPack(m_oPort->m_rIn, true); }, RequestTO(), true)
                          && Succeeded(Prot().m_nCvtError);
        const TByteBuffer& rBody = Prot().m_rInBody;
        if (!fGot || rBody.IsEmpty()) {
            m_nLastError = ZR_E_BADANSWER;
            --nBudget;
            continue;
        }
        if (IsBootAnswer(rBody)) {
            nBudget = kCtrFailBudget;
            continue;
        }
        switch (rBody[0]) {
        case kCtrAskBlock: {
            if (rBody.Size() < 5)
                return Fail(ZR_E_BADANSWER);
            // The offset has three bytes, lowest first, and the size one: the body 01 00 02 00 80
            // asks for 128 bytes at offset 512.
            const uint32_t nOffset = uint32_t(rBody[1]) | (uint32_t(rBody[2]) << 8) | (uint32_t(rBody[3]) << 16);
            const uint8_t nSize = rBody[4];
            if (IsLoggable(TLogLevel::llDebug))
                AddLog(TLogMsgType::lmInfo, Format(QStringLiteral("Block# %d, size %d"), {nOffset, nSize}));
            // Added in 64 bits so that the sum cannot wrap. A block ending exactly at the
            // payload's end is allowed.
            if (uint64_t(nOffset) + nSize > nA)
                return Fail(ZR_E_FW_SIZE);
            Prot().ProgData(ATivrel, nOffset, reinterpret_cast<const uint8_t*>(APayload.constData()) + nOffset, nSize);
            SendPort(Prot().m_rOutData.Data(), Prot().m_rOutData.Size(), RequestTO(), true);
            fOutstanding = true;
            pCmd->m_nCurrent = int32_t(nOffset + 1);
            break;
        }
        case kCtrAskInfoLine:
            if (rBody.Size() < 2)
                return Fail(ZR_E_BADANSWER);
            Prot().ProgInfoLine(ATivrel, rBody[1], AInfoLine.constData(), int32_t(AInfoLine.size()));
            SendPort(Prot().m_rOutData.Data(), Prot().m_rOutData.Size(), RequestTO(), true);
            fOutstanding = true;
            pCmd->m_nCurrent = int32_t(nA + 1);
            break;
        case kCtrBusy:
            // A busy controller is asked again after the pause. This counts as a good answer and
            // restores the budget, so a long erase does not use it up.
            _Delay(kCtrBusyDelay);
            break;
        case kCtrResult: {
            if (rBody.Size() < 2)
                return Fail(ZR_E_BADANSWER);
            const uint8_t nResult = rBody[1];
            if (nResult == 0) {
                if (IsLoggable(TLogLevel::llDebug))
                    AddLog(TLogMsgType::lmInfo, QStringLiteral("Flashing is complete"));
                return true;
            }
            if (IsLoggable(TLogLevel::llError))
                AddLog(TLogMsgType::lmError, Format(QStringLiteral("Flashing error %d"), {nResult}));
            return Fail(CtrFlashResultCode(nResult));
        }
        default:
            m_nLastError = ZR_E_BADANSWER;
            --nBudget;
            continue;
        }
        // Reached by the answers that were understood; the failures above skip it with continue.
        // Three unusable answers in a row therefore end the loop, while scattered ones do not.
        nBudget = kCtrFailBudget;
    }
    // Out of budget: whether the new firmware runs decides.
    return true;
}

// Asks for the controller up to 20 times with a pause between rounds, as it may be silent while it
// restarts. The first accepted answer counts as running firmware.
bool TCvtThread::WaitCtrFirmwareStart(uint32_t ACtrId, uint16_t ATivrel, bool AELock)
{
    TCvtCmd* pCmd = m_pCurrCmd;
    if (IsLoggable(TLogLevel::llDebug))
        AddLog(TLogMsgType::lmInfo, QStringLiteral("Waiting for the firmware to start..."));
    _Delay(1000);
    for (int i = 0; i < kStartChecks; ++i) {
        Prot().CheckCtrAddressByTivrelAddr(ATivrel, AELock);
        if (SendRequest(kStartCheckTO, kStartCheckTries, true)) {
            pCmd->m_nCurrent = pCmd->m_nTotal.load();
            m_nLastError = S_OK;
            if (IsLoggable(TLogLevel::llDebug))
                AddLog(TLogMsgType::lmInfo, QStringLiteral("Firmware is running"));
            StoreNewCtrFirmware(ACtrId, ATivrel, AELock);
            // Set again because the query in StoreNewCtrFirmware may have left an error. The
            // update itself has succeeded, and DoCmdSetFirmwareCtr ends the command with this
            // value.
            m_nLastError = S_OK;
            return true;
        }
        // The low four bits are ignored, so a group of 16 codes counts as converter errors. These
        // and a missing answer lead to another round; other errors stop the wait.
        const bool fCvtError = (uint32_t(m_nLastError) & 0xFFFFFFF0u) == uint32_t(ZR_E_CVTERROR);
        if (m_nLastError != ZR_E_NOANSWER && !fCvtError)
            return false;
        _Delay(200);
    }
    m_nLastError = ZR_E_FW_NOTRUNNING;
    if (IsLoggable(TLogLevel::llError))
        AddLog(TLogMsgType::lmError, QStringLiteral("Failed to start firmware"));
    return false;
}

// Brings the scan entry up to date with the version the controller now reports. A controller not
// in the scan list is left to a new scan, if searching is on; a failed query leaves the old entry
// in place.
void TCvtThread::StoreNewCtrFirmware(uint32_t ACtrId, uint16_t ATivrel, bool AELock)
{
    TScanCtrInfo* pInfo = GetScanCtrInfoByCtrId(ACtrId);
    if (pInfo == nullptr) {
        if (CtrSearch())
            SetFlag(TThreadFlag::ftNeedScanCtrs, true);
        return;
    }
    uint8_t nModelCode = 0, nAddr = 0, nLines = 0;
    uint16_t nFwVersion = 0;
    bool fBoot = false;
    if (!TrySendGetCtrInfoByTivrelAddr(ATivrel, AELock, nModelCode, nAddr, nFwVersion, nLines, fBoot, RequestTries()))
        return;
    TScanCtrInfo r;
    {
        TCSLock oLock(m_oCS);
        // Copied under the lock so that the values handed back belong together. The version alone
        // is replaced; the rest returns as it was.
        r = *pInfo;
    }
    if (SetScanCtrInfo(pInfo, r.m_nModel, r.m_nModelCode, r.m_nAddress, r.m_nSn, nFwVersion, r.m_nBankSize,
                       r.m_nPassPoint, r.m_nInitCtrFlags, r.m_nCtrFlags, true))
        PassScanCtrInfoToCtr(pInfo, false);
}
