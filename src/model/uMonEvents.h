#pragma once

// The entries of a controller's event monitor: an event newly read from the controller (with its
// place in the controller's ring), or a note that the connection was lost or restored after an error.
// The list keeps the oldest entry first. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uDateTime.h"

#include <cstdint>
#include <deque>
#include <memory>

struct TMonEvent
{
    TMonEvent(TAppEventType AAppEvent, TDateTime ATime) : m_nAppEvent(AAppEvent), m_dtTime(ATime) {}
    virtual ~TMonEvent() = default;

    bool IsCtrEvent() const { return m_nAppEvent == TAppEventType::aeNewCtrEvent; }

    TAppEventType m_nAppEvent;
    TDateTime m_dtTime;       // when the entry was made
    bool m_fSelected = false; // its row is selected in the monitor's table
};

struct TMonCtrEvent : TMonEvent
{
    TMonCtrEvent(TDateTime ATime, int32_t AEventPos, const TCtrEvent& AInfo)
        : TMonEvent(TAppEventType::aeNewCtrEvent, ATime), m_nEventPos(AEventPos), m_rInfo(AInfo)
    {
    }

    int32_t m_nEventPos; // the event's index in the controller's ring
    TCtrEvent m_rInfo;
};

using TMonEventList = std::deque<std::unique_ptr<TMonEvent>>;

// The controller event of an entry, null for a connection entry.
inline const TMonCtrEvent* AsCtrEvent(const TMonEvent& AEntry)
{
    return AEntry.IsCtrEvent() ? static_cast<const TMonCtrEvent*>(&AEntry) : nullptr;
}
