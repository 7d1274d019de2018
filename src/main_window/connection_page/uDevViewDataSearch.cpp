// The quick-search tests of the device tree's rows, by column.
#include "main_window/connection_page/uDevViewData.h"

#include "foundation/uFileUtils.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

namespace {

using D = TDevColumnId;

// A case-sensitive search of the search text in a number's text.
bool DevPlainSubstring(const QString& AText, const TQuickSearch& ASearch)
{
    // Matches anywhere in the digits: 4125 passes a search for 12 as well as for 25.
    return AText.contains(ASearch.Text(), Qt::CaseSensitive);
}

} // namespace

// Tries the columns in id order and stops at the first that passes. Hidden columns are skipped, so
// a row is not kept for a value the user can't see. Ids start at 1 because cell index 0 is unused.
bool TDevViewData::AnyVisibleColumn(const std::function<bool(TDevColumnId)>& ATest) const
{
    for (int c = 1; c <= kColumnCount; ++c)
        if (Visible(D(c)) && ATest(D(c)))
            return true;
    return false;
}

// BuildRows calls this for each converter row while a search is active. A false result does not
// remove the row by itself, as a matching port or controller keeps it; a true result does not keep
// children that fail their own tests.
bool TDevViewData::CvtMatchesSearch(const TCvtInfo& ACvtI, const TQuickSearch& ASearch, TDevColumnId ACol) const
{
    // Without a given column, the method calls itself once per visible column, so the switch below
    // deals with one column at a time.
    if (ACol == D::dciUndef)
        return AnyVisibleColumn([&](D c) { return CvtMatchesSearch(ACvtI, ASearch, c); });
    // The converter's connection columns are taken from its current port. The pointer may be null,
    // so each use checks it, and the address, IP and busy columns then don't match.
    const TCvtPortInfo* pPort = ACvtI.CurrentPort();
    const bool fDefined = ACvtI.m_nModel != TCvtModel::CvtModelUndef;
    switch (ACol) {
    case D::dciName:
        return ASearch.CheckStr(ACvtI.GetDisplayName());
    case D::dciModel:
        // An undefined model fails before its name is asked for, so a search can't hit a
        // placeholder name.
        return fDefined && ASearch.CheckStr(ACvtI.GetModelName());
    case D::dciSn:
        return ASearch.CheckStr(QString::number(ACvtI.m_nSn));
    case D::dciAddress:
        return pPort && ASearch.CheckStr(pPort->m_sPortName);
    case D::dciIP:
        return pPort && ASearch.CheckStr(pPort->m_sRemoteIP);
    case D::dciBusy:
        return pPort && ASearch.CheckStr(pPort->m_sBusy);
    case D::dciFwVersion:
        return ASearch.CheckStr(VersionToStr(ACvtI.m_nFwVersion));
    case D::dciFwBuild:
        return ASearch.CheckDateTime(ACvtI.m_dtFwBuild);
    case D::dciFwType:
        return ASearch.CheckStr(CvtFwTypeName(ACvtI.m_nFwType));
    case D::dciNewFwVersion:
        // A version of 0 is ruled out first, so it can't match through its text form.
        return ACvtI.m_nNewFwVersion != 0 && ASearch.CheckStr(VersionToStr(ACvtI.m_nNewFwVersion));
    case D::dciMode:
        return ASearch.CheckStr(ACvtI.GetCvtModeName());
    case D::dciMissingCtrs:
        return ASearch.CheckStr(QString::number(ACvtI.GetMissingCtrs()));
    case D::dciPresentCtrs:
        return ASearch.CheckStr(QString::number(ACvtI.m_nPresentCtrs));
    case D::dciConnectCtrs:
        return ASearch.CheckStr(QString::number(ACvtI.m_nConnectCtrs));
    case D::dciAutoConnect:
        return ASearch.CheckFlag(ACvtI.AutoConnect());
    case D::dciStatus:
        // Searches the text made by DeviceStatusCell, so the search depends on the wording that
        // function returns. Without a current port the restore argument is false.
        return ASearch.CheckStr(
            DeviceStatusCell(ACvtI.Activated(), ACvtI.m_nConnectStatus, pPort && pPort->RestoreConnect()).m_sText);
    case D::dciConnectDate:
        return ASearch.CheckDateTime(ACvtI.m_dtConnectDate);
    case D::dciAlwaysPresent:
        return ASearch.CheckFlag(ACvtI.AlwaysPresent());
    case D::dciHidden:
        return ASearch.CheckFlag(ACvtI.Hidden());
    case D::dciDescription:
        return ASearch.CheckStr(ACvtI.m_sDescription);
    // Columns with no case, such as the maximum number of keys, never match for a converter. A new
    // column needs a case here, and in the port and controller methods where it applies, before
    // the search can find it.
    default:
        return false;
    }
}

