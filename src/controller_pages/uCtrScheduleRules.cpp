/*
 * Reads and edits the time zones of a controller's schedule lists, imports them from files and
 * builds the view of the controller's clock. A list is either the mode list, kept in the record
 * itself, or belongs to a door's record. Edits of single zones first look the zone up with
 * ScheduleTz and do nothing when it returns null, then go through the record's setters, which take
 * a whole zone at once. The clock functions are separate and work only on the values passed in.
 */
#include "controller_pages/uCtrScheduleRules.h"

#include "foundation/uDateTimeFormat.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesTzExchange.h"
#include "storage/uDbDocTrans.h"

#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {

constexpr uint8_t kSchAllDays = 127;

bool IsSchModeList(TTzListId AList)
{
    return AList == TTzListId::TzListIdMode;
}

uint8_t SchDoorOf(TTzListId AList)
{
    // Every list other than the exit list maps to door 0, the mode list included, so callers test
    // for the mode list first.
    return AList == TTzListId::TzListIdOut ? 1 : 0;
}

// Stores AZone's values (not its description) as zone AIdx of AList, out of step.
void StoreSchTz(TCtrInfo& ACtrI, TTzListId AList, int AIdx, const TDbTimeZone& AZone)
{
    // Only the mode list stores a controller mode, so a zone copied from it to a door's list loses
    // its mode.
    if (IsSchModeList(AList))
        ACtrI.SetModeTz(AIdx, AZone.m_fEnabled, AZone.m_nBeginHour, AZone.m_nBeginMinute, AZone.m_nEndHour,
                        AZone.m_nEndMinute, AZone.m_nDows, AZone.m_nCtrMode, true, false);
    else
        ACtrI.SetTz(SchDoorOf(AList), AIdx, AZone.m_fEnabled, AZone.m_nBeginHour, AZone.m_nBeginMinute, AZone.m_nEndHour,
                    AZone.m_nEndMinute, AZone.m_nDows, true, false);
}

// The clock's fields as read, with the day's short name (Sunday is 0; Qt counts Monday 1 to Sunday 7).
QString RawCtrClockText(const TSystemTime& c)
{
    // A day number above 6 gives no name instead of a wrong one, as these fields may hold anything
    // the clock returned.
    const QString sDay =
        c.wDayOfWeek <= 6 ? QLocale().dayName(c.wDayOfWeek == 0 ? 7 : c.wDayOfWeek, QLocale::ShortFormat) : QString();
    // Each arg call fills the lowest marker left, so the calls must keep the order of the markers.
    // Day 3, month 2 and year 2024 give 03.02.2024.
    return QStringLiteral("%1.%2.%3 %4:%5:%6 %7")
        .arg(c.wDay, 2, 10, QLatin1Char('0'))
        .arg(c.wMonth, 2, 10, QLatin1Char('0'))
        .arg(c.wYear, 4, 10, QLatin1Char('0'))
        .arg(c.wHour, 2, 10, QLatin1Char('0'))
        .arg(c.wMinute, 2, 10, QLatin1Char('0'))
        .arg(c.wSecond, 2, 10, QLatin1Char('0'))
        .arg(sDay);
}

} // namespace

const TDbTimeZone* ScheduleTz(const TCtrInfo& ACtrI, TTzListId AList, int AIdx)
{
    if (AIdx < 0)
        return nullptr;
    if (IsSchModeList(AList))
        return AIdx < int(ACtrI.m_aModeTzs.size()) ? &ACtrI.m_aModeTzs[size_t(AIdx)] : nullptr;
    const TCtrIO* pIO = ACtrI.m_aIOs[SchDoorOf(AList)].get();
    // The exit list exists only with two schedule doors, even if a record for door 1 is present.
    if (pIO == nullptr || AIdx >= TCtrIO::TzCount || (AList == TTzListId::TzListIdOut && ACtrI.ScheduleIOCount() < 2))
        return nullptr;
    return &pIO->m_aTimeZones[size_t(AIdx)];
}

bool ScheduleTzInSync(const TCtrInfo& ACtrI, TTzListId AList, int AIdx)
{
    // The sync bytes have bits 0 to 7 only; an index outside them, like a door without a record
    // below, reads as in step and so gets no mark.
    if (AIdx < 0 || AIdx > 7)
        return true;
    if (IsSchModeList(AList))
        return (ACtrI.m_nModeTzSync >> AIdx & 1) != 0;
    const TCtrIO* pIO = ACtrI.m_aIOs[SchDoorOf(AList)].get();
    return pIO == nullptr || (pIO->m_nTzSync >> AIdx & 1) != 0;
}

