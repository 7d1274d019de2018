/*
 * Carries the photo-verification settings between the dialog's working copy and a list of check
 * rows. LoadRows fills the rows, TickRow and DropRow change only the rows and report the change to
 * the dialog, and SaveRows writes them back, so a tick or a drag reaches the working copy only
 * through SaveRows. SetAutoHide and ResetToDefault write the working copy directly.
 */
#include "settings_dialogs/uSPhotoVerificationPgData.h"

#include "foundation/uAppSettings.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

TPVTblParam PvParam(int AValue)
{
    return TPVTblParam(AValue);
}

} // namespace

QString TSPhotoVerificationPgData::ParamCaption(int AValue)
{
    // Indexed by the TPVTblParam value, so the entries must stay in the order of that enumeration.
    static const char* const kCaptions[] = {
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Time"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Event"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Key"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Employee"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Description"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "File photo"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Direct"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Access"),
        QT_TRANSLATE_NOOP("TfmSPhotoVerificationPg", "Controller"),
    };
    if (AValue < 0 || AValue >= int(std::size(kCaptions)))
        return QString();
    return QCoreApplication::translate("TfmSPhotoVerificationPg", kCaptions[AValue]);
}

uint32_t TSPhotoVerificationPgData::SecondsToMs(double ASeconds)
{
    // The negated comparison also sends NaN to 0, which a plain "<= 0" would let through.
    if (!(ASeconds > 0))
        return 0;
    // Checked before the conversion, because a double beyond the range of uint32_t has no defined
    // result there.
    if (ASeconds * 1000.0 >= double(UINT32_MAX))
        return UINT32_MAX;
    return uint32_t(std::llround(ASeconds * 1000.0));
}

void TSPhotoVerificationPgData::LoadRows()
{
    const TAppSettings& s = m_rDlg.WorkSet();
    m_oRows.m_aRows.clear();
    // The working copy stores the hidden columns, so membership in the set means an unticked row.
    for (uint8_t n : s.m_aPVTblParsOrder)
        m_oRows.m_aRows.push_back({int(n), !s.m_nPVTblHidePars.Contains(PvParam(n))});
}

void TSPhotoVerificationPgData::TickRow(int ARow, bool AChecked)
{
    if (ARow < 0 || ARow >= m_oRows.Count())
        return;
    m_oRows.m_aRows[size_t(ARow)].m_fChecked = AChecked;
    m_rDlg.ParamChange();
}

bool TSPhotoVerificationPgData::DropRow(int AFrom, int ARowUnderMouse)
{
    if (!m_oRows.Move(AFrom, m_oRows.DropTarget(ARowUnderMouse)))
        return false;
    m_rDlg.SetModifiedFlag(true);
    return true;
}

void TSPhotoVerificationPgData::SaveRows()
{
    TAppSettings& s = m_rDlg.WorkSet();
    // Bounded by both sizes: with fewer rows than places, the remaining places of the order keep
    // their values.
    for (int i = 0; i < m_oRows.Count() && i < int(s.m_aPVTblParsOrder.size()); ++i) {
        const TSettingsCheckRow& r = m_oRows.m_aRows[size_t(i)];
        s.m_aPVTblParsOrder[size_t(i)] = uint8_t(r.m_nValue);
        if (r.m_fChecked)
            s.m_nPVTblHidePars.Exclude(PvParam(r.m_nValue));
        else
            s.m_nPVTblHidePars.Include(PvParam(r.m_nValue));
    }
}

bool TSPhotoVerificationPgData::AutoHide() const
{
    return m_rDlg.WorkSet().m_fPvAutoHide;
}

void TSPhotoVerificationPgData::SetAutoHide(bool AValue)
{
    m_rDlg.WorkSet().m_fPvAutoHide = AValue;
    m_rDlg.SetModifiedFlag(true);
}

bool TSPhotoVerificationPgData::ResetToDefault()
{
    TAppSettings& s = m_rDlg.WorkSet();
    const TAppSettingsFields d;
    // Compared first, so that a reset that changes nothing does not mark the dialog modified.
    if (s.m_fPVAutoShow == d.m_fPVAutoShow && s.m_fPvAutoHide == d.m_fPvAutoHide && s.m_nPvHideTO == d.m_nPvHideTO &&
        s.m_fPvShowPhoto == d.m_fPvShowPhoto && s.m_fPVTblHeader == d.m_fPVTblHeader &&
        s.m_nPVTblHidePars == d.m_nPVTblHidePars && s.m_aPVTblParsOrder == d.m_aPVTblParsOrder)
        return false;
    s.m_fPVAutoShow = d.m_fPVAutoShow;
    s.m_fPvAutoHide = d.m_fPvAutoHide;
    s.m_nPvHideTO = d.m_nPvHideTO;
    s.m_fPvShowPhoto = d.m_fPvShowPhoto;
    s.m_fPVTblHeader = d.m_fPVTblHeader;
    s.m_nPVTblHidePars = d.m_nPVTblHidePars;
    s.m_aPVTblParsOrder = d.m_aPVTblParsOrder;
    m_rDlg.SetModifiedFlag(true);
    // The rows are a separate copy; without reloading them the next SaveRows would write the old
    // order back.
    LoadRows();
    return true;
}
