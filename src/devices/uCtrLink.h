#pragma once

// The link to one live controller: the one way code outside the device layer reads or changes what a
// converter thread keeps for a controller. Every read is a copy taken under the converter's lock,
// every change is made under it, and nothing hands out a reference into the thread's state, so a
// caller never holds the lock while it changes a record or tells anybody.
//
// Threads. Main thread only, as the handle it stands on. A link over no handle reads the defaults and
// changes nothing. A link is a small value: make one where it is needed, keep none past the handle (or,
// for a dispatcher listener, past the notification that named the controller object).

#include "devices/uController.h"
#include "devices/uCvtCmdArgs.h"

#include <cstdint>
#include <span>
#include <vector>

class TCtrHandle;
class TDDCvtCmd;

// One consistent copy of the controller's live state (the event ring apart).
struct TCtrStatus
{
    bool fEnabled = false;
    uint32_t nCtrId = 0;
    int32_t nAddress = 0;
    TCtrFlags nCtrFlags;
    uint16_t nFwVersion = 0;
    TDateTime dtFwBuild = 0;
    uint32_t nBankSize = 0;
    TPassPointType nPassPoint = TPassPointType::pptUndef;
    TCtrMode nCtrMode = TCtrMode::cmInactive;
    // The information lines are read (or the controller has none).
    bool fInfoLinesInit = false;
    QString sInfoLines;
    // The ring: the controller's write and read pointers, where new events are fetched to (-1: none),
    // and the ring's length in events.
    int16_t nEvWrIdx = -1;
    int16_t nEvRdIdx = -1;
    int16_t nEvFetchIdx = -1;
    int32_t nRingLen = 0;
    TKeyNum rLastKeyNum;
    TSystemTime rClock;
    bool fClockStopped = false;
    int64_t nClockDiff = 0;
    bool fOldEmergOpen = false;
    bool fLockDoor = false;
    bool fFireMode = false;
    bool fSecurityMode = false;
    bool fAlarmMode = false;
    uint8_t nFireState = 0;
    uint8_t nSecurityState = 0;
    uint8_t nEcState = 0;
    TDateTime dtEcStateTime = 0;
    std::array<uint8_t, 16> aCvd19Cnts{};
    // The extended state: controller state, supply voltage, battery, temperature.
    uint8_t nCtrState = 0;
    uint8_t n12V = 0;
    uint8_t nCR2032 = 0;
    uint8_t nTemperature = 0;
};

// ACount events of a ring from position AFrom on, wrapping to slot 0 at the ring's end, in ring order;
// a start outside the ring is taken modulo its size and the count cut to the ring's size. Empty for an
// empty ring.
std::vector<TCtrEvent> CopyRingEvents(std::span<const TCtrEvent> ARing, int32_t AFrom, int32_t ACount);

// A range of the ring copied out with the pointers as they were at that moment.
struct TCtrRingCopy
{
    std::vector<TCtrEvent> aEvents;
    // Where the copy starts in the ring (the asked position modulo the ring's length).
    int32_t nStart = 0;
    int32_t nRingLen = 0;
    int16_t nEvWrIdx = -1;
    int16_t nEvRdIdx = -1;
};

// The ring as a reader of new events sees it, valid only inside TCtrLink::TakeNewEvents.
struct TCtrRingView
{
    std::span<const TCtrEvent> aRing;
    int16_t nEvWrIdx = -1;
    int16_t nEvFetchIdx = -1;
};

// What the controller object takes from its record for its own polling.
struct TCtrLiveOptions
{
    bool fAutoSyncClock = false;
    bool fOneReader = false;
    bool fInvertReaders = false;
    bool fQuickEventPolling = false;
};

class TCtrLink
{
public:
    // The time zone of bank 0 the power control's schedule is kept in.
    static constexpr int kEcZoneIdx = TCtrParamItems::kEcZoneIdx;

    explicit TCtrLink(const TCtrHandle* AHandle);
    // For a dispatcher listener, which is told about controller objects rather than handles.
    explicit TCtrLink(TController* ACtr) : m_pCtr(ACtr) {}

    bool Exists() const { return m_pCtr != nullptr; }
    // Whether the link stands on the controller object of AHandle.
    bool Serves(const TCtrHandle* AHandle) const;

    // ---- reads ----
    TCtrStatus Status() const;
    bool Enabled() const;
    bool Connected() const;
    bool CvtEnabled() const;
    bool CvtAdvancedMode() const;
    TConnectionStatus ConnectionStatus(bool* VAfterError = nullptr) const;
    // Events fetched but not yet read; -1 while an index is unknown.
    int32_t UnreadEventCount() const;
    // The doors (banks) the controller has: 1 or 2.
    int32_t IOCount() const;
    // Whether the controller reports AFlag; all its flags.
    bool Has(TCtrFlag AFlag) const;
    TCtrFlags Flags() const;

    // ---- events ----
    // ACount events from ring position AFrom on, with the pointers of the same moment.
    TCtrRingCopy CopyEvents(int32_t AFrom, int32_t ACount) const;
    // Runs ATake over the ring under the converter's lock and returns its result: a reader computes
    // what is new since its own position from the view (positions are the readers' own; nothing here
    // moves them). ATake must only copy: it must not call out.
    template <class F> auto TakeNewEvents(F&& ATake) const -> decltype(ATake(TCtrRingView{}))
    {
        if (m_pCtr == nullptr)
            return ATake(TCtrRingView{});
        TCSLock oLock(CvtLock());
        return ATake(RingView());
    }
    // The fetch pointer stays where it is, or starts at the write pointer when it is unset; returns the
    // write pointer (-1 when unknown).
    int16_t StartFetchAtWriteIdx();
    // Sets where new events are fetched to: none (-1) when neither the log nor the monitor wants them,
    // the log's position ALogPos when the log is on, else the write pointer when there is no fetch
    // pointer yet; wakes the thread.
    void SetFetchFor(bool ALogOn, bool AMonitorOn, int32_t ALogPos);
    // Sets the fetch pointer to AIdx unless it is set already; wakes the thread when it was set here.
    void SetFetchIdxIfUnset(int16_t AIdx);

    // ---- direct requests (served by the converter thread in its own time) ----
    // Switches the converter and the controller object on (the converter first).
    void SwitchOn();
    void SwitchOff();
    void RequestInfoLines();
    void RequestCvd19Counts();
    void RequestOpenDoor(bool AExit);
    void RequestFireMode(bool AOn);
    void RequestSecurityMode(bool AOn);
    void RequestAlarmMode(bool AOn);
    void RequestEcPower(bool AOn);

    // ---- changes ----
    void SetOptions(const TCtrLiveOptions& AOptions);
    // The parameter items of the groups in AGroups (bits of TCtrParamKind) as the controller object
    // holds them now: what a page prepares a parameter command from (the command carries its own
    // copy; its completion carries what was read or confirmed).
    TCtrParamItems ParamItems(uint32_t AGroups) const;
    // Why parameter commands pass over the group AKind of this controller whatever is pending
    // (ZR_E_CVTMODE or ZR_E_CTRUNSUPPORTED); S_OK for a group they serve.
    HRESULT GroupRefusal(TCtrParamKind AKind) const;

private:
    TCriticalSection& CvtLock() const;
    TCtrRingView RingView() const;
    template <class F> void WithCtr(F&& AAction) const;

    TController* m_pCtr = nullptr;
};
