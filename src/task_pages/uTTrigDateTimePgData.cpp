/*
 * Converts between a trigger's fields and the page's values, and works out the texts and masks the
 * page shows. Load copies a repeating trigger's fields into the members of its mode; Fill does the
 * reverse and serves both Save and Preview, so the preview is computed from the same fields a
 * repeating save writes. Grid work rests on one table indexed by the enum values and on Mask and
 * SetMask, where bit n stands for cell n, counted from 0 along the rows. The current time comes in
 * as a parameter of Save and Preview.
 */
#include "task_pages/uTTrigDateTimePgData.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct TGridShape
{
    int m_nUsed;
    int m_nColumns;
    int m_nRows;
    std::array<uint64_t, 4> m_aMenuMasks; // check all, uncheck all, check even, check odd
};

// Rows follow the order of TDtGrid and masks that of TDtMaskItem, because both enums are used as
// plain indexes. Even and odd refer to the number shown, which is the bit index plus one: 0x2A has
// bits 1, 3 and 5, so it sets cells 2, 4 and 6. Columns times rows may exceed the used count: 31
// days sit in 35 cells.
constexpr std::array<TGridShape, DtGridCount> c_aGrids{{
    {7, 7, 1, {127, 0, 0x2A, 0x55}},
    {31, 7, 5, {0x7FFFFFFF, 0, 0x2AAAAAAA, 0x55555555}},
    {5, 5, 1, {63, 0, 0x2A, 0x15}},
    {53, 10, 6, {0x1FFFFFFFFFFFFF, 0, 0xAAAAAAAAAAAAA, 0x15555555555555}},
    {12, 3, 4, {4095, 0, 0xAAA, 0x555}},
}};

// The context string is part of the translation lookup, so changing it or a source text loses the
// existing translations.
QString Tr(const char* AText)
{
    return QCoreApplication::translate("TfmTTrigDateTimePg", AText);
}

// A TDateTime counts days in a double, so equal moments reached by different sums can differ in
// the last bits. Rounding to whole milliseconds makes them compare equal; 0.5 becomes 43,200,000.
int64_t Ms(TDateTime dt)
{
    return std::llround(dt * double(MSecsPerDay));
}

QStringList Numbers(int ACount)
{
    QStringList a;
    for (int i = 1; i <= ACount; ++i)
        a << QString::number(i);
    return a;
}

} // namespace

TTTrigDateTimePgData::TTTrigDateTimePgData(TDateTime ANow) : m_dtStartTime(ANow) {}

int TTTrigDateTimePgData::UsedCount(TDtGrid AGrid)
{
    return c_aGrids[size_t(AGrid)].m_nUsed;
}

int TTTrigDateTimePgData::ColumnCount(TDtGrid AGrid)
{
    return c_aGrids[size_t(AGrid)].m_nColumns;
}

int TTTrigDateTimePgData::RowCount(TDtGrid AGrid)
{
    return c_aGrids[size_t(AGrid)].m_nRows;
}

// Qt numbers weekdays from 1 for Monday and months from 1 for January, so a cell's index is that
// number minus one, matching its bit in the mask.
QStringList TTTrigDateTimePgData::CellTexts(TDtGrid AGrid)
{
    const QLocale locale;
    QStringList a;
    switch (AGrid) {
    case TDtGrid::Dows:
        for (int d = 1; d <= 7; ++d)
            a << locale.dayName(d, QLocale::ShortFormat);
        return a;
    case TDtGrid::Months:
        for (int m = 1; m <= 12; ++m)
            a << locale.monthName(m, QLocale::LongFormat);
        return a;
    default:
        return Numbers(UsedCount(AGrid));
    }
}

uint64_t TTTrigDateTimePgData::MenuMask(TDtGrid AGrid, TDtMaskItem AItem)
{
    return c_aGrids[size_t(AGrid)].m_aMenuMasks[size_t(AItem)];
}

