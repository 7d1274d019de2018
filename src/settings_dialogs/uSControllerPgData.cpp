/*
 * Reads and writes the controller and search settings in the dialog's working copy, with no
 * knowledge of widgets. Row ticks, bulk changes and resets mark the dialog modified themselves;
 * the two Save methods only copy values and leave that to the caller. The bulk and reset methods
 * first compare with the target state and return false when it is already reached, which lets the
 * pages skip a reload.
 */
#include "settings_dialogs/uSControllerPgData.h"

#include "foundation/uAppSettings.h"
#include "settings_dialogs/uSecondsMs.h"
#include "settings_dialogs/uSettingsTab.h"

#include <QCoreApplication>

namespace {

// Indexed by row; an entry moved here must keep matching RowKind, which adds 1 to the index. The
// context has to equal the one RowCaption passes to translate, or the translations are not found.
const char* const c_aRowCaptions[TSControllerPgData::kRowCount] = {
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Controller information lines"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Lock Times"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Time Zones"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Keys"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "ElectroControl"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Protection of premises"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Emergency evacuation"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Antipassback Time"),
    QT_TRANSLATE_NOOP("TfmSControllerPg", "Maximums for AntiCovid"),
};

const TCtrParamKinds c_oDefaultKinds{TCtrParamKind::ctrpLockTimes, TCtrParamKind::ctrpTimeZones,
                                     TCtrParamKind::ctrpKeys};

// Does no range check, so callers must pass 0 to 8. Those rows give kinds 1 to 9, the bits that
// make up kAllKinds: 2 + 4 + ... + 512 = 1022, with bit 0 left clear.
TCtrParamKind RowKind(int ARow)
{
    return static_cast<TCtrParamKind>(ARow + 1);
}

// The search page's defaults.
constexpr int32_t kScanPeriod = 3000;
// In milliseconds like the period above: the page shows the defaults as 3 and 0.5 seconds.
constexpr int32_t kScanTO = 500;
constexpr int32_t kScanTries = 1;
// The default of the "Attempts (found)" edit; kScanTries belongs to "Attempts".
constexpr int32_t kScanTries2 = 3;

} // namespace

QString TSControllerPgData::RowCaption(int ARow)
{
    return ARow >= 0 && ARow < kRowCount ? QCoreApplication::translate("TfmSControllerPg", c_aRowCaptions[ARow])
                                         : QString();
}

bool TSControllerPgData::RowChecked(int ARow) const
{
    return m_rDlg.WorkSet().m_nCtrRACParams.Contains(RowKind(ARow));
}

void TSControllerPgData::SetRowChecked(int ARow, bool AChecked)
{
    // A row outside the list, such as the -1 Qt returns for an unknown item, changes nothing and
    // does not mark the dialog modified.
    if (ARow < 0 || ARow >= kRowCount)
        return;
    TCtrParamKinds& kinds = m_rDlg.WorkSet().m_nCtrRACParams;
    if (AChecked)
        kinds.Include(RowKind(ARow));
    else
        kinds.Exclude(RowKind(ARow));
    m_rDlg.SetModifiedFlag(true);
}

bool TSControllerPgData::CheckAll()
{
    TCtrParamKinds& kinds = m_rDlg.WorkSet().m_nCtrRACParams;
    // Compares the whole set, so any other combination of bits is replaced by exactly kAllKinds.
    if (kinds.ToBits() == kAllKinds)
        return false;
    kinds = TCtrParamKinds::FromBits(kAllKinds);
    m_rDlg.SetModifiedFlag(true);
    return true;
}

bool TSControllerPgData::UncheckAll()
{
    TCtrParamKinds& kinds = m_rDlg.WorkSet().m_nCtrRACParams;
    if (kinds.IsEmpty())
        return false;
    kinds.Clear();
    m_rDlg.SetModifiedFlag(true);
    return true;
}