uint32_t TzRowsMask(const std::vector<int>& ARows)
{
    uint32_t n = 0;
    // Rows 0 and 3 give 1 + 8 = 9. Rows outside 0 to 31 are left out because shifting by them is
    // undefined.
    for (int i : ARows)
        if (i >= 0 && i < 32)
            n |= 1u << i;
    return n;
}

void ResetScheduleTzs(TCtrInfo& ACtrI, TTzListId AList, const std::vector<int>& ARows)
{
    if (ARows.empty())
        return;
    TCtrUpdateGuard upd(ACtrI);
    TDb* pDb = TCtrInfo::OpenedDb();
    std::optional<TDocTrans> oTrans;
    // The transaction spans all rows, so they are committed together. Without an open database the
    // record is still changed, just with no transaction.
    if (pDb != nullptr)
        oTrans.emplace(*pDb);
    for (int i : ARows) {
        if (ScheduleTz(ACtrI, AList, i) == nullptr)
            continue;
        if (IsSchModeList(AList)) {
            // The default zone is disabled and runs from 00:00 to 23:59 on all seven days.
            ACtrI.SetModeTz(i, false, 0, 0, 23, 59, kSchAllDays, TCtrMode::cmInactive, true, false);
            ACtrI.SetModeTzDescription(i, QString());
        } else {
            ACtrI.SetTz(SchDoorOf(AList), i, false, 0, 0, 23, 59, kSchAllDays, true, false);
            ACtrI.SetTzDescription(SchDoorOf(AList), i, QString());
        }
    }
    if (oTrans)
        oTrans->Commit();
}

void CopyScheduleTzs(TCtrInfo& ACtrI, TTzListId ASrc, const std::vector<int>& ARows, TTzListId ADest,
                     int ADestIdx)
{
    // The source zones are copied before anything is written because both lists may be the same.
    // Copying rows 0 and 1 to index 1 would otherwise overwrite zone 1 before it was read.
    std::vector<TDbTimeZone> aZones;
    for (int r : ARows)
        if (const TDbTimeZone* p = ScheduleTz(ACtrI, ASrc, r))
            aZones.push_back(*p);
    if (aZones.empty())
        return;
    const int nLast = TzListCount(ADest) - 1;
    TCtrUpdateGuard upd(ACtrI);
    int nIdx = ADestIdx < 0 ? 0 : ADestIdx;
    for (const TDbTimeZone& z : aZones) {
        // Zones that do not fit are dropped: three zones copied to the last index but one write
        // two.
        if (nIdx > nLast || ScheduleTz(ACtrI, ADest, nIdx) == nullptr)
            break;
        StoreSchTz(ACtrI, ADest, nIdx, z);
        ++nIdx;
    }
}

void ToggleScheduleTz(TCtrInfo& ACtrI, TTzListId AList, int AIdx)
{
    const TDbTimeZone* p = ScheduleTz(ACtrI, AList, AIdx);
    if (p == nullptr)
        return;
    // Works on a copy, since the setter needs all the fields and the pointer leads into the record
    // being changed.
    TDbTimeZone z = *p;
    z.m_fEnabled = !z.m_fEnabled;
    StoreSchTz(ACtrI, AList, AIdx, z);
}

void EnableAllScheduleTzs(TCtrInfo& ACtrI, TTzListId AList, bool AEnable)
{
    if (IsSchModeList(AList))
        ACtrI.EnableAllModeTz(AEnable, true);
    else if (ScheduleTz(ACtrI, AList, 0) != nullptr)
        ACtrI.EnableAllTz(SchDoorOf(AList), AEnable, false);
}

void SetScheduleTzTime(TCtrInfo& ACtrI, TTzListId AList, int AIdx, bool AEnd, int AHour, int AMinute)
{
    const TDbTimeZone* p = ScheduleTz(ACtrI, AList, AIdx);
    if (p == nullptr)
        return;
    TDbTimeZone z = *p;
    (AEnd ? z.m_nEndHour : z.m_nBeginHour) = uint8_t(AHour);
    (AEnd ? z.m_nEndMinute : z.m_nBeginMinute) = uint8_t(AMinute);
    StoreSchTz(ACtrI, AList, AIdx, z);
}