void TTTrigDateTimePgData::Load(const TDateTimeTaskTrigger& ATrigger)
{
    m_dtStartTime = ATrigger.m_dtDateTime;
    // The range test relies on the four repeating modes standing together in the enum, from days
    // to years. For any other value only the start is taken over, and the mode and its parameters
    // stay as they were.
    m_fRepeat = ATrigger.m_nRepeatMode >= TDtRepeatMode::dtrmByDays && ATrigger.m_nRepeatMode <= TDtRepeatMode::dtrmByYears;
    if (!m_fRepeat)
        return;
    m_nRepeatMode = ATrigger.m_nRepeatMode;
    switch (m_nRepeatMode) {
    case TDtRepeatMode::dtrmByDays:
        m_nByDaysMode = TByDaysMode(ATrigger.m_nRepeatSubMode);
        m_nDaysInterval = ATrigger.m_nInterval;
        if (m_nByDaysMode == TByDaysMode::bdmDaysOfWeek)
            m_nDows = uint32_t(ATrigger.m_nItems);
        else {
            // This branch also runs in the interval sub-mode. Fill writes the days of the month
            // there too, so the grid survives a save and a load although the interval is what was
            // chosen.
            m_nDoms = uint32_t(ATrigger.m_nItems);
            m_fDomReverse = ATrigger.m_fFromEnd;
        }
        break;
    case TDtRepeatMode::dtrmByWeeks:
        m_nByWeeksMode = TByWeeksMode(ATrigger.m_nRepeatSubMode);
        m_nWeeksInterval = ATrigger.m_nInterval;
        if (m_nByWeeksMode == TByWeeksMode::bwmWeeksOfMonth) {
            m_nWoms = uint32_t(ATrigger.m_nItems);
            m_fWomReverse = ATrigger.m_fFromEnd;
        } else {
            m_nWoys = ATrigger.m_nItems;
            m_fWoyReverse = ATrigger.m_fFromEnd;
        }
        break;
    case TDtRepeatMode::dtrmByMonths:
        m_nByMonthsMode = TByMonthsMode(ATrigger.m_nRepeatSubMode);
        m_nMonthsInterval = ATrigger.m_nInterval;
        // Saving stores the month grid in either sub-mode, so it is read back in either.
        m_nMoys = uint32_t(ATrigger.m_nItems);
        m_nMonthDayMode = ATrigger.m_nDayMode;
        break;
    default:
        m_nYearsInterval = ATrigger.m_nInterval;
        m_nYearDayMode = ATrigger.m_nDayMode;
        break;
    }
}

// Does not look at m_fRepeat; Save decides that before calling. Fields the chosen mode has no use
// for are left alone, such as m_fFromEnd with days of the week or m_nItems by years.
void TTTrigDateTimePgData::Fill(TDateTimeTaskTrigger& ATrigger) const
{
    ATrigger.m_dtDateTime = m_dtStartTime;
    ATrigger.m_nRepeatMode = m_nRepeatMode;
    switch (m_nRepeatMode) {
    case TDtRepeatMode::dtrmByDays:
        ATrigger.m_nRepeatSubMode = uint8_t(m_nByDaysMode);
        ATrigger.m_nInterval = m_nDaysInterval;
        if (m_nByDaysMode == TByDaysMode::bdmDaysOfWeek)
            ATrigger.m_nItems = m_nDows;
        else {
            ATrigger.m_nItems = m_nDoms;
            ATrigger.m_fFromEnd = m_fDomReverse;
        }
        break;
    case TDtRepeatMode::dtrmByWeeks:
        ATrigger.m_nRepeatSubMode = uint8_t(m_nByWeeksMode);
        ATrigger.m_nInterval = m_nWeeksInterval;
        if (m_nByWeeksMode == TByWeeksMode::bwmWeeksOfMonth) {
            ATrigger.m_nItems = m_nWoms;
            ATrigger.m_fFromEnd = m_fWomReverse;
        } else {
            ATrigger.m_nItems = m_nWoys;
            ATrigger.m_fFromEnd = m_fWoyReverse;
        }
        break;
    case TDtRepeatMode::dtrmByMonths:
        ATrigger.m_nRepeatSubMode = uint8_t(m_nByMonthsMode);
        ATrigger.m_nInterval = m_nMonthsInterval;
        ATrigger.m_nItems = m_nMoys;
        ATrigger.m_nDayMode = m_nMonthDayMode;
        break;
    default:
        ATrigger.m_nRepeatSubMode = 0;
        ATrigger.m_nInterval = m_nYearsInterval;
        ATrigger.m_nDayMode = m_nYearDayMode;
        break;
    }
}

void TTTrigDateTimePgData::Save(TDateTimeTaskTrigger& ATrigger, TDateTime ANow) const
{
    if (m_fRepeat)
        Fill(ATrigger);
    else {
        ATrigger.m_dtDateTime = m_dtStartTime;
        ATrigger.m_nRepeatMode = TDtRepeatMode::dtrmNoRepeat;
    }
    // Cleared before the next time is worked out, so the last time of the earlier schedule is not
    // carried over. It stays 0 when there is no next time.
    ATrigger.m_dtLastTime = 0;
    ATrigger.UpdateNextTime(ANow);
    if (ATrigger.m_dtNextTime != 0)
        ATrigger.m_dtLastTime = ATrigger.m_dtNextTime - 1.0;
}

