// The controller's event ring: reading ranges, the keys events refer to, completing the events of a
// finished range, and the ring's write and read indexes.

#include "devices/uCtrData.h"
#include "devices/uCvtProto.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Records that fit in one request. ReadEventBlock decodes eight bytes per record, so a 48-byte
// block carries six events.
constexpr int kMaxEventBlock = CtrRec::MaxBlockBytes / CtrMem::EventSize;

// These events open a passage in FinishReadEvents: door events after one of them take over its
// direction and, if they have no settled key of their own, its key. ceKeyNumber is left out on
// purpose, since it only supplies the number for the ceKeyNotFound entry that follows it.
bool IsKeyEvent(TCtrEventType A)
{
    return A == TCtrEventType::ceKeyNotFound || A == TCtrEventType::ceKeyOpen || A == TCtrEventType::ceKeyAccess ||
           A == TCtrEventType::ceKeyDoorBlock;
}

// A button event breaks the link between a key event and later door events, because the door was
// then not opened with that key.
bool IsButtonEvent(TCtrEventType A)
{
    return A == TCtrEventType::ceButtonOpen || A == TCtrEventType::ceRemoteOpen ||
           A == TCtrEventType::ceButtonDoorBlock || A == TCtrEventType::ceButtonBlock;
}

// Events of the door itself. They name no person, so FinishReadEvents completes them from the last
// key event before them in the range.
bool IsDoorEvent(TCtrEventType A)
{
    return A == TCtrEventType::ceNoOpen || A == TCtrEventType::ceNoClose || A == TCtrEventType::cePassage ||
           A == TCtrEventType::ceDblPassage || A == TCtrEventType::ceOpen || A == TCtrEventType::ceClose;
}

} // namespace

// One request without wrap-around: AFirst + ACount must stay within the ring and ACount within
// kMaxEventBlock, since the byte count is narrowed to eight bits. The caller must not hold the
// converter's lock here.
void TCtrData::ReadEventBlock(int AFirst, int ACount, TCtrEvent* VEvents)
{
    const uint8_t* p = nullptr;
    m_pCvt->SendCtrRead(Addr(), m_oCtr.m_nReadCmd, CtrMem::EventBank, CtrMem::AreaBank,
                        uint16_t(AFirst * CtrMem::EventSize), uint8_t(ACount * CtrMem::EventSize), p);
    for (int i = 0; i < ACount; ++i) {
        // The record is assembled low byte first: bytes 34 12 followed by zeros give 0x1234.
        uint64_t v = 0;
        for (int b = 0; b < 8; ++b)
            v |= uint64_t(p[i * 8 + b]) << (8 * b);
        VEvents[i] = TCvtProto::DecodeCtrEvent(v, m_oCtr.m_nCtrFlags, m_oCtr.m_fOneReader, m_oCtr.m_fInvertReaders);
        if (Loggable(TLogLevel::llDebug))
            Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
                Format(QStringLiteral("Read event #%d %s"), {AFirst + i, VEvents[i].EventToLogStr()}));
    }
}

