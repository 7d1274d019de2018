/*
 * Each setter turns its arguments into one SQL statement, an UPDATE of a ctr, io or tz row or a
 * DELETE from io, and passes it to ExecSql with its list of values. Values pair with placeholders
 * by position, so a list must follow the order in which the placeholders stand in the text; the
 * row id comes last because WHERE does. Area and key format references go through IdValue first,
 * while booleans and enumerations are bound as integers. Several columns are written by more than
 * one setter, so a change to what a column holds must be made in all of them.
 */
#include "database/uDb.h"

// The write-through statements of controller rows and of their doors and time zones.

#include "foundation/uKeyFormat.h"

namespace {

// A null format is passed to IdValue as record id 0, so callers can clear a format reference with
// nullptr.
TDbValue FmtIdValue(const TKeyFormat* pFmt)
{
    return TDb::IdValue(pFmt != nullptr ? pFmt->m_nDbRecId : 0);
}

} // namespace

// Rewrites all nine columns at once, so the caller must supply current values even for those it
// does not change. Areas, event log, quick event and firmware type also have narrower setters
// below.
void TDb::SetCtrProperties(int64_t nId, const QString& sName, const QString& sDescription, int64_t nInAreaId,
                           int64_t nOutAreaId, bool fHidden, bool fAlwaysPresent, bool fEventLog, bool fQuickEvent,
                           TCtrFwType nFwType)
{
    ExecSql(QStringLiteral("UPDATE ctr SET title=:p1, description=:p2, in_area_id=:p3, out_area_id=:p4, hidden=:p5, "
                           "always_present=:p6, evlog_enable=:p7, quick_event=:p8, fw_type=:p9 WHERE ctr_id=:p10"),
            {sName, sDescription, IdValue(nInAreaId), IdValue(nOutAreaId), fHidden, fAlwaysPresent, fEventLog,
             fQuickEvent, nFwType, nId});
}

void TDb::SetCtrAreas(int64_t nId, int64_t nInAreaId, int64_t nOutAreaId)
{
    ExecSql(QStringLiteral("UPDATE ctr SET in_area_id=:p1, out_area_id=:p2 WHERE ctr_id=:p3"),
            {IdValue(nInAreaId), IdValue(nOutAreaId), nId});
}

// The port id is bound as given, without the IdValue step that area ids take.
void TDb::SetCtrPort(int64_t nId, int64_t nPortId)
{
    ExecSql(QStringLiteral("UPDATE ctr SET port_id=:p1 WHERE ctr_id=:p2"), {nPortId, nId});
}

void TDb::SetCtrMode(int64_t nId, TCtrMode nMode)
{
    ExecSql(QStringLiteral("UPDATE ctr SET ctr_mode=:p1 WHERE ctr_id=:p2"), {nMode, nId});
}

void TDb::SetCtrFwType(int64_t nId, TCtrFwType nFwType)
{
    // The name :p0 does not make the id the first value: it is the second placeholder in the text,
    // so nId is second in the list.
    ExecSql(QStringLiteral("UPDATE ctr SET fw_type=:p1 WHERE ctr_id=:p0"), {nFwType, nId});
}

void TDb::SetCtrConnectDate(int64_t nId, TDateTime dtDate)
{
    ExecSql(QStringLiteral("UPDATE ctr SET connect_date=:p1 WHERE ctr_id=:p2"), {DateTimeValue(dtDate), nId});
}

