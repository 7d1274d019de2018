#pragma once

// The event monitor of a controller tab without its widgets: the entries it keeps (oldest first, at
// most the settings' maximum before each batch), the ring index it takes next, the connection status
// it saw last, and the rules around them: which events of the controller object's ring are new, the
// entries for a connection lost or restored after an error, the hand-over of new entries to the task
// scheduler, when photo verification opens by itself, and the triggers and action that "Add a
// task..." prepares from selected entries. Main thread only; the controller object is read under its
// converter's lock.

#include "foundation/uAppTypes.h"
#include "model/uMonEvents.h"

#include <cstdint>
#include <span>
#include <vector>

class TAppSettings;
class TCtrLink;
class TCtrInfo;
class TTaskActionList;
class TTaskScheduler;
class TTaskTriggerList;

// What one look at the ring gives: the new events with their ring positions, and the next index.
struct TMonRingTake
{
    std::vector<TCtrEvent> aEvents;
    std::vector<int32_t> aPositions;
    int32_t nRingLen = 0;
    int16_t nNextIdx = -1;
    // The index the monitor had (nBadIdx) lay outside the ring: it restarts at the write index.
    bool fBadIdx = false;
    int16_t nBadIdx = -1;
};

// The events from AMonIdx (-1: the write index AWrIdx) up to the fetch pointer AReadIdx of the ring;
// slots the converter thread passed over without reading (not valid) are left out. No ring, or no
// fetch pointer, takes nothing; an index outside the ring takes nothing and restarts at the write
// index. A fetch pointer that lies behind the monitor's index (farther from it round the ring than the
// write index) takes nothing and keeps the index: only slots newer than the last one taken are new.
TMonRingTake TakeFromRing(int16_t AMonIdx, int16_t AWrIdx, int16_t AReadIdx, std::span<const TCtrEvent> ARing);

class TCtrMonitor
{
public:
    const TMonEventList& Events() const { return m_aEvents; }
    // The entries for the table, which keeps the rows' selection in them.
    TMonEventList& Entries() { return m_aEvents; }
    int Count() const { return int(m_aEvents.size()); }
    int16_t EvMonReadIdx() const { return m_nEvMonReadIdx; }
    void SetEvMonReadIdx(int16_t AIdx) { m_nEvMonReadIdx = AIdx; }
    TConnectionStatus ConnectStatus() const { return m_nConnectStatus; }
    void SetConnectStatus(TConnectionStatus AStatus) { m_nConnectStatus = AStatus; }

    // Takes the events the converter thread read since the last call (from the link's ring): the
    // oldest entries are dropped first so that, with them, at most AMaxRows remain (a batch larger than
    // that stays whole). A bad index is written to the debug log. The number of entries appended.
    int NewEvents(const TCtrLink& ALink, int32_t AMaxRows, TDateTime ANow);
    // The same for a ring read already (a bad index is logged here).
    int AddTaken(const TMonRingTake& ATake, int32_t AMaxRows, TDateTime ANow);
    // A connection status the controller reported (AAfterError: the change followed an error). A
    // change to disconnected or connected is stored; after an error it adds a lost or restored entry
    // while AMonitorOn. The number of entries added (0 or 1).
    int ConnectChanged(TConnectionStatus AStatus, bool AAfterError, bool AMonitorOn, TDateTime ANow);
    // Drops the oldest entries beyond AMaxRows.
    void Trim(int32_t AMaxRows);
    void Clear() { m_aEvents.clear(); }

private:
    TMonEventList m_aEvents;
    int16_t m_nEvMonReadIdx = -1;
    TConnectionStatus m_nConnectStatus = TConnectionStatus::csDisconnected;
};

// Hands the last ACount entries, oldest first, to the task scheduler: controller events that pass the
// settings' event filter, and the lost and restored entries.
void DoEventActions(const TMonEventList& AEntries, int ACount, TCtrInfo* ACtrI, TTaskScheduler& AScheduler);

// Whether the last ACount entries open photo verification by themselves: the settings ask for it, an
// event passes the event filter, and an event has a type and direction the settings' panel shows.
bool PVAutoOpenWanted(const TMonEventList& AEntries, int ACount, const TAppSettings& ASettings);

// What "Add a task..." prepares from the entries of the selected rows (newest first): one
// controller-event trigger for the controller events (their types and directions, the newest key
// number, its holder and its facility key's description as conditions), one trigger per kind of
// connection entry, and one popup notification. Nothing without entries.
void PrepareTaskFromEntries(const std::vector<const TMonEvent*>& ARows, TCtrInfo* ACtrI, TTaskTriggerList& VTriggers,
                            TTaskActionList& VActions);