// Starts a read and runs its first portion. True means that ContinueReadEvents has to be called
// again; false means a refused range, nothing left to fetch, or a read that has already finished.
// Without AQuick the whole read is done before the return, so the result is then false.
bool TCtrData::StartReadEvents(int16_t AFirst, int16_t ACount, bool AQuick)
{
    const int16_t nLen = RingLen();
    if (nLen <= 0 || AFirst < 0 || AFirst >= nLen || ACount <= 0)
        return false;
    // Clamping to the ring's length keeps the range from visiting an entry twice.
    TCtrEventRange r{AFirst, std::min(ACount, nLen)};
    bool fPassed = false;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Only the valid entries at the front are cut off; FetchEvents steps over those further
        // in. With entries 10 and 11 valid, a request for five events from 10 becomes three from
        // 12.
        while (r.nCount != 0 && m_oCtr.m_aEvents[size_t(r.nIdx)].GetValid()) {
            r.nIdx = TCtrEventRange::GetNextIdx(r.nIdx, nLen);
            --r.nCount;
        }
        // A non-zero count in m_rReadEvents is the mark of a read in progress that StepReadEvents
        // and DoCmdReadEvents test. It is stored even when it is zero, which leaves no read open.
        m_oCtr.m_rReadEvents = r;
        // Entries read before (a page read the whole ring) are not fetched again: the fetch pointer
        // passes over them as a finished read would, or it would wait at them for ever.
        fPassed = r.nIdx != AFirst && m_oCtr.m_nEvReadIdx == AFirst;
        if (fPassed)
            m_oCtr.m_nEvReadIdx = r.nIdx;
    }
    if (fPassed)
        m_oCtr.Notify(TCtrNotification::ctrnNewEvents);
    if (r.nCount == 0)
        return false;
    Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
        Format(QStringLiteral("Start reading events #%d-%d (%d)"), {r.nIdx, (r.nIdx + r.nCount - 1) % nLen, r.nCount}));
    // The position, the remaining count and the phase flag live in the controller object, so a
    // quick read can stop after one request and resume here later.
    m_oCtr.m_nReadEvIt = uint16_t(r.nIdx);
    m_oCtr.m_nReadEvLeft = uint16_t(r.nCount);
    m_oCtr.m_fReadEvKeys = false;
    // Entries passed over count as done: with a total of five and three left, progress starts at
    // two.
    if (TCvtCmd* pCmd = m_pCvt->CurrCmd())
        pCmd->m_nCurrent = pCmd->m_nTotal - r.nCount;
    return ContinueReadEvents(AQuick);
}

// A read has two phases, first the events and then the key records they refer to. FetchEvents
// switches to the second phase and ReadEventKeys ends the read.
bool TCtrData::ContinueReadEvents(bool AQuick)
{
    bool fResult = false;
    if (m_oCtr.m_fReadEvKeys)
        ReadEventKeys(AQuick, fResult);
    else
        FetchEvents(AQuick, fResult);
    return fResult;
}

// Fetches the missing entries of the range block by block. With AQuick it returns after the first
// request, so that the converter thread gets back to its other work; entries that are already
// valid cost no request and do not end the step.
void TCtrData::FetchEvents(bool AQuick, bool& VResult)
{
    const int16_t nLen = RingLen();
    std::array<TCtrEvent, kMaxEventBlock> aBlock;
    bool fFetched = false;
    while (m_oCtr.m_nReadEvLeft != 0) {
        int n = 1;
        bool fValid;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            fValid = m_oCtr.m_aEvents[m_oCtr.m_nReadEvIt].GetValid();
        }
        if (fValid) {
            m_oCtr.m_nReadEvIt = uint16_t(TCtrEventRange::GetNextIdx(int16_t(m_oCtr.m_nReadEvIt), nLen));
        } else {
            // A block never wraps round the ring's end.
            n = std::min({kMaxEventBlock, nLen - int(m_oCtr.m_nReadEvIt), int(m_oCtr.m_nReadEvLeft)});
            // The block is read into a local array without the lock and copied into the ring under
            // it. In a ring of 100 entries, position 97 with ten left gives a block of three, and
            // the next one starts at 0.
            ReadEventBlock(m_oCtr.m_nReadEvIt, n, aBlock.data());
            TCSLock oLock(m_pCvt->m_oCS);
            for (int i = 0; i < n; ++i) {
                TCtrEvent& e = aBlock[size_t(i)];
                // Index -1 means that the event refers to no key record. The others are marked
                // pending, which is what ReadEventKeys looks for.
                if (e.m_nKeyIdx != -1)
                    e.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssPending;
                m_oCtr.m_aEvents[m_oCtr.m_nReadEvIt] = e;
                m_oCtr.m_nReadEvIt = uint16_t(TCtrEventRange::GetNextIdx(int16_t(m_oCtr.m_nReadEvIt), nLen));
            }
            fFetched = true;
        }
        m_oCtr.m_nReadEvLeft = uint16_t(m_oCtr.m_nReadEvLeft - n);
        AddProgress(n);
        // The phase switch is complete before a quick step returns, so the next call goes straight
        // to the keys. The position goes back to the start of the range because the key phase
        // walks the same events again.
        if (m_oCtr.m_nReadEvLeft == 0) {
            m_oCtr.m_fReadEvKeys = true;
            m_oCtr.m_nReadEvIt = uint16_t(m_oCtr.m_rReadEvents.nIdx);
            if (TCvtCmd* pCmd = m_pCvt->CurrCmd()) {
                m_pCvt->SetCurrCmdStatusText(QCoreApplication::translate("TController", "Reading keys for events..."));
                pCmd->m_nCurrent = 0;
                pCmd->m_nTotal = -1;
            }
            // No events are left, but the result is still true: the keys have not been read and
            // the range has not been finished.
            if (AQuick && fFetched) {
                VResult = true;
                return;
            }
            ReadEventKeys(AQuick, VResult);
            return;
        }
        if (AQuick && fFetched) {
            VResult = true;
            return;
        }
    }
    VResult = true;
}

