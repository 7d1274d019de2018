// The request layer of the converter thread: one controller request built with the protocol
// object, sent, and its answer decoded. The Send operations raise ECvtError for every failure; the
// TrySend operations return false for the codes that mean the controller did not answer or is not
// there. Everything runs on the converter thread.

#include "devices/uAdvancedProto.h"
#include "devices/uConverter.h"
#include "devices/uPortanProto.h"
#include "platform/uTick.h"

namespace {

// These opcodes go to CtrCmd with a null payload of size 0. They are part of the protocol spoken
// with the controllers, so the numbers cannot be changed here alone.
constexpr uint8_t OpCtrReset = 11;
constexpr uint8_t OpConfig = 13;
constexpr uint8_t OpEcState = 17;
constexpr uint8_t OpFireParams = 19;
constexpr uint8_t OpSecurityParams = 21;
constexpr uint8_t OpCtrMode = 22;

} // namespace

namespace {

// Being noreturn, it lets a caller go straight on after a failed check: Prot() dereferences the
// protocol pointer right behind the null test without an else branch.
[[noreturn]] void Raise(HRESULT AError)
{
    throw ECvtError(AError);
}

} // namespace

// The helpers below keep m_nLastError in step with what they raise.
#define CVT_RAISE() Raise(m_nLastError)
// The error is stored before the throw, so a handler that catches ECvtError and code that reads
// m_nLastError see the same code. The do/while(false) shell makes the expansion a single
// statement, which lets it stand under an if without braces.
#define CVT_BAD_ANSWER()                                                                                               \
    do {                                                                                                               \
        m_nLastError = ZR_E_BADANSWER;                                                                                 \
        Raise(m_nLastError);                                                                                           \
    } while (false)
// CheckNack judges the answer the protocol object holds at that moment, so this belongs after a
// successful SendRequest; placed earlier it would judge the answer to a previous request. It
// serves commands whose answer carries no values to decode.
#define CVT_CHECK_NACK()                                                                                               \
    do {                                                                                                               \
        if (Prot().CheckNack()) {                                                                                      \
            m_nLastError = ZR_E_CTRNACK;                                                                               \
            Raise(m_nLastError);                                                                                       \
        }                                                                                                              \
    } while (false)

// Gives access to the protocol object or raises ZR_E_CVTNOTCONNECTED. The request builders go
// through it, so a TrySend operation that starts with Prot() also raises, rather than returning
// false, when there is no protocol object.
TCvtProto& TCvtThread::Prot()
{
    if (!m_oProt) {
        m_nLastError = ZR_E_CVTNOTCONNECTED;
        Raise(m_nLastError);
    }
    return *m_oProt;
}

// Sends the request that the protocol object has already built into m_rOutData, using the
// configured timeout and number of tries. On false the reason is in m_nLastError. The request must
// be built just before the call, because the buffer is shared by all operations.
bool TCvtThread::SendRequest()
{
    int32_t nTries;
    uint32_t nTimeOut;
    {
        // The settings are copied under the lock and the lock is released before the port is used;
        // holding it through the waits would block other threads for up to the timeout of each
        // try.
        TCSLock oLock(m_oCS);
        nTries = m_nRequestTries;
        nTimeOut = m_nRequestTO;
    }
    if (!m_oProt || !m_oPort) {
        m_nLastError = ZR_E_CVTNOTCONNECTED;
        return false;
    }
    // A setting of zero or less still gives one attempt. With 3 tries, silence on the first and an
    // answer on the second, the request goes out twice.
    for (int32_t nTry = 0; nTry < std::max<int32_t>(1, nTries); ++nTry) {
        SendPort(Prot().m_rOutData.Data(), Prot().m_rOutData.Size(), nTimeOut, true);
        // GrabPack serves as the end condition of the wait: it is called on the received bytes
        // until it reports a pack.
        if (ReceivePort([this] { return Prot().GrabPack(m_oPort->m_rIn, true); }, nTimeOut, true)) {
            // An answer that carries an error also ends the loop. Repeats are for silence; a
            // converter that reported a failure is not asked again.
            m_nLastError = Prot().m_nCvtError;
            return Succeeded(m_nLastError);
        }
        m_nLastError = ZR_E_NOANSWER;
        // Drops what a late or broken answer left in the port, so that the next try does not read
        // it as its own answer.
        m_oPort->Clear(true, true);
    }
    return false;
}