uint64_t TTTrigDateTimePgData::Mask(TDtGrid AGrid) const
{
    switch (AGrid) {
    case TDtGrid::Dows:
        return m_nDows;
    case TDtGrid::Doms:
        return m_nDoms;
    case TDtGrid::Woms:
        return m_nWoms;
    case TDtGrid::Woys:
        return m_nWoys;
    case TDtGrid::Months:
        return m_nMoys;
    }
    return 0;
}

// Stores the mask as given, without trimming it to the used cells. Only the weeks of the year need
// more than 32 bits, so the other grids are narrowed.
void TTTrigDateTimePgData::SetMask(TDtGrid AGrid, uint64_t AMask)
{
    switch (AGrid) {
    case TDtGrid::Dows:
        m_nDows = uint32_t(AMask);
        break;
    case TDtGrid::Doms:
        m_nDoms = uint32_t(AMask);
        break;
    case TDtGrid::Woms:
        m_nWoms = uint32_t(AMask);
        break;
    case TDtGrid::Woys:
        m_nWoys = AMask;
        break;
    case TDtGrid::Months:
        m_nMoys = uint32_t(AMask);
        break;
    }
}

bool TTTrigDateTimePgData::ToggleCell(TDtGrid AGrid, int AIndex)
{
    if (AIndex < 0 || AIndex >= UsedCount(AGrid))
        return false;
    // The 1 must be 64 bits wide, since indexes go up to 52. With all weekdays set, toggling index
    // 2 gives 127 ^ 4 = 123.
    SetMask(AGrid, Mask(AGrid) ^ (uint64_t(1) << AIndex));
    return true;
}

// The column test keeps a rectangle from spilling into a neighbouring row: column 7 of row 0 in
// the days of the month would otherwise be index 7, the 8th. Cells past the used count are refused
// by ToggleCell, and an empty rectangle changes nothing.
bool TTTrigDateTimePgData::ToggleRect(TDtGrid AGrid, const QRect& ACells)
{
    const uint64_t nOld = Mask(AGrid);
    const int nColumns = ColumnCount(AGrid);
    for (int r = ACells.top(); r <= ACells.bottom(); ++r)
        for (int c = ACells.left(); c <= ACells.right(); ++c)
            if (c >= 0 && c < nColumns && r >= 0)
                ToggleCell(AGrid, r * nColumns + c);
    return Mask(AGrid) != nOld;
}

// VGrid is written only when the result is true. A sub-mode value that matches no grid gives
// false, like the period sub-modes.
bool TTTrigDateTimePgData::CurrentGrid(TDtGrid& VGrid) const
{
    switch (m_nRepeatMode) {
    case TDtRepeatMode::dtrmByDays:
        if (m_nByDaysMode == TByDaysMode::bdmDaysOfWeek)
            VGrid = TDtGrid::Dows;
        else if (m_nByDaysMode == TByDaysMode::bdmDaysOfMonth)
            VGrid = TDtGrid::Doms;
        else
            return false;
        return true;
    case TDtRepeatMode::dtrmByWeeks:
        if (m_nByWeeksMode == TByWeeksMode::bwmWeeksOfMonth)
            VGrid = TDtGrid::Woms;
        else if (m_nByWeeksMode == TByWeeksMode::bwmWeeksOfYear)
            VGrid = TDtGrid::Woys;
        else
            return false;
        return true;
    case TDtRepeatMode::dtrmByMonths:
        VGrid = TDtGrid::Months;
        return true;
    default:
        return false;
    }
}

bool TTTrigDateTimePgData::ApplyMenu(TDtMaskItem AItem)
{
    TDtGrid nGrid{};
    if (!CurrentGrid(nGrid))
        return false;
    const uint64_t nMask = MenuMask(nGrid, AItem);
    // Choosing an item that leaves the mask as it is counts as no change.
    if (nMask == Mask(nGrid))
        return false;
    SetMask(nGrid, nMask);
    return true;
}