// Walks the range for events with a pending key. Each request reads a whole block of key records
// from the wanted index on, and its result is shared among the later events that refer to the same
// block. With six records per block, a read for key 10 also serves a later event with key 13,
// which is then no longer pending when the walk reaches it.
void TCtrData::ReadEventKeys(bool AQuick, bool& VResult)
{
    const int16_t nLen = RingLen();
    const int W = KeyBlockRecords();
    // The end index is exclusive, so for a range that covers the whole ring it equals the start
    // index.
    const int16_t nEnd = m_oCtr.m_rReadEvents.GetEndIdx(nLen);
    const int32_t nMax = int32_t(m_oCtr.m_nBankMaxKeys);
    std::vector<TCtrKey> aKeys(static_cast<size_t>(W));
    for (;;) {
        const int16_t nIt = int16_t(m_oCtr.m_nReadEvIt);
        int8_t nBank = -1;
        int16_t nKeyIdx = -1;
        bool fPending;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            TCtrEvent& e = m_oCtr.m_aEvents[size_t(nIt)];
            fPending = e.m_nKeyIdx != -1 && e.m_rKey.m_nSyncStatus == TCtrSyncStatus::ssPending;
            // A key index beyond the bank is not requested. The failed status still lets
            // FinishReadEvents supply a number from another source.
            if (fPending && e.m_nKeyIdx >= nMax) {
                e.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssFail;
                fPending = false;
            }
            nBank = e.m_nKeyBankN;
            nKeyIdx = e.m_nKeyIdx;
        }
        bool fRead = false;
        if (fPending) {
            // The block is cut at the end of the bank: with 100 records, key 97 gives a block of
            // three.
            const int n = std::min<int>(W, nMax - nKeyIdx);
            ReadKeyBlock(nBank, nKeyIdx, n, aKeys.data());
            fRead = true;
            // Warnings are collected under the lock and logged after its release.
            std::vector<QString> aWarnings;
            {
                TCSLock oLock(m_pCvt->m_oCS);
                // The extra test admits the first pass when nIt equals nEnd, as at the start of a
                // full-ring range; the break at the bottom then ends the walk before it comes
                // round to that entry again.
                for (int16_t j = nIt; j != nEnd || j == nIt; j = TCtrEventRange::GetNextIdx(j, nLen)) {
                    TCtrEvent& e = m_oCtr.m_aEvents[size_t(j)];
                    if (e.m_rKey.m_nSyncStatus != TCtrSyncStatus::ssPending || e.m_nKeyBankN != nBank ||
                        e.m_nKeyIdx < nKeyIdx || e.m_nKeyIdx >= nKeyIdx + n)
                        continue;
                    const TCtrKey& k = aKeys[size_t(e.m_nKeyIdx - nKeyIdx)];
                    e.m_rKey.Assign(k);
                    e.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssSucc;
                    if (!k.m_fEnabled)
                        aWarnings.push_back(Format(QStringLiteral("Event #%d refers to empty key #%d.%d"),
                                                   {j, e.m_nKeyBankN, e.m_nKeyIdx}));
                    if (TCtrEventRange::GetNextIdx(j, nLen) == nEnd)
                        break;
                }
            }
            for (const QString& s : aWarnings)
                Log(TLogLevel::llWarning, TLogMsgType::lmWarning, s);
        }
        // The position moves on before a quick step returns, so the next call resumes at the
        // following event.
        m_oCtr.m_nReadEvIt = uint16_t(TCtrEventRange::GetNextIdx(nIt, nLen));
        if (int16_t(m_oCtr.m_nReadEvIt) == nEnd) {
            FinishReadEvents(false);
            VResult = false;
            return;
        }
        if (AQuick && fRead) {
            VResult = true;
            return;
        }
    }
}