// The same exchange with timeout and tries chosen by the caller, for scans that need short waits
// and for writes that must go out once. AResponse is handed on to GrabPack.
bool TCvtThread::SendRequest(uint32_t ATimeOut, int32_t ATries, bool AResponse)
{
    if (!m_oProt || !m_oPort) {
        m_nLastError = ZR_E_CVTNOTCONNECTED;
        return false;
    }
    for (int32_t nTry = 0; nTry < std::max<int32_t>(1, ATries); ++nTry) {
        SendPort(Prot().m_rOutData.Data(), Prot().m_rOutData.Size(), ATimeOut, true);
        if (ReceivePort([this, AResponse] { return Prot().GrabPack(m_oPort->m_rIn, AResponse); }, ATimeOut, true)) {
            m_nLastError = Prot().m_nCvtError;
            return Succeeded(m_nLastError);
        }
        m_nLastError = ZR_E_NOANSWER;
    }
    return false;
}

// Raises nothing for a failed exchange or an undecodable answer: both give false with the code in
// m_nLastError. The polling scan takes false as an address where nobody was found.
bool TCvtThread::TrySendGetCtrVersion(uint8_t AAddress, uint32_t ATimeOut, int32_t ATries, uint32_t& VBankSize,
                                      TCtrFlags& VCtrFlags, TPassPointType& VPassPoint)
{
    Prot().GetCtrVersion(AAddress);
    if (!SendRequest(ATimeOut, ATries, true))
        return false;
    if (!Prot().DecodeGetCtrVersion(VBankSize, VCtrFlags, VPassPoint)) {
        m_nLastError = ZR_E_BADANSWER;
        return false;
    }
    return true;
}

// Addresses a controller by the 16-bit number ATivrelAddr instead of its bus address. The caller
// sets the number of tries, while the timeout is the configured one.
bool TCvtThread::TrySendGetCtrInfoByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t& VModelCode,
                                               uint8_t& VAddress, uint16_t& VFwVersion, uint8_t& VInfoLines,
                                               bool& VBootMode, int32_t ATries)
{
    Prot().GetCtrInfoByTivrelAddr(ATivrelAddr, AELock);
    if (!SendRequest(RequestTO(), ATries, true)) {
        // Silence and "not found" are ordinary results of a search and give false. Other codes
        // point to trouble with the converter or the port and are raised.
        if (m_nLastError == ZR_E_CTRNOTFOUND || m_nLastError == ZR_E_NOANSWER)
            return false;
        CVT_RAISE();
    }
    if (!Prot().DecodeCtrInfoByTivrelAddr(VModelCode, VAddress, VFwVersion, VInfoLines, VBootMode))
        CVT_BAD_ANSWER();
    return true;
}

void TCvtThread::SendGetCtrInfoLine(uint16_t ATivrelAddr, bool AELock, uint8_t ALineN, QString& VLine)
{
    Prot().GetCtrLine(ATivrelAddr, AELock, ALineN);
    if (!SendRequest())
        CVT_RAISE();
    // The decoder needs the converter model as well, because the line is turned into text here and
    // not by the caller.
    if (!Prot().DecodeCtrLine(VLine, Model()))
        CVT_BAD_ANSWER();
}

void TCvtThread::SendSetCtrAddrByTivrelAddr(uint16_t ATivrelAddr, bool AELock, uint8_t ANewAddress)
{
    Prot().SetCtrAddressByTivrelAddr(ATivrelAddr, AELock, ANewAddress);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeSetCtrAddressByTivrelAddr())
        CVT_BAD_ANSWER();
}