void SetScheduleTzDescription(TCtrInfo& ACtrI, TTzListId AList, int AIdx, const QString& AText)
{
    if (ScheduleTz(ACtrI, AList, AIdx) == nullptr)
        return;
    if (IsSchModeList(AList))
        ACtrI.SetModeTzDescription(AIdx, AText);
    else
        ACtrI.SetTzDescription(SchDoorOf(AList), AIdx, AText);
}

// ---- files ----

TTzFileKind TzFileKind(const QString& AFile)
{
    // The suffix is what follows the last dot, in lower case, so PLAN.V2.CSV counts as csv.
    const QString sExt = QFileInfo(AFile).suffix().toLower();
    if (sExt == QLatin1String("csv"))
        return TTzFileKind::tfkCsv;
    if (sExt == QLatin1String("xlsx") || sExt == QLatin1String("xls"))
        return TTzFileKind::tfkExcel;
    if (sExt == QLatin1String("ods"))
        return TTzFileKind::tfkCalc;
    return TTzFileKind::tfkNone;
}

int ImportDroppedTzFiles(TCtrInfo& ACtrI, TTzListId AList, const QStringList& AFiles, bool AClear)
{
    int nRead = 0;
    // Clearing applies to the first file at most; later files must add to what the earlier ones
    // brought in.
    bool fClear = AClear;
    for (const QString& sFile : AFiles) {
        switch (TzFileKind(sFile)) {
        case TTzFileKind::tfkCsv:
            ACtrI.ImportTZsFromCsv(AList, sFile, fClear);
            break;
        case TTzFileKind::tfkExcel:
            ACtrI.ImportTZsFromMsExcel(AList, sFile, fClear);
            break;
        case TTzFileKind::tfkCalc:
            ACtrI.ImportTZsFromOOCalc(AList, sFile, fClear);
            break;
        case TTzFileKind::tfkNone:
            fClear = false;
            // Continues the loop over the files, not the switch, so an unknown file is not
            // counted.
            continue;
        }
        fClear = false;
        ++nRead;
    }
    return nRead;
}

// ---- clocks ----

QString ScheduleClockText(TDateTime ATime)
{
    return FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss ddd"), ATime);
}

TCtrClockView CtrClockView(const std::optional<TCtrClockState>& AState, TDateTime ANow, int32_t ASyncClockSec)
{
    TCtrClockView r;
    if (!AState) {
        r.sText = QStringLiteral("--.--.---- --:--:-- --");
        return r;
    }
    const TSystemTime& c = AState->rClock;
    TDateTime dtRead = 0;
    const bool fValid = TryEncodeDateTime(c.wYear, c.wMonth, c.wDay, c.wHour, c.wMinute, c.wSecond, 0, dtRead);
    // The smallest int64 value marks a reading without a usable difference. It must be sorted out
    // before the absolute value is formed, because negating it overflows.
    const bool fNoDate = AState->nDiff == std::numeric_limits<int64_t>::min();
    if (fNoDate || (AState->fStopped && !fValid)) {
        r.sText = RawCtrClockText(c);
        r.fRed = fNoDate;
        return r;
    }
    // A stopped clock shows the time it was read with; a running one is carried on from ANow
    // below.
    if (AState->fStopped) {
        r.sText = ScheduleClockText(dtRead);
        return r;
    }
    const int64_t nAbs = AState->nDiff < 0 ? -AState->nDiff : AState->nDiff;
    // TDateTime counts days, hence the division by 86400 seconds.
    const TDateTime dtAhead = ANow + double(nAbs) / 86400.0;
    const TDateTime dtBehind = ANow - double(nAbs) / 86400.0;
    // Before the first reading the clock holds no date and the difference is 0.
    const bool fBehind = fValid && std::fabs(dtRead - dtBehind) < std::fabs(dtRead - dtAhead);
    r.sText = ScheduleClockText(fBehind ? dtBehind : dtAhead);
    r.fBold = nAbs > ASyncClockSec;
    return r;
}

std::optional<TProgramCall> DateTimeSettingsProgram()
{
    static const TProgramCall c_aCalls[] = {
        {QStringLiteral("gnome-control-center"), {QStringLiteral("datetime")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_clock")}},
    };
    // The first program found in the search path wins, and its full path is returned with its
    // arguments; the result is empty when neither is installed.
    for (const TProgramCall& c : c_aCalls) {
        const QString sPath = QStandardPaths::findExecutable(c.sProgram);
        if (!sPath.isEmpty())
            return TProgramCall{sPath, c.aArgs};
    }
    return std::nullopt;
}