// Closes the read in progress. An abort only drops the range: no entry is marked valid and the
// fetch pointer stays, so automatic reading can ask for these events again. Otherwise the entries
// become valid, missing numbers, directions and times are filled in from neighbouring events, and
// the fetch pointer advances.
void TCtrData::FinishReadEvents(bool AAbort)
{
    if (AAbort) {
        TCSLock oLock(m_pCvt->m_oCS);
        m_oCtr.m_rReadEvents.nCount = 0;
    } else {
        {
            TCSLock oLock(m_pCvt->m_oCS);
            auto& aEv = m_oCtr.m_aEvents;
            const int16_t nLen = RingLen();
            const TCtrEventRange r = m_oCtr.m_rReadEvents;
            const int16_t nEnd = r.GetEndIdx(nLen);
            // Turns a position in the range into a ring entry: from start 98 in a ring of 100,
            // position 3 is entry 1.
            auto At = [&](int k) -> TCtrEvent& { return aEv[size_t((r.nIdx + k) % nLen)]; };
            for (int k = 0; k < r.nCount; ++k)
                At(k).SetValid(true);
            // The newest key event before the write index may still lack its number: the controller
            // keeps the last number it read.
            if (nEnd == m_oCtr.m_nEvWrIdx) {
                // Searches backwards for the newest key event, passing over door events. A button
                // event or a ceKeyNumber entry ends the search, as does a key event that already
                // has its number.
                for (int k = r.nCount - 1; k >= 0; --k) {
                    TCtrEvent& e = At(k);
                    if (!e.GetValid() || IsButtonEvent(e.m_nEvType) || e.m_nEvType == TCtrEventType::ceKeyNumber)
                        break;
                    if (IsKeyEvent(e.m_nEvType)) {
                        if (e.m_rKey.m_nSyncStatus != TCtrSyncStatus::ssSucc) {
                            e.m_rKey.m_rKeyNum = m_oCtr.m_rLastKeyNum;
                            e.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssSucc;
                        }
                        break;
                    }
                }
            }
            // Position in the range of the key event that door events currently belong to, or -1.
            // It starts at -1, so a key event before the range is not taken into account. For the
            // sequence key, open, button, close, the open event gets the key and the close event
            // an empty number.
            int nLastKey = -1;
            for (int k = 0; k < r.nCount; ++k) {
                TCtrEvent& e = At(k);
                const int16_t nIdx = int16_t((r.nIdx + k) % nLen);
                if (IsButtonEvent(e.m_nEvType)) {
                    nLastKey = -1;
                } else if (IsKeyEvent(e.m_nEvType)) {
                    if (e.m_nEvType == TCtrEventType::ceKeyNotFound &&
                        e.m_rKey.m_nSyncStatus != TCtrSyncStatus::ssSucc) {
                        // The lookup goes through the ring and not the range, so the number may
                        // come from an entry fetched by an earlier read.
                        const TCtrEvent& prev = aEv[size_t(TCtrEventRange::GetPrevIdx(nIdx, nLen))];
                        if (prev.GetValid() && prev.m_nEvType == TCtrEventType::ceKeyNumber) {
                            e.m_rKey.m_rKeyNum = prev.m_rKey.m_rKeyNum;
                            e.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssSucc;
                        }
                    }
                    nLastKey = k;
                } else if (IsDoorEvent(e.m_nEvType)) {
                    if (nLastKey != -1)
                        e.SetDirect(At(nLastKey).GetDirect());
                    if (e.m_rKey.m_nSyncStatus != TCtrSyncStatus::ssSucc) {
                        if (nLastKey != -1)
                            e.m_rKey = At(nLastKey).m_rKey;
                        else
                            e.m_rKey.m_rKeyNum.Clear();
                        // The status is settled even without a key; the empty number is then the
                        // final answer.
                        e.m_rKey.m_nSyncStatus = TCtrSyncStatus::ssSucc;
                    }
                } else if (e.m_nEvType == TCtrEventType::ceKeyNumber) {
                    const TCtrEvent& next = aEv[size_t(TCtrEventRange::GetNextIdx(nIdx, nLen))];
                    e.m_dtDateTime = next.m_dtDateTime;
                    e.SetDirect(next.GetDirect());
                }
            }
            // The fetch pointer moves only if this range began at it. A range read elsewhere on
            // request must not carry it past events that have not been fetched.
            if (m_oCtr.m_nEvReadIdx == r.nIdx)
                m_oCtr.m_nEvReadIdx = nEnd;
            m_oCtr.m_rReadEvents.nCount = 0;
        }
        m_oCtr.Notify(TCtrNotification::ctrnNewEvents);
    }
    Log(TLogLevel::llDebug, TLogMsgType::lmInfo, QStringLiteral("Finish reading events"));
}