// Changes the address by writing it into the controller's memory, for controllers that cannot be
// addressed by serial number. The three writes go to the old address, and the reset comes last. If
// one write raises, the later ones and the reset are not sent.
void TCvtThread::SendSetCtrAddr(uint8_t AAddress, uint8_t ANewAddress, uint8_t AModelCode)
{
    const uint8_t nWriteCmd = TCvtProto::WriteCmdFromModelCode(AModelCode);
    // The place of the address byte depends on the model: offset 0x30 for models that
    // ELockFromModelCode accepts, 0x20 for the others. The same offset is used in all three
    // writes.
    const uint16_t nOffset = TCvtProto::ELockFromModelCode(AModelCode) ? 0x30 : 0x20;
    SendCtrWrite(AAddress, nWriteCmd, 0, 0xD0, nOffset, &ANewAddress, 1);
    SendCtrWrite(AAddress, nWriteCmd, 0, 0xA0, nOffset, &ANewAddress, 1);
    SendCtrWrite(AAddress, nWriteCmd, 1, 0xA0, nOffset, &ANewAddress, 1);
    SendCtrReset(AAddress);
}

void TCvtThread::SendCtrReset(uint8_t AAddress)
{
    Prot().CtrCmd(AAddress, OpCtrReset, nullptr, 0);
    if (!SendRequest())
        CVT_RAISE();
}

// Asks with the bare opcode, whereas SendSetCtrMode has its own builder and decoder. The output
// arguments are meaningful only when the call returns without raising.
void TCvtThread::SendGetCtrMode(uint8_t AAddress, TCtrMode& VCtrMode, uint8_t& VActFlags)
{
    Prot().CtrCmd(AAddress, OpCtrMode, nullptr, 0);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeGetCtrMode(VCtrMode, VActFlags))
        CVT_BAD_ANSWER();
}

void TCvtThread::SendSetCtrMode(uint8_t AAddress, TCtrMode ACtrMode)
{
    Prot().SetCtrMode(AAddress, ACtrMode);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeSetCtrMode())
        CVT_BAD_ANSWER();
}

// AExit is passed through to the request builder. The answer carries no values, so acceptance is
// told by the NACK check alone.
void TCvtThread::SendOpenDoor(uint8_t AAddress, bool AExit)
{
    Prot().OpenDoor(AAddress, AExit);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendGetFireParams(uint8_t AAddress, uint8_t& VSrcFlags, uint8_t& VLimitTemp, uint8_t& VState,
                                   uint8_t& VTemperature)
{
    Prot().CtrCmd(AAddress, OpFireParams, nullptr, 0);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeGetFireParams(VSrcFlags, VLimitTemp, VState, VTemperature))
        CVT_BAD_ANSWER();
}

// The answer to the write has the layout of the read answer, so the same decoder is used and the
// caller gets the fresh state and temperature without a second request.
void TCvtThread::SendSetFireParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t ALimitTemp, uint8_t& VState,
                                   uint8_t& VTemperature)
{
    Prot().SetFireParams(AAddress, ASrcFlags, ALimitTemp);
    if (!SendRequest())
        CVT_RAISE();
    // The decoder also returns the source flags and the limit. They are received into locals and
    // dropped, since the caller has just supplied these values.
    uint8_t nSrcFlags = 0, nLimitTemp = 0;
    if (!Prot().DecodeGetFireParams(nSrcFlags, nLimitTemp, VState, VTemperature))
        CVT_BAD_ANSWER();
}

void TCvtThread::SendSetFireMode(uint8_t AAddress, bool AOn)
{
    Prot().SetFireMode(AAddress, AOn);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendGetSecurityParams(uint8_t AAddress, uint8_t& VSrcFlags, uint8_t& VAlarmTime, uint8_t& VState)
{
    Prot().CtrCmd(AAddress, OpSecurityParams, nullptr, 0);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeGetSecurityParams(VSrcFlags, VAlarmTime, VState))
        CVT_BAD_ANSWER();
}

// Works like SendSetFireParams: the answer is decoded as a read answer, and just the state is
// handed back.
void TCvtThread::SendSetSecurityParams(uint8_t AAddress, uint8_t ASrcFlags, uint8_t AAlarmTime, uint8_t& VState)
{
    Prot().SetSecurityParams(AAddress, ASrcFlags, AAlarmTime);
    if (!SendRequest())
        CVT_RAISE();
    uint8_t nSrcFlags = 0, nAlarmTime = 0;
    if (!Prot().DecodeGetSecurityParams(nSrcFlags, nAlarmTime, VState))
        CVT_BAD_ANSWER();
}