void TDb::SetCtrRestoreConnectFlag(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET restore_connect=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetCtrAutoConnectFlag(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET auto_connect=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetCtrAutoSyncClock(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET auto_sync_clock=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

// Writes the same quick_event column as SetCtrProperties; the later call wins.
void TDb::SetCtrQuickEventPolling(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET quick_event=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetCtrEventMonitor(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET evmon_enable=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetEventLog(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET evlog_enable=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetCtrShowCells(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET show_cells=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetCtrCardsUpdated(int64_t nId, bool fValue)
{
    ExecSql(QStringLiteral("UPDATE ctr SET cards_updated=:p1 WHERE ctr_id=:p2"), {fValue, nId});
}

void TDb::SetCtrReaderOptions(int64_t nId, bool fOneReader, bool fInvertReaders)
{
    ExecSql(QStringLiteral("UPDATE ctr SET one_reader=:p1, invert_readers=:p2 WHERE ctr_id=:p3"),
            {fOneReader, fInvertReaders, nId});
}

// The page is signed and keeps its sign in the column: -1 is stored as -1.
void TDb::SetCtrCurrPageN(int64_t nId, int8_t nPage)
{
    ExecSql(QStringLiteral("UPDATE ctr SET current_page=:p1 WHERE ctr_id=:p2"), {nPage, nId});
}

void TDb::SetCtrKeyViewFmt(int64_t nId, const TKeyFormat* pFmt)
{
    ExecSql(QStringLiteral("UPDATE ctr SET key_view_fmt_id=:p1 WHERE ctr_id=:p2"), {FmtIdValue(pFmt), nId});
}

void TDb::SetCtrKeyEditFmt(int64_t nId, const TKeyFormat* pFmt, TKeyNumFlags nNumFlags)
{
    // Only the low three flag bits are stored: a value of 13 (binary 1101) is saved as 5 (binary
    // 101).
    ExecSql(QStringLiteral("UPDATE ctr SET key_edit_fmt_id=:p1, keynum_flags=:p2 WHERE ctr_id=:p3"),
            {FmtIdValue(pFmt), TKeyNum::NumFlagsToUInt(nNumFlags) & 7u, nId});
}

void TDb::SetCtrDeviceInfo(int64_t nId, int32_t nAddress, TCtrFlags nFlags, uint32_t nFwVersion, TDateTime dtFwBuild,
                           TCtrFwType nFwType, uint32_t nBankSize, TPassPointType nPassPoint, TCtrMode nMode,
                           const QString* pInfoLines)
{
    // Mode is bound before pass point here, the reverse of the parameter order; swapping them in a
    // value list would still compile and store each in the other's column.
    const QString sSet = QStringLiteral("UPDATE ctr SET addr=:p1, ctr_flags=:p2, fw_version=:p3, fw_build=:p4, "
                                        "fw_type=:p5, bank_size=:p6, ctr_mode=:p7, pass_point=:p8");
    // A null pInfoLines leaves the stored info_lines untouched, whereas a pointer to an empty
    // string overwrites them.
    if (pInfoLines != nullptr)
        ExecSql(sSet + QStringLiteral(", info_lines=:p9 WHERE ctr_id=:p0"),
                {nAddress, CtrFlagsToInt(nFlags), nFwVersion, DateTimeValue(dtFwBuild), nFwType, nBankSize, nMode,
                 nPassPoint, *pInfoLines, nId});
    else
        ExecSql(sSet + QStringLiteral(" WHERE ctr_id=:p0"),
                {nAddress, CtrFlagsToInt(nFlags), nFwVersion, DateTimeValue(dtFwBuild), nFwType, nBankSize, nMode,
                 nPassPoint, nId});
}

// The sync flag goes into the same UPDATE as the values it accompanies, so the row never holds new
// values with the old flag. The security, anti-passback and electro setters below follow this
// pattern.
void TDb::SetCtrFireParams(int64_t nId, uint8_t nSrcFlags, uint8_t nTemp, bool fSync)
{
    ExecSql(QStringLiteral("UPDATE ctr SET fire_flags=:p1, fire_temp=:p2, fire_sync=:p3 WHERE ctr_id=:p4"),
            {nSrcFlags, nTemp, fSync, nId});
}

void TDb::SetCtrSecurityParams(int64_t nId, uint8_t nSrcFlags, uint8_t nAlarmTime, bool fSync)
{
    ExecSql(QStringLiteral("UPDATE ctr SET sec_flags=:p1, sec_time=:p2, sec_sync=:p3 WHERE ctr_id=:p4"),
            {nSrcFlags, nAlarmTime, fSync, nId});
}

void TDb::SetCtrApbTime(int64_t nId, bool fEnable, uint16_t nTime, bool fSync)
{
    ExecSql(QStringLiteral("UPDATE ctr SET apb_enable=:p1, apb_time=:p2, apb_sync=:p3 WHERE ctr_id=:p4"),
            {fEnable, nTime, fSync, nId});
}

void TDb::SetCtrEcParams(int64_t nId, uint8_t nFlags, uint8_t nDelay, bool fSync)
{
    ExecSql(QStringLiteral("UPDATE ctr SET electro_flags=:p1, electro_delay=:p2, electro_sync=:p3 WHERE ctr_id=:p4"),
            {nFlags, nDelay, fSync, nId});
}

// Packs eight limits and their enable bits into one text: bit i decides the sign of entry i, and
// every entry ends with a semicolon. With nEnables 5 and limits 10, 20, 30 and five zeros the
// result is "10;-20;30;0;0;0;0;0;".
QString TDb::MaxCvdsToStr(uint8_t nEnables, const std::array<uint16_t, 8>& aLimits)
{
    QString s;
    for (int i = 0; i < 8; ++i) {
        const int nLimit = aLimits[static_cast<size_t>(i)];
        s += QString::number((nEnables & (1u << i)) != 0 ? nLimit : -nLimit) + QLatin1Char(';');
    }
    return s;
}

// Here nSync is a number stored whole, not a flag reduced to 0 or 1.
void TDb::SetCtrMaxCvds(int64_t nId, uint8_t nEnables, const std::array<uint16_t, 8>& aLimits, uint8_t nSync)
{
    ExecSql(QStringLiteral("UPDATE ctr SET maxcvd_config=:p1, maxcvd_sync=:p2 WHERE ctr_id=:p3"),
            {MaxCvdsToStr(nEnables, aLimits), nSync, nId});
}

void TDb::SetCtrEvLogParams(int64_t nId, bool fEnabled, bool fIndividual, const QString& sDir, int32_t nMin,
                            TEvLogSplitMode nSplit, const TKeyFormat* pFmt, int32_t nReadIdx)
{
    // evlog_enable is also written by SetEventLog and SetCtrProperties. SQLite compares column
    // names without regard to case, so the capital in evlog_Idx has no effect.
    ExecSql(QStringLiteral("UPDATE ctr SET evlog_enable=:p1, evlog_individual=:p2, evlog_dir=:p3, evlog_min=:p4, "
                           "evlog_split=:p5, evlog_keyfmt_id=:p6, evlog_Idx=:p7 WHERE ctr_id=:p8"),
            {fEnabled, fIndividual, sDir, nMin, nSplit, FmtIdValue(pFmt), nReadIdx, nId});
}

void TDb::SetCtrEvLogIdx(int64_t nId, int32_t nIdx)
{
    ExecSql(QStringLiteral("UPDATE ctr SET evlog_Idx=:p1 WHERE ctr_id=:p2"), {nIdx, nId});
}

void TDb::SetCtrEvLogShow(int64_t nId, bool fShow, TDateTime dtDate)
{
    TDbValue vDate = int64_t(0);
    // Hiding stores integer 0 and ignores dtDate. Showing with a zero date substitutes 1 January
    // 2000, so that the request is not stored as the zero date.
    if (fShow)
        vDate = DateTimeValue(dtDate != 0 ? dtDate : EncodeDate(2000, 1, 1));
    ExecSql(QStringLiteral("UPDATE ctr SET evlog_showdate=:p1 WHERE ctr_id=:p2"), {vDate, nId});
}

// Doors are addressed by their own io_id, not by the controller's id; the same holds for
// SetCtrLockTimes.
void TDb::RemoveCtrIO(int64_t nIoId)
{
    ExecSql(QStringLiteral("DELETE FROM io WHERE io_id=:p0"), {nIoId});
}

void TDb::SetCtrLockTimes(int64_t nIoId, bool fBigTime, uint16_t nOpen, uint16_t nLet, uint16_t nMax, uint8_t nSync)
{
    ExecSql(QStringLiteral("UPDATE io SET big_time=:p1, open_time=:p2, let_time=:p3, max_time=:p4, lock_times_sync=:p5 "
                           "WHERE io_id=:p6"),
            {fBigTime, nOpen, nLet, nMax, nSync, nIoId});
}

// The key is the tz row's own id, so one time zone is switched without touching the controller's
// others.
void TDb::SetCtrTzEnableFlag(int64_t nTzId, bool fEnabled, bool fSync)
{
    ExecSql(QStringLiteral("UPDATE tz SET enable=:p1, sync=:p2 WHERE tz_id=:p3"), {fEnabled, fSync, nTzId});
}
