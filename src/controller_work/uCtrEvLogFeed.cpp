// The feed of a live controller's new events into its record's event log.
#include "controller_work/uCtrEvLogFeed.h"

#include "app/uApp.h"
#include "devices/uDevDispatcher.h"
#include "foundation/uCtrEventLog.h"
#include "foundation/uException.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

bool InRing(int32_t AIdx, int32_t ARingLen)
{
    // A ring length of 0 rejects every index, so this test also covers a ring that does not exist
    // yet.
    return AIdx >= 0 && AIdx < ARingLen;
}

bool CurrEvLogOpen(const TCtrInfo& ACtrI)
{
    return ACtrI.m_oCurrEvLog && ACtrI.m_oCurrEvLog->GetOpened();
}

} // namespace

TEvLogAppendRange EvLogAppendRange(int32_t APos, int32_t ARead, int32_t ARingLen)
{
    TEvLogAppendRange r;
    r.nNewPos = ARead;
    if (!InRing(ARead, ARingLen) || (APos != -1 && !InRing(APos, ARingLen)))
        return r;
    r.nFrom = APos == -1 ? ARead : APos;
    // With 100 slots, position 95 and fetch pointer 5, the range starts at 95 and takes 10 events
    // across the end. The casts need a ring length that fits in 16 bits.
    r.nCount = APos == -1 ? ARingLen : TCtrEventRange::Distance(int16_t(APos), int16_t(ARead), int16_t(ARingLen));
    return r;
}

std::optional<int32_t> EvLogUploadCount(int32_t APos, int32_t AWrite, int32_t ARingLen)
{
    if (!InRing(APos, ARingLen) || !InRing(AWrite, ARingLen))
        return std::nullopt;
    return TCtrEventRange::Distance(int16_t(APos), int16_t(AWrite), int16_t(ARingLen));
}

void AppendNewEvents(const TCtrLink& ALink, TCtrInfo& ACtrI)
{
    if (!ACtrI.EventLog() || !CurrEvLogOpen(ACtrI))
        return;
    struct TTake
    {
        TEvLogAppendRange r;
        int32_t nRingLen = 0;
        std::vector<TCtrEvent> aEvents;
        bool fFetching = false;
    };
    const int32_t nPos = ACtrI.m_nEvLogIdx;
    TTake t = ALink.TakeNewEvents([nPos](const TCtrRingView& V) {
        TTake r;
        // fFetching stays false, which tells the caller to leave the position alone. An empty
        // range with a fetch pointer set still moves it.
        if (V.nEvFetchIdx < 0)
            return r;
        r.fFetching = true;
        r.nRingLen = int32_t(V.aRing.size());
        r.r = EvLogAppendRange(nPos, V.nEvFetchIdx, r.nRingLen);
        r.aEvents = CopyRingEvents(V.aRing, r.r.nFrom, r.r.nCount);
        return r;
    });
    if (!t.fFetching)
        return;
    TDocUpdateGuard oUpdate;
    if (!t.aEvents.empty())
        ACtrI.AddEvLogRun(t.aEvents, t.r.nFrom, t.nRingLen);
    // Comes after the append: if that throws, the old position stays and the next call takes the
    // same events again.
    ACtrI.SetEvLogIdx(t.r.nNewPos);
}

bool CheckEventLogNew(TCtrHandle* ACtrH, TCtrInfo& ACtrI)
{
    if (ACtrH == nullptr)
        return true;
    try {
        AppendNewEvents(TCtrLink(ACtrH), ACtrI);
    } catch (...) {
        // Without an application object the failure shows only in the return value.
        if (g_pApp != nullptr)
            g_pApp->AddAppMsg(TLogMsgType::lmError, ACtrI.GetDisplayName(),
                              QCoreApplication::translate("TfmControllerPg", "Failed to write the event log") +
                                  QStringLiteral(": ") + ExceptionMessage(std::current_exception()));
        return false;
    }
    // AppendNewEvents returns silently when the log file is not open, so that case is tested again
    // here to report it.
    return !ACtrI.EventLog() || CurrEvLogOpen(ACtrI);
}