bool TDevViewData::PortMatchesSearch(const TCvtPortInfo& APortI, const TQuickSearch& ASearch, TDevColumnId ACol) const
{
    // As for converters, an undefined column means that one passing visible column is enough.
    if (ACol == D::dciUndef)
        return AnyVisibleColumn([&](D c) { return PortMatchesSearch(APortI, ASearch, c); });
    switch (ACol) {
    case D::dciName:
        return ASearch.CheckStr(APortI.GetDisplayName());
    case D::dciAddress:
        return ASearch.CheckStr(APortI.m_sPortName);
    case D::dciIP:
        return ASearch.CheckStr(APortI.m_sRemoteIP);
    case D::dciBusy:
        return ASearch.CheckStr(APortI.m_sBusy);
    case D::dciMissingCtrs:
        // The port's counters use the plain substring test, whereas the converter's go through
        // CheckStr, so a change to CheckStr does not reach them.
        return DevPlainSubstring(QString::number(APortI.GetMissingCtrs()), ASearch);
    case D::dciPresentCtrs:
        return DevPlainSubstring(QString::number(APortI.m_nPresentCtrs), ASearch);
    case D::dciConnectCtrs:
        return DevPlainSubstring(QString::number(APortI.m_nConnectCtrs), ASearch);
    case D::dciAutoConnect:
        return ASearch.CheckFlag(APortI.AutoConnect());
    case D::dciStatus:
        return ASearch.CheckStr(
            DeviceStatusCell(APortI.Activated(), APortI.m_nConnectStatus, APortI.RestoreConnect()).m_sText);
    case D::dciConnectDate:
        return ASearch.CheckDateTime(APortI.m_dtConnectDate);
    case D::dciAlwaysPresent:
        return ASearch.CheckFlag(APortI.AlwaysPresent());
    default:
        // Ports have no case for model, serial number, firmware, mode, hidden or description, so a
        // search limited to one of those columns keeps a port only through its controllers.
        return false;
    }
}

// Decides alone whether a controller appears during a search, since BuildRows skips a controller
// that fails even when its port or converter matches. Each pass also raises the parent's count,
// which is what keeps parents that fail the search.
bool TDevViewData::CtrMatchesSearch(const TCtrInfo& ACtrI, const TQuickSearch& ASearch, TDevColumnId ACol) const
{
    if (ACol == D::dciUndef)
        return AnyVisibleColumn([&](D c) { return CtrMatchesSearch(ACtrI, ASearch, c); });
    switch (ACol) {
    case D::dciName:
        return ASearch.CheckStr(ACtrI.GetDisplayName());
    case D::dciModel:
        return ACtrI.m_nModel != TCtrModel::ctrModelUndef && ASearch.CheckStr(ACtrI.GetModelName());
    case D::dciSn:
        return DevPlainSubstring(QString::number(ACtrI.m_nSn), ASearch);
    case D::dciAddress:
        // The address here is a number, while for converters and ports the same column holds the
        // port name. Searching for 1 therefore finds addresses 1, 10 and 21 alike.
        return DevPlainSubstring(QString::number(ACtrI.m_nAddress), ASearch);
    case D::dciFwVersion:
        return DevPlainSubstring(VersionToStr(ACtrI.m_nFwVersion), ASearch);
    case D::dciFwBuild:
        return ASearch.CheckDateTime(ACtrI.m_dtFwBuild);
    case D::dciFwType:
        return ASearch.CheckStr(CtrFwTypeName(ACtrI.m_nFwType));
    case D::dciNewFwVersion:
        // As with converters, 0 is excluded before the text test. This column uses CheckStr,
        // unlike the current firmware version above, which uses the plain substring test.
        return ACtrI.m_nNewFwVersion != 0 && ASearch.CheckStr(VersionToStr(ACtrI.m_nNewFwVersion));
    case D::dciMode:
        return ASearch.CheckStr(ACtrI.GetCtrModeName());
    case D::dciMaxKeys:
        return DevPlainSubstring(QString::number(ACtrI.m_nMaxKeys), ASearch);
    case D::dciAutoConnect:
        return ASearch.CheckFlag(ACtrI.AutoConnect());
    case D::dciStatus:
        return ASearch.CheckStr(
            DeviceStatusCell(ACtrI.Activated(), ACtrI.m_nConnectStatus, ACtrI.RestoreConnect()).m_sText);
    case D::dciConnectDate:
        return ASearch.CheckDateTime(ACtrI.m_dtConnectDate);
    case D::dciAlwaysPresent:
        return ASearch.CheckFlag(ACtrI.AlwaysPresent());
    case D::dciHidden:
        return ASearch.CheckFlag(ACtrI.Hidden());
    case D::dciDescription:
        return ASearch.CheckStr(ACtrI.m_sDescription);
    // The IP, busy and controller count columns have no case here, so they never match for a
    // controller.
    default:
        return false;
    }
}