bool TCtrData::SetEventIdxs(int16_t AWrIdx, int16_t ARdIdx, bool AUpdateSCI)
{
    int16_t nOldWr = -1;
    bool fMoved = false;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        if (m_oCtr.m_nEvWrIdx == AWrIdx && m_oCtr.m_nEvRdIdx == ARdIdx)
            return false;
        nOldWr = m_oCtr.m_nEvWrIdx;
        const int16_t nLen = RingLen();
        // Entries are invalidated only between two known positions; a negative index means
        // unknown. When the write index goes from 98 to 2 in a ring of 100, entries 98, 99, 0 and
        // 1 lose their validity and entry 2 keeps its own.
        fMoved = AWrIdx >= 0 && ARdIdx >= 0 && nOldWr >= 0 && AWrIdx != nOldWr && nLen > 0;
        if (fMoved) {
            // The entries the controller wrote over hold older records now.
            for (int16_t i = nOldWr; i != AWrIdx; i = TCtrEventRange::GetNextIdx(i, nLen))
                m_oCtr.m_aEvents[size_t(i)].SetValid(false);
            if (HasFlag(TCtrFlag::ctrfExtAsk))
                m_oCtr.m_nFlags.Include(TController::TThreadFlag::tfNeedCheckFS);
        }
        m_oCtr.m_nEvWrIdx = AWrIdx;
        m_oCtr.m_nEvRdIdx = ARdIdx;
    }
    if (fMoved)
        Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
            Format(QStringLiteral("! Event write pointer changed: %d -> %d"), {nOldWr, AWrIdx}));
    m_oCtr.Notify(TCtrNotification::ctrnEventIdxsChanged);
    if (AUpdateSCI && m_oCtr.m_pSCI != nullptr && m_pCvt->SetScanCtrEventIdxs(m_oCtr.m_pSCI, AWrIdx, ARdIdx, false))
        m_oCtr.m_fNotifySCI = true;
    return true;
}

// Replaces a negative index by 0 and keeps the other: write -1 and read 5 become 0 and 5. Both
// addresses are written to the controller before the object's own copies change.
void TCtrData::CorrectEventIdxs()
{
    int16_t nWr, nRd;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        nWr = m_oCtr.m_nEvWrIdx;
        nRd = m_oCtr.m_nEvRdIdx;
    }
    if (nWr >= 0 && nRd >= 0)
        return;
    nWr = std::max<int16_t>(nWr, 0);
    nRd = std::max<int16_t>(nRd, 0);
    const uint16_t nWrAddr = uint16_t(nWr * CtrMem::EventSize), nRdAddr = uint16_t(nRd * CtrMem::EventSize);
    m_pCvt->SendWriteEventAddrs(Addr(), m_oCtr.m_nWriteCmd, nWrAddr, nRdAddr);
    Log(TLogLevel::llInfo, TLogMsgType::lmInfo,
        Format(QStringLiteral("Event pointers corrected: W: 0x%.4X (%d), R: 0x%.4X (%d)"),
               {nWrAddr, nWr, nRdAddr, nRd}));
    SetEventIdxs(nWr, nRd, true);
    m_oCtr.Notify(TCtrNotification::ctrnEvIdxsCorrected);
}

