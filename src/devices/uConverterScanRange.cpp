// The range scan of a converter thread: a halving search over serial-number ranges, for converters
// whose controllers answer a "who is in this range" question.

#include "devices/uConverter.h"

#include "devices/uCvtProto.h"
#include "devices/uDevSettings.h"

#include <algorithm>

namespace {

constexpr uint8_t kProbeNetCtr = 0x25;
constexpr uint8_t kProbeELock = 0x30;
constexpr uint8_t kVoskModelCode = 0x27;

} // namespace

// Runs one pass for network controllers and one for locks, each only if its device kind is
// enabled. A pass asks range after range, narrows down those that answer, and hands each single
// serial number to IdentifyRangeSn. What that gathers in s decides the ending: fall back to
// polling, or drop lost records and perhaps reassign addresses.
void TCvtThread::_DoRangeScanCtrs()
{
    const TDevSettings rSet = GetDevSettings();
    TRangeScanState s;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap)
            s.aSnapshot.push_back(oInfo.get());
    }
    // Network controllers come before locks, and each group is in order of serial number.
    std::sort(s.aSnapshot.begin(), s.aSnapshot.end(), [](const TScanCtrInfo* a, const TScanCtrInfo* b) {
        const bool la = TCvtProto::ELockFromModelCode(a->m_nModelCode);
        const bool lb = TCvtProto::ELockFromModelCode(b->m_nModelCode);
        return la != lb ? lb : a->m_nSn < b->m_nSn;
    });
    // A zero setting means the ordinary request timeout.
    const uint32_t nRangeTO = rSet.m_nScanRangeTO > 0 ? rSet.m_nScanRangeTO : RequestTO();
    for (const bool fELock : {false, true}) {
        if (!m_nScanDevs.Contains(fELock ? TCvtScanDevice::csdELock : TCvtScanDevice::csdNetController))
            continue;
        uint16_t nBeg = 0, nEnd = 0;
        TCvtProto::InitScanRangeAddrs(nBeg, nEnd);
        bool fNarrowing = false;
        for (;;) {
            // Checked before each question so that a stopping thread need not finish the pass. The
            // exception also skips the removal of lost records, which would be wrong after a
            // partial scan.
            if (m_fTerminated.load())
                throw EAbort();
            int nStep;
            if (SendScanRange(nBeg, nEnd, fELock, nRangeTO)) {
                // For example, a wide range answers, giving step 0; a silent range after it gives
                // step 1 because narrowing is on. Once a single serial number is reached, answered
                // or silent, narrowing ends and the step is 8.
                fNarrowing = true;
                if (nBeg == nEnd) {
                    fNarrowing = false;
                    uint8_t nModelCode = 0;
                    if (IdentifyRangeSn(nBeg, fELock ? kProbeELock : kProbeNetCtr, s, nModelCode) &&
                        nModelCode == kVoskModelCode) {
                        // This model can report further controllers, numbered from 1 to nCount.
                        // When it reports busy, none are read. Results of the inner calls are
                        // ignored, so one that fails does not stop the rest.
                        bool fBusy = false;
                        uint8_t nCount = 0;
                        SendScanVoskNetCtrs(nBeg, fBusy, nCount);
                        for (uint8_t i = 1; !fBusy && i <= nCount; ++i) {
                            uint16_t nSn = 0;
                            SendGetVoskNetCtrSn(nBeg, i, nSn);
                            uint8_t nMc = 0;
                            IdentifyRangeSn(nSn, kProbeNetCtr, s, nMc);
                        }
                    }
                    nStep = 8;
                } else {
                    nStep = 0;
                }
            } else {
                // 0xFFFF is the highest 16-bit serial number, so silence up to it leaves nothing
                // further to ask.
                if (nEnd == 0xFFFF)
                    break;
                if (nBeg == nEnd)
                    fNarrowing = false;
                nStep = fNarrowing ? 1 : 8;
            }
            TCvtProto::GetNextScanRangeAddr(nStep, nBeg, nEnd);
        }
    }
    // fFoundAny is set only by a successful IdentifyRangeSn, so a range that answered without
    // being identified does not count. The return skips RemoveLostCtrs and EndScan, leaving the
    // scan open for the polling.
    if (!s.fFoundAny && m_nCtrScanMethod == TCtrScanMethod::ctrsmAuto) {
        // Nothing answered the range questions: poll the addresses within the same scan.
        TCSLock oLock(m_oCS);
        m_nScanCtrsMode = TScanCtrsMode::scmPoolAddrs;
        m_nScanCtrAddr = 0;
        StartDelay(0);
        return;
    }
    // Must follow both passes, as IdentifyRangeSn clears m_fDeleted on each record it confirms
    // along the way.
    RemoveLostCtrs();
    if (!s.fAddrsFine && rSet.m_fReassignAddrs)
        _ReassignScanCtrs();
    EndScan(false);
}

