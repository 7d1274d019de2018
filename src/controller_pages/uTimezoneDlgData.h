#pragma once

// What the time-zone dialog ("Time Zone properties") edits, as a plain class: the zones of one list of
// a controller whose bits the caller set, the values they share (m_nParams) and those the dialog will
// write (m_nCurrParams), the edited values with the undecided ones neutralised, the interval as the
// pickers and the clock show it, the day and week totals, and Apply, which writes through the
// controller record's setters in one document update and, when asked, starts the writing of the
// zones into the controller through the tab's device work. Main thread only.

#include "foundation/uAppTypes.h"
#include "foundation/uDateTime.h"
#include "foundation/uSet.h"
#include "model/uDbTypesCtrIO.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <optional>

class TCtrInfo;
class TCtrTabWork;

class TTimezoneDlgData
{
    Q_DECLARE_TR_FUNCTIONS(TfmTimezoneDlg)
public:
    enum class TParamId : uint8_t
    {
        piEnabled,
        piMonday,
        piTuesday,
        piWednesday,
        piThursday,
        piFriday,
        piSaturday,
        piSunday,
        piFrom,
        piTo,
        piCtrMode,
        piACvdEnabled,
        piACvdMax,
        piDescription
    };
    using TParamIds = TSet<TParamId, 14>;
    // The parameter of day ADay (0 Monday .. 6 Sunday).
    static TParamId DayParam(int ADay) { return TParamId(1 + ADay); }

    enum class TApplyResult : uint8_t
    {
        arApplied,
        // One enabled zone without a day: nothing was written.
        arNoDays
    };

    // ---- set by the caller before Load ----
    TCtrInfo* m_pCtrI = nullptr;
    // The controller tab's device work: "Write to the controller now" needs one whose controller object
    // is switched on.
    TCtrTabWork* m_pWork = nullptr;
    TTzListId m_nTzListId = TTzListId::TzListIdInOut;
    uint32_t m_nTzMask = 0; // bit i: zone i of the list is edited

    // Collects the zones (a list the controller lacks has none), the common parameters and the values.
    void Load();
    // ABaseCaption, " (", "%d pcs." with the number of zones, ")" (for one zone as well).
    QString Caption(const QString& ABaseCaption) const;

    bool IsCommon(TParamId AParam) const { return m_nParams.Contains(AParam); }
    bool IsCurrent(TParamId AParam) const { return m_nCurrParams.Contains(AParam); }
    // A check box that makes a parameter current or undecided (mode, occupancy maximum, description).
    void SetParamChecked(TParamId AParam, bool AChecked);
    // A tri-state value set by the user (enabled, a day, the occupancy-limit flag); none: undecided.
    void SetTriState(TParamId AParam, std::optional<bool> AValue);
    // A time picker's time set by the user (piFrom or piTo); none: its check box was cleared.
    void SetPickerTime(TParamId AParam, std::optional<TDateTime> ATime);
    // Check all, uncheck all, Monday to Friday.
    void SetDows(uint8_t ADows);
    // The combo box of controller modes: item 0 "Not active", then "Block", "Free", "Wait".
    static int ModeItem(TCtrMode AMode);
    void SetModeItem(int AItem);

    // The days, times and the clock can be edited: the zone is enabled or several are edited.
    bool TimeEditable() const { return m_rTimeZone.m_fEnabled || m_nTzCount > 1; }
    bool ClockVisible() const;
    // The clock's interval from the pickers: its begin (minute of the day) and length (1 to 1440).
    int ClockBegin() const;
    int ClockMinutes() const;
    // The clock set an interval: the pickers' times follow.
    void SetFromClock(int ABegin, int AMinutes);
    // The whole day, 00:00 to 23:59 (a double click on the clock).
    void SetWholeDay();
    // The interval's minutes per day and per week (0 unless TimeEditable), and their texts.
    int DayMinutes() const;
    int WeekMinutes() const;
    QString DayTotalText() const;
    QString WeekTotalText() const;

    // Writes the current parameters into every edited zone; raises what the record's setters raise.
    TApplyResult Apply();

    static int MinuteOf(TDateTime ATime);
    static TDateTime TimeOfMinute(int AMinute);

    int32_t m_nTzCount = 0;
    TParamIds m_nParams;
    TParamIds m_nCurrParams;
    TDbTimeZone m_rTimeZone;
    bool m_fCvdEnabled = false;
    int32_t m_nCvdMax = 65535;
    TDateTime m_dtFrom = 0;
    TDateTime m_dtTo = 0;
    bool m_fCtrMode = false;
    bool m_fAntiCovid = false;
    bool m_fWriteToCtrNow = false;
    // "Write to the controller now" is offered: the tab's controller object is switched on.
    bool m_fWriteNowAvailable = false;
    bool m_fModified = false;

private:
    // The edited zones' records (null for a list the controller lacks).
    TDbTimeZone* ListZone(int AIdx) const;
    int ListZoneCount() const;
    void CompareZone(int AIdx, const TDbTimeZone& AZone);
    void Neutralise();
    void ApplyZone(int AIdx);
    void SetCurrent(TParamId AParam, bool AOn);
};