void TCtrData::SetEventReadIdx(int16_t AIdx)
{
    const uint16_t nAddr = uint16_t(AIdx * CtrMem::EventSize);
    // The address goes out high byte first: 0x0960 is sent as 09 60. Only the controller is
    // written here; the caller updates m_nEvRdIdx through SetEventIdxs.
    const uint8_t a[2] = {uint8_t(nAddr >> 8), uint8_t(nAddr & 0xFF)};
    m_pCvt->SendCtrWrite(Addr(), m_oCtr.m_nWriteCmd, 0, CtrMem::AreaClock, CtrMem::EventReadAddrOffset, a, 2);
    Log(TLogLevel::llInfo, TLogMsgType::lmInfo,
        Format(QStringLiteral("Event read pointer set: 0x%.4X (%d)"), {nAddr, AIdx}));
}

bool TCtrData::StepReadEvents()
{
    // An open range is carried on before a new one is considered, since the controller object has
    // room for only one.
    if (m_oCtr.m_rReadEvents.nCount != 0)
        return ContinueReadEvents(true);
    int16_t nRead, nWr;
    {
        TCSLock oLock(m_pCvt->m_oCS);
        nRead = m_oCtr.m_nEvReadIdx;
        nWr = m_oCtr.m_nEvWrIdx;
    }
    // Equal indexes mean that everything up to the write index has been fetched.
    if (nRead < 0 || nWr < 0 || nRead == nWr)
        return false;
    return StartReadEvents(nRead, TCtrEventRange::Distance(nRead, nWr, RingLen()), true);
}

void TCtrData::DoCmdReadEvents()
{
    TCvtCmd* pCmd = m_pCvt->CurrCmd();
    // An automatic read may have been left halfway. It is completed first, because StartReadEvents
    // would overwrite its range and position.
    if (m_oCtr.m_rReadEvents.nCount != 0) {
        ContinueReadEvents(false);
        if (m_oCtr.m_rReadEvents.nCount != 0) {
            m_pCvt->StopCurrCmd(m_pCvt->LastError());
            return;
        }
    }
    const TReadEventsArgs& rArgs = pCmd->Args<TReadEventsArgs>();
    // A range outside the ring is refused before anything is sent.
    if (rArgs.nFirst < 0 || rArgs.nFirst >= RingLen() || rArgs.nCount < 0 || rArgs.nCount > RingLen()) {
        m_pCvt->StopCurrCmd(E_INVALIDARG);
        return;
    }
    const auto nFirst = int16_t(rArgs.nFirst);
    const auto nCount = int16_t(rArgs.nCount);
    // The total has to be set before StartReadEvents, which derives the current progress from it.
    pCmd->m_nTotal = nCount;
    StartReadEvents(nFirst, nCount, false);
    if (rArgs.fUpdateRdIdx && RingLen() > 0) {
        // The read pointer goes to the entry after the range: five events from 98 in a ring of 100
        // give 3. This happens even if the entries were already valid and nothing was fetched.
        const int16_t R = int16_t((nFirst + nCount) % RingLen());
        SetEventReadIdx(R);
        int16_t nRd, nWr;
        {
            TCSLock oLock(m_pCvt->m_oCS);
            nRd = m_oCtr.m_nEvRdIdx;
            nWr = m_oCtr.m_nEvWrIdx;
        }
        if (R != nRd)
            SetEventIdxs(nWr, R, true);
    }
    m_pCvt->StopCurrCmd(S_OK);
}