// Confirms a known controller by reading its clock, or questions an unknown one and enters it in
// the table. On failure VState and VModelCode stay as they were.
bool TCvtThread::IdentifyRangeSn(uint16_t ASn, uint8_t AProbeModelCode, TRangeScanState& VState, uint8_t& VModelCode)
{
    const bool fELock = TCvtProto::ELockFromModelCode(AProbeModelCode);
    // The device kind is compared as well as the number, so a lock and a network controller with
    // the same serial number are not confused.
    const auto it = std::find_if(VState.aSnapshot.begin(), VState.aSnapshot.end(), [&](const TScanCtrInfo* p) {
        return TCvtProto::ELockFromModelCode(p->m_nModelCode) == fELock && p->m_nSn == int32_t(ASn);
    });
    TScanCtrInfo* pInfo = nullptr;
    if (it != VState.aSnapshot.end()) {
        pInfo = *it;
        bool fChanged = false;
        if (!ReadScanCtrRtc(pInfo, true, fChanged))
            return false;
        TCSLock oLock(m_oCS);
        pInfo->m_fDeleted = false;
        VModelCode = pInfo->m_nModelCode;
    } else {
        uint8_t nModelCode = 0, nAddr = 0, nLines = 0;
        uint16_t nFw = 0;
        bool fBoot = false;
        // This reply supplies the address that the version question below is sent to.
        if (!TrySendGetCtrInfoByTivrelAddr(ASn, fELock, nModelCode, nAddr, nFw, nLines, fBoot, RequestTries()))
            return false;
        uint32_t nBankSize = 0;
        TCtrFlags nFlags;
        TPassPointType nPassPoint = TPassPointType::pptUndef;
        if (!TrySendGetCtrVersion(nAddr, RequestTO(), RequestTries(), nBankSize, nFlags, nPassPoint))
            return false;
        TCtrFlags nMask = TCvtThread::DefaultInitCtrFlags();
        _CorrectCtrFlags(nModelCode, nFw, nMask, nFlags);
        uint32_t nId = 0;
        if (!TryMakeCtrId(nModelCode, ASn, nAddr, nId))
            return false;
        bool fNew = false;
        bool fChanged = SetScanCtrInfoById(nId, CtrModelCodeToModel(nModelCode, nBankSize), nModelCode, nAddr, ASn, nFw,
                                           nBankSize, nPassPoint, nMask, nFlags, pInfo, fNew);
        bool fRtc = false;
        // A failed clock read is ignored here, since the controller has already answered two
        // questions. For a known record above, that read is the only proof of presence.
        ReadScanCtrRtc(pInfo, false, fRtc);
        if (fChanged || fRtc || fNew) {
            Notify(TCvtNotification::cvtnScanCtrsChanged);
            PassScanCtrInfoToCtr(pInfo, fNew);
        }
        TCSLock oLock(m_oCS);
        pInfo->m_fDeleted = false;
        VModelCode = nModelCode;
    }
    VState.fFoundAny = true;
    uint8_t nAddr;
    {
        TCSLock oLock(m_oCS);
        nAddr = pInfo->m_nAddress;
    }
    // Addresses are fine while they are unique and lie from m_nScanMinAddr up to, but not
    // including, m_nScanEndAddr. A second controller at address 5 finds aSeen[5] set. The test
    // must come before the mark below, or each controller would clash with itself.
    if (VState.fAddrsFine && (VState.aSeen[nAddr] || nAddr < m_nScanMinAddr || nAddr >= m_nScanEndAddr))
        VState.fAddrsFine = false;
    VState.aSeen[nAddr] = true;
    return true;
}