// Describes the repetition even while m_fRepeat is off, because Fill sets the mode regardless. It
// works on a local trigger, so the real one is untouched.
QString TTTrigDateTimePgData::Preview(TDateTime ANow) const
{
    TDateTimeTaskTrigger t;
    Fill(t);
    auto next = [&t](TDateTime ARef) {
        switch (t.m_nRepeatMode) {
        case TDtRepeatMode::dtrmByDays:
            return t.CalcNextTimeByDays(ARef);
        case TDtRepeatMode::dtrmByWeeks:
            return t.CalcNextTimeByWeeks(ARef);
        case TDtRepeatMode::dtrmByMonths:
            return t.CalcNextTimeByMonths(ARef);
        case TDtRepeatMode::dtrmByYears:
            return t.CalcNextTimeByYears(ARef);
        default:
            return TDateTime(0);
        }
    };
    const QLocale locale;
    const int64_t nNow = Ms(ANow);
    QString sList;
    int nCount = 0;
    bool fEnded = false;
    // Starts from reference 0 and feeds each result back as the next reference. Past runs are
    // stepped over without being counted, so an old start with a short period costs one turn for
    // each of them. The test that time moves forward is what stops a repeated past result from
    // looping for ever.
    for (TDateTime dtPrev = 0; nCount < 10;) {
        const TDateTime dt = next(dtPrev);
        // No further time; a calculation that cannot move on ends the list too.
        if (dt == 0 || (dtPrev != 0 && Ms(dt) <= Ms(dtPrev))) {
            fEnded = true;
            break;
        }
        // A run at exactly ANow still counts as ahead.
        if (Ms(dt) >= nNow) {
            sList += locale.toString(DateTimeToQDateTime(dt).date(), QLocale::ShortFormat) + QStringLiteral(", ");
            ++nCount;
        }
        dtPrev = dt;
    }
    // Each entry was added with a trailing comma and space. A list that ended early drops them,
    // giving "a, b, c"; a list of ten keeps them before the dots. No eleventh time is asked for,
    // so the dots appear even if the tenth run is the last.
    if (sList.isEmpty())
        // No run time ahead (a period that leaves the calendar, no day chosen): said, not left blank.
        sList = Tr("none");
    else if (fEnded)
        sList.chop(2);
    else
        sList += QStringLiteral("...");
    return Tr("Next time: %1").arg(sList);
}

QString TTTrigDateTimePgData::DayModeHint(TDateTime ADate, TDtDayMode AMode)
{
    const QDate date = DateTimeToQDateTime(ADate).date();
    if (!date.isValid())
        return {};
    const int d = date.day();
    const int n = date.daysInMonth();
    const int y = date.dayOfYear();
    const int Y = date.daysInYear();
    const QString sDow = QLocale().dayName(date.dayOfWeek(), QLocale::ShortFormat);
    const QString sDay = Tr("%1 day");
    const QString sNth = QStringLiteral("%1 %2");
    switch (AMode) {
    case TDtDayMode::dtdmDayInMonth:
        return sDay.arg(d);
    case TDtDayMode::dtdmDayInMonthR:
        // Counts from the end with the last day as 1: the 17th of a 31-day month gives 31 - 17 + 1
        // = 15.
        return sDay.arg(n - d + 1);
    case TDtDayMode::dtdmDowInMonth:
        // Days 1 to 7 hold the first of each weekday, 8 to 14 the second, and so on: the 17th
        // gives 16 / 7 + 1 = 3.
        return sNth.arg((d - 1) / 7 + 1).arg(sDow);
    case TDtDayMode::dtdmDowInMonthR:
        return sNth.arg((n - 1) / 7 - ((d - 1) / 7 + 1) + 2).arg(sDow);
    case TDtDayMode::dtdmDayInYear:
        return sDay.arg(y);
    case TDtDayMode::dtdmDayInYearR:
        return sDay.arg(Y - y + 1);
    case TDtDayMode::dtdmDowInYear:
        return sNth.arg((y - 1) / 7 + 1).arg(sDow);
    case TDtDayMode::dtdmDowInYearR:
        // Counts the same weekday from here to the year's end, this one included: day 358 of 365
        // gives 7 / 7 + 1 = 2.
        return sNth.arg((Y - y) / 7 + 1).arg(sDow);
    default:
        return {};
    }
}

uint32_t ShadeRgb(uint32_t ARgb, int AStep)
{
    QColor c = QColor::fromRgb(QRgb(ARgb));
    float h = 0, s = 0, l = 0;
    c.getHslF(&h, &s, &l);
    // A step of 24 adds 0.1 to the lightness. The clamp keeps large steps at black or white,
    // within the range fromHslF accepts.
    l = std::clamp(l + float(AStep) / 240.0f, 0.0f, 1.0f);
    // Greys have no hue and Qt reports -1, which fromHslF would reject. Any valid hue will do, as
    // their saturation is 0.
    c = QColor::fromHslF(h < 0 ? 0 : h, s, l);
    // Drops the alpha byte that rgb() sets, leaving 0xRRGGBB.
    return c.rgb() & 0xFFFFFF;
}