TSControllerPgData::TChecks TSControllerPgData::LoadChecks() const
{
    const TAppSettings& s = m_rDlg.WorkSet();
    // The order must follow TChecks: all three are bool, so a swap would compile without
    // complaint.
    return {s.m_fCtrRestoreConnect, s.m_fCtrUpdateFW, s.m_fAutoExit};
}

// Leaves m_nCtrRACParams alone, since SetRowChecked and the bulk methods have already written it.
void TSControllerPgData::Save(const TChecks& AChecks)
{
    TAppSettings& s = m_rDlg.WorkSet();
    s.m_fCtrRestoreConnect = AChecks.m_fRestoreConnect;
    s.m_fCtrUpdateFW = AChecks.m_fUpdateFW;
    s.m_fAutoExit = AChecks.m_fAutoExit;
}

bool TSControllerPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    // All three options off and exactly the default kinds: one additional ticked kind is enough to
    // make the reset go ahead.
    if (!s.m_fCtrRestoreConnect && !s.m_fCtrUpdateFW && !s.m_fAutoExit && s.m_nCtrRACParams == c_oDefaultKinds)
        return false;
    s.m_fCtrRestoreConnect = false;
    s.m_fCtrUpdateFW = false;
    s.m_fAutoExit = false;
    s.m_nCtrRACParams = c_oDefaultKinds;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

TSCtrSearchPgData::TValues TSCtrSearchPgData::Load() const
{
    const TAppSettings& s = m_rDlg.WorkSet();
    // Filled by position in the order of TValues' members. The times are converted from
    // milliseconds, so 3000 is shown as 3.
    return {MsToSeconds(s.m_nCtrScanPeriod), MsToSeconds(s.m_nCtrScanTO), s.m_nCtrScanTries, s.m_nCtrScanTries2,
            s.m_fExCtrScan, s.m_fReassignAddrs, s.m_fReassignAddr1, s.m_fNoCtrScanWhileOpen};
}

void TSCtrSearchPgData::Save(const TValues& AValues, const TTexts& ATexts, const QLocale& ALocale)
{
    TAppSettings& s = m_rDlg.WorkSet();
    // Both times are converted back from the typed text, not from AValues, whose seconds may be 0.
    s.m_nCtrScanPeriod = SecondsEditToMs(ATexts.m_sScanPeriod, ALocale);
    s.m_nCtrScanTO = SecondsEditToMs(ATexts.m_sRequestTO, ALocale);
    s.m_nCtrScanTries = AValues.m_nTries;
    s.m_nCtrScanTries2 = AValues.m_nTries2;
    s.m_fExCtrScan = AValues.m_fExtendedScan;
    s.m_fReassignAddrs = AValues.m_fReassignAddrs;
    s.m_fReassignAddr1 = AValues.m_fReassignAddr1;
    s.m_fNoCtrScanWhileOpen = AValues.m_fNoScanWhileOpen;
}

bool TSCtrSearchPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    // Has to list the same fields and values as the assignments below. A field missing here would
    // let the reset return early while that field still differs. m_fReassignAddrs is the only
    // option that is on by default.
    if (s.m_nCtrScanPeriod == kScanPeriod && s.m_nCtrScanTO == kScanTO && s.m_nCtrScanTries == kScanTries &&
        s.m_nCtrScanTries2 == kScanTries2 && !s.m_fExCtrScan && s.m_fReassignAddrs && !s.m_fReassignAddr1 &&
        !s.m_fNoCtrScanWhileOpen)
        return false;
    s.m_nCtrScanPeriod = kScanPeriod;
    s.m_nCtrScanTO = kScanTO;
    s.m_nCtrScanTries = kScanTries;
    s.m_nCtrScanTries2 = kScanTries2;
    s.m_fExCtrScan = false;
    s.m_fReassignAddrs = true;
    s.m_fReassignAddr1 = false;
    s.m_fNoCtrScanWhileOpen = false;
    m_rDlg.SetModifiedFlag(true);
    return true;
}
