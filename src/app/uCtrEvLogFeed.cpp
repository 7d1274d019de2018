// The feed of a live controller's new events into its record's event log.
#include "app/uCtrEvLogFeed.h"

#include "app/uApp.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uException.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDocDevices.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

bool InRing(int32_t AIdx, int32_t ARingLen)
{
    return AIdx >= 0 && AIdx < ARingLen;
}

bool CurrEvLogOpen(const TCtrInfo& ACtrI)
{
    return ACtrI.m_oCurrEvLog && ACtrI.m_oCurrEvLog->GetOpened();
}

} // namespace

// Works out which ring cells go into the log. A position of -1 means the log has no place yet, so
// one full turn is taken from the read index: with ARead 5 and a ring of 8 the range starts at 5
// and counts 8. An index outside the ring sets only nNewPos.
TEvLogAppendRange EvLogAppendRange(int32_t APos, int32_t ARead, int32_t ARingLen)
{
    TEvLogAppendRange r;
    r.nNewPos = ARead;
    if (!InRing(ARead, ARingLen) || (APos != -1 && !InRing(APos, ARingLen)))
        return r;
    r.nFrom = APos == -1 ? ARead : APos;
    r.nCount = APos == -1 ? ARingLen : TCtrEventRange::Distance(int16_t(APos), int16_t(ARead), int16_t(ARingLen));
    return r;
}

// The empty result keeps an unknown position, such as -1, apart from a count of 0.
std::optional<int32_t> EvLogUploadCount(int32_t APos, int32_t AWrite, int32_t ARingLen)
{
    if (!InRing(APos, ARingLen) || !InRing(AWrite, ARingLen))
        return std::nullopt;
    return TCtrEventRange::Distance(int16_t(APos), int16_t(AWrite), int16_t(ARingLen));
}

std::vector<TCtrEvent> CopyRingEvents(std::span<const TCtrEvent> ARing, int32_t AFrom, int32_t ACount)
{
    std::vector<TCtrEvent> a;
    if (ARing.empty() || AFrom < 0 || ACount <= 0)
        return a;
    a.reserve(size_t(ACount));
    const size_t nFrom = size_t(AFrom) % ARing.size();
    // The first piece runs at most to the end of the ring. With 8 cells, AFrom 6 and ACount 5 it
    // takes cells 6 and 7, and the loop then adds cells 0, 1 and 2.
    const size_t nFirst = std::min(size_t(ACount), ARing.size() - nFrom);
    a.insert(a.end(), ARing.begin() + std::ptrdiff_t(nFrom), ARing.begin() + std::ptrdiff_t(nFrom + nFirst));
    for (size_t nLeft = size_t(ACount) - nFirst; nLeft > 0;) {
        const size_t n = std::min(nLeft, ARing.size());
        a.insert(a.end(), ARing.begin(), ARing.begin() + std::ptrdiff_t(n));
        nLeft -= n;
    }
    return a;
}

void AppendNewEvents(TCriticalSection& ACS, const TController& ACtr, TCtrInfo& ACtrI)
{
    if (!ACtrI.EventLog() || !CurrEvLogOpen(ACtrI))
        return;
    TEvLogAppendRange r;
    int32_t nRingLen;
    std::vector<TCtrEvent> aEvents;
    {
        // The read index and the events are copied under one lock so that they match; the record
        // is updated after its release.
        TCSLock oLock(ACS);
        if (ACtr.m_nEvReadIdx < 0)
            return;
        nRingLen = int32_t(ACtr.m_aEvents.size());
        r = EvLogAppendRange(ACtrI.m_nEvLogIdx, ACtr.m_nEvReadIdx, nRingLen);
        aEvents = CopyRingEvents(ACtr.m_aEvents, r.nFrom, r.nCount);
    }
    TDocUpdateGuard oUpdate;
    if (!aEvents.empty())
        ACtrI.AddEvLogRun(aEvents, r.nFrom, nRingLen);
    // The position moves after the append, so an exception there skips this step.
    ACtrI.SetEvLogIdx(r.nNewPos);
}

// False means that the append threw, or that the record wants an event log which is not open.
bool CheckEventLogNew(TCtrHandle* ACtrH, TCtrInfo& ACtrI)
{
    if (ACtrH == nullptr)
        return true;
    try {
        AppendNewEvents(ACtrH->m_pCvt->m_oCS, *ACtrH->m_pCtr, ACtrI);
    } catch (...) {
        if (g_pApp != nullptr)
            g_pApp->AddAppMsg(TLogMsgType::lmError, ACtrI.GetDisplayName(),
                              QCoreApplication::translate("TfmControllerPg", "Failed to write the event log") +
                                  QStringLiteral(": ") + ExceptionMessage(std::current_exception()));
        return false;
    }
    return !ACtrI.EventLog() || CurrEvLogOpen(ACtrI);
}
