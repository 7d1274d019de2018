#pragma once

// The date-and-time trigger page without its screen: the start, whether and how the trigger repeats,
// the parameters of all four repeat modes at once (switching modes loses none), the five grids of
// days, weeks and months as bit masks, the preview of the next ten run times and the day-mode hints.
// Only the chosen mode's parameters reach the trigger, when it is saved. Main thread only.

#include "foundation/uDateTime.h"
#include "model/uTaskTriggers.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>

// The five grids of the page.
enum class TDtGrid : uint8_t
{
    Dows,   // days of the week, 7 columns in 1 row
    Doms,   // days of the month, 7 columns in 5 rows
    Woms,   // weeks of the month, 5 columns in 1 row
    Woys,   // weeks of the year, 10 columns in 6 rows
    Months, // months, 3 columns in 4 rows
};
constexpr int DtGridCount = 5;

// The grids' popup menu.
enum class TDtMaskItem : uint8_t
{
    CheckAll,
    UncheckAll,
    CheckEven,
    CheckOdd
};

class TTTrigDateTimePgData
{
public:
    // The start values of a page: starting now, no repetition, every day, week and month set.
    explicit TTTrigDateTimePgData(TDateTime ANow = 0);

    // The cells a grid uses, its columns, and its cell texts (short day names from Monday, "1" to "31",
    // "1" to "5", "1" to "53", long month names from January, in the locale's words).
    static int UsedCount(TDtGrid AGrid);
    static int ColumnCount(TDtGrid AGrid);
    static int RowCount(TDtGrid AGrid);
    static QStringList CellTexts(TDtGrid AGrid);
    // The mask the menu item gives a grid.
    static uint64_t MenuMask(TDtGrid AGrid, TDtMaskItem AItem);

    // The trigger's values over the start values; the other modes keep theirs.
    void Load(const TDateTimeTaskTrigger& ATrigger);
    // Writes the start and the chosen mode's parameters (the others' fields keep their values), then
    // the next run time from ANow with the last time one day before it.
    void Save(TDateTimeTaskTrigger& ATrigger, TDateTime ANow) const;

    uint64_t Mask(TDtGrid AGrid) const;
    void SetMask(TDtGrid AGrid, uint64_t AMask);
    // Toggles a used cell; false for an index outside the used cells.
    bool ToggleCell(TDtGrid AGrid, int AIndex);
    // Toggles every used cell of the rectangle (columns and rows); true when the mask changed.
    bool ToggleRect(TDtGrid AGrid, const QRect& ACells);
    // The grid that the current repeat mode and sub-mode use; false in the period sub-modes and in
    // year mode (the months grid serves month mode in both sub-modes).
    bool CurrentGrid(TDtGrid& VGrid) const;
    // The menu item on the current grid; true when the mask changed.
    bool ApplyMenu(TDtMaskItem AItem);

    // "Next time: " and the next ten run times from ANow, by the current repeat mode ("none" when there
    // is no run time ahead).
    QString Preview(TDateTime ANow) const;
    // The hints of the month and year day modes for the start date.
    QString MonthHint() const { return DayModeHint(m_dtStartTime, m_nMonthDayMode); }
    QString YearHint() const { return DayModeHint(m_dtStartTime, m_nYearDayMode); }
    static QString DayModeHint(TDateTime ADate, TDtDayMode AMode);

    TDateTime m_dtStartTime = 0;
    bool m_fRepeat = false;
    TDtRepeatMode m_nRepeatMode = TDtRepeatMode::dtrmByDays;
    TByDaysMode m_nByDaysMode = TByDaysMode::bdmInterval;
    uint32_t m_nDaysInterval = 1;
    uint32_t m_nDows = 127;
    uint32_t m_nDoms = 0x7FFFFFFF;
    bool m_fDomReverse = false;
    TByWeeksMode m_nByWeeksMode = TByWeeksMode::bwmInterval;
    uint32_t m_nWeeksInterval = 1;
    uint32_t m_nWoms = 63;
    bool m_fWomReverse = false;
    uint64_t m_nWoys = 0x1FFFFFFFFFFFFF;
    bool m_fWoyReverse = false;
    TByMonthsMode m_nByMonthsMode = TByMonthsMode::bmmInterval;
    uint32_t m_nMonthsInterval = 1;
    uint32_t m_nMoys = 4095;
    TDtDayMode m_nMonthDayMode = TDtDayMode::dtdmDayInMonth;
    uint32_t m_nYearsInterval = 1;
    TDtDayMode m_nYearDayMode = TDtDayMode::dtdmDayInMonth;

private:
    // A trigger holding the page's values for the current repeat mode (repeating).
    void Fill(TDateTimeTaskTrigger& ATrigger) const;
};

// A colour made lighter or darker by AStep on the 0 to 240 luminance scale of hue, luminance and
// saturation (as the platform shades a cell under the cursor).
uint32_t ShadeRgb(uint32_t ARgb, int AStep);