void TCvtThread::SendSetSecurityMode(uint8_t AAddress, bool AOn)
{
    Prot().SetSecurityMode(AAddress, AOn);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendSetAlarmMode(uint8_t AAddress, bool AOn)
{
    Prot().SetAlarmMode(AAddress, AOn);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendSetEcPower(uint8_t AAddress, bool AOn)
{
    Prot().SetEcPower(AAddress, AOn);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendGetEcState(uint8_t AAddress, uint8_t& VState, uint8_t& VConfig, uint8_t& VDelaySec)
{
    Prot().CtrCmd(AAddress, OpEcState, nullptr, 0);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeGetEcState(VState, VConfig, VDelaySec))
        CVT_BAD_ANSWER();
}

// The body is copied out undecoded with whatever length it has, so interpreting it and checking
// its size is up to the caller. The copy stays valid after later requests.
void TCvtThread::SendGetCtrConfig(uint8_t AAddress, QByteArray& VData)
{
    Prot().CtrCmd(AAddress, OpConfig, nullptr, 0);
    if (!SendRequest())
        CVT_RAISE();
    VData = Prot().m_rInBody.ToBytes();
}

void TCvtThread::SendSetCtrConfig(uint8_t AAddress, const uint8_t* AData, int32_t ASize)
{
    Prot().SetCtrConfig(AAddress, AData, ASize);
    if (!SendRequest())
        CVT_RAISE();
}

// VData points into the protocol object's answer body and is not a copy. Use or copy the bytes
// before the next request goes out. On false VData is left untouched.
bool TCvtThread::TrySendCtrRead(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                                uint8_t ACount, const uint8_t*& VData)
{
    Prot().CtrRead(AAddress, AReadCmd, ABank, AArea, AOffset, ACount);
    // A refusal fails the request already; in advanced mode it is a body too short for the data.
    if (!SendRequest())
        return false;
    // At least ACount bytes must be present, since the caller reads that many through the bare
    // pointer. A longer body is accepted.
    if (Prot().m_rInBody.Size() < ACount) {
        m_nLastError = ZR_E_BADANSWER;
        return false;
    }
    VData = Prot().m_rInBody.Data();
    return true;
}

// The raising form of TrySendCtrRead. The same rule holds for the lifetime of VData.
void TCvtThread::SendCtrRead(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                             uint8_t ACount, const uint8_t*& VData)
{
    if (!TrySendCtrRead(AAddress, AReadCmd, ABank, AArea, AOffset, ACount, VData))
        CVT_RAISE();
}

// The count is a uint8_t, so one call writes at most 255 bytes; longer data has to be split by the
// caller.
void TCvtThread::SendCtrWrite(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABank, uint8_t AArea, uint16_t AOffset,
                              const uint8_t* AData, uint8_t ACount)
{
    Prot().CtrWrite(AAddress, AWriteCmd, ABank, AArea, AOffset, AData, ACount);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendSetOldEmergOpen(uint8_t AAddress, uint8_t AWriteCmd, bool AOn)
{
    Prot().SetOldEmergOpen(AAddress, AWriteCmd, AOn);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

// Reads clock, event pointers and last key in one request. Returns false for a controller that is
// silent or not found and raises for the rest.
bool TCvtThread::TrySendReadRtcParameters(uint8_t AAddress, uint8_t AReadCmd, TCtrFlags ACtrFlags, TCtrClock& VTime,
                                          bool& VClockStopped, uint16_t& VEvWrAddr, uint16_t& VEvRdAddr,
                                          TKeyNum& VLastNum, bool* VOldEmergOpen)
{
    // The emergency state is requested when the caller wants it and the controller has the old
    // command. Otherwise the decoder gets a null pointer and the caller's variable keeps its
    // value, so it should be initialised beforehand.
    const bool fEmerg = VOldEmergOpen != nullptr && ACtrFlags.Contains(TCtrFlag::ctrfOldEmergOpen);
    Prot().ReadRtcParameters(AAddress, AReadCmd, fEmerg);
    if (!SendRequest()) {
        if (m_nLastError == ZR_E_CTRNOTFOUND || m_nLastError == ZR_E_NOANSWER)
            return false;
        CVT_RAISE();
    }
    if (!Prot().DecodeReadRtcParameters(ACtrFlags.Contains(TCtrFlag::ctrfWiegand), VTime, VClockStopped, VEvWrAddr,
                                        VEvRdAddr, VLastNum, fEmerg ? VOldEmergOpen : nullptr))
        CVT_BAD_ANSWER();
    return true;
}

void TCvtThread::SendWriteClock(uint8_t AAddress, uint8_t AWriteCmd, const QDateTime& ATime, bool AStopped)
{
    Prot().WriteClock(AAddress, AWriteCmd, ATime, AStopped);
    // One attempt, whatever the configured number of tries. The request holds a fixed time, and a
    // repeat after a timeout would set the clock late by the length of that wait.
    if (!SendRequest(RequestTO(), 1, true))
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendWriteEventAddrs(uint8_t AAddress, uint8_t AWriteCmd, uint16_t AWriteAddr, uint16_t AReadAddr)
{
    Prot().WriteEventAddrs(AAddress, AWriteCmd, AWriteAddr, AReadAddr);
    // Sent once as well, with the configured timeout; a silent controller raises at once instead
    // of being written a second time.
    if (!SendRequest(RequestTO(), 1, true))
        CVT_RAISE();
    CVT_CHECK_NACK();
}

void TCvtThread::SendReadKeyTopAddr(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN, uint16_t& VAddr)
{
    Prot().ReadKeyTopAddr(AAddress, AReadCmd, ABankN);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeReadKeyTopAddr(VAddr))
        CVT_BAD_ANSWER();
}

// The controller's flags go to the decoder along with the answer, and VBigTime reports the time
// format that the three values were read in.
void TCvtThread::SendReadLockTimes(uint8_t AAddress, uint8_t AReadCmd, uint8_t ABankN, TCtrFlags ACtrFlags,
                                   uint16_t& VOpen, uint16_t& VControlClose, uint16_t& VControlOpen, bool& VBigTime)
{
    Prot().ReadLockTimes(AAddress, AReadCmd, ABankN);
    if (!SendRequest())
        CVT_RAISE();
    if (!Prot().DecodeReadLockTimes(ACtrFlags, VOpen, VControlClose, VControlOpen, VBigTime))
        CVT_BAD_ANSWER();
}

void TCvtThread::SendWriteLockTimes(uint8_t AAddress, uint8_t AWriteCmd, uint8_t ABankN, uint16_t AOpen,
                                    uint16_t AControlClose, uint16_t AControlOpen, bool ABigTime)
{
    Prot().WriteLockTimes(AAddress, AWriteCmd, ABankN, AOpen, AControlClose, AControlOpen, ABigTime);
    if (!SendRequest())
        CVT_RAISE();
    CVT_CHECK_NACK();
}

bool TCvtThread::TrySendAdvExtAsk(uint8_t AAddress, TCtrMode& VCtrMode, uint8_t& VClockSecond, uint8_t& V12V,
                                  uint8_t& VTemperature, uint8_t& VCR2032V, uint8_t& VState)
{
    Prot().ExtAsk(AAddress);
    if (!SendRequest()) {
        // Here "not found" alone gives false. Unlike in TrySendReadRtcParameters, silence is
        // raised, since it means that the converter itself did not answer.
        if (m_nLastError == ZR_E_CTRNOTFOUND)
            return false;
        CVT_RAISE();
    }
    if (!Prot().DecodeExtAsk(VCtrMode, VClockSecond, V12V, VTemperature, VCR2032V, VState))
        CVT_BAD_ANSWER();
    return true;
}

void TCvtThread::SendAdvGetCtrs(std::array<uint8_t, 13>& VCtrBits)
{
    // The controller list exists in the advanced protocol alone. The cast also yields null when
    // there is no protocol object, so that case raises ZR_E_CVTMODE too.
    auto* pAdv = dynamic_cast<TAdvancedProto*>(m_oProt.get());
    if (pAdv == nullptr) {
        m_nLastError = ZR_E_CVTMODE;
        CVT_RAISE();
    }
    pAdv->GetCtrs();
    if (!SendRequest())
        CVT_RAISE();
    if (!pAdv->DecodeGetCtrs(VCtrBits))
        CVT_BAD_ANSWER();
}

// Needs the Portan protocol and raises ZR_E_CVTMODE under another one. The polling scan calls it
// up to twice for one address, with AELock false and then true.
bool TCvtThread::TrySendNormGetCtrInfo(uint8_t AAddress, bool AELock, uint8_t& VModelCode, uint32_t& VSn,
                                       uint16_t& VFwVersion, uint8_t& VLineCount, bool& VBootMode)
{
    auto* pPortan = dynamic_cast<TPortanProto*>(m_oProt.get());
    if (pPortan == nullptr) {
        m_nLastError = ZR_E_CVTMODE;
        CVT_RAISE();
    }
    pPortan->GetCtrInfo(AAddress, AELock);
    if (!SendRequest()) {
        if (m_nLastError == ZR_E_CTRNOTFOUND || m_nLastError == ZR_E_NOANSWER)
            return false;
        CVT_RAISE();
    }
    if (!pPortan->DecodeCtrInfo(VModelCode, VSn, VFwVersion, VLineCount, VBootMode))
        CVT_BAD_ANSWER();
    return true;
}

// Asks whether some controller has a serial number in the given range. It works on the port
// directly, without GrabPack and retries, because overlapping answers do not form a valid pack.
// True means that something answered, not how many.
bool TCvtThread::SendScanRange(uint16_t ABegSn, uint16_t AEndSn, bool AELock, uint32_t AScanRangeTO)
{
    auto* pPortan = dynamic_cast<TPortanProto*>(m_oProt.get());
    if (pPortan == nullptr || !m_oPort)
        return false;
    pPortan->ScanRange(ABegSn, AEndSn, AELock);
    SendPort(Prot().m_rOutData.Data(), Prot().m_rOutData.Size(), AScanRangeTO, true);
    // Any byte counts, even a garbled one: several controllers answer at once.
    if (!ReceivePort([] { return true; }, AScanRangeTO, true))
        return false;
    // The rest of the overlapping answers is thrown away; left in the port, it would be taken for
    // the start of the next answer.
    m_oPort->Clear(true, false);
    return true;
}

void TCvtThread::SendScanVoskNetCtrs(uint16_t ASn, bool& VBusy, uint8_t& VCtrCount)
{
    auto* pPortan = dynamic_cast<TPortanProto*>(m_oProt.get());
    if (pPortan == nullptr) {
        m_nLastError = ZR_E_CVTMODE;
        CVT_RAISE();
    }
    pPortan->ScanVoskNetCtrs(ASn);
    if (!SendRequest())
        CVT_RAISE();
    if (!pPortan->DecodeScanVoskNetCtrs(VBusy, VCtrCount))
        CVT_BAD_ANSWER();
}

// ACtrIdx selects one entry of the network, and its serial number comes back in VCtrSn.
// SendScanVoskNetCtrs supplies the number of entries.
void TCvtThread::SendGetVoskNetCtrSn(uint16_t AVoskNetSn, uint8_t ACtrIdx, uint16_t& VCtrSn)
{
    auto* pPortan = dynamic_cast<TPortanProto*>(m_oProt.get());
    if (pPortan == nullptr) {
        m_nLastError = ZR_E_CVTMODE;
        CVT_RAISE();
    }
    pPortan->GetVoskNetCtrSn(AVoskNetSn, ACtrIdx);
    if (!SendRequest())
        CVT_RAISE();
    if (!pPortan->DecodeGetVoskNetCtrSn(VCtrSn))
        CVT_BAD_ANSWER();
}

// A linear search in map order, so with two controllers on one address the first in the map wins.
// The lock covers the search, not the later use of the returned pointer.
TBController* TCvtThread::GetControllerByAddr(int32_t AAddress)
{
    TCSLock oLock(m_oCS);
    for (auto& [nId, pCtr] : m_oCtrMap)
        if (pCtr->m_nAddress == AAddress)
            return pCtr;
    return nullptr;
}
