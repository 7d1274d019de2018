/*
 * Turns device states, descriptions, firmware types and dates into the text and picture numbers of
 * table cells, giving empty text or picture -1 where there is nothing to show.
 */
#include "main_window/connection_page/uConnViewCommon.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "ui_kit/uTableViewData.h"
#include "foundation/uTextUtils.h"

#include <QCoreApplication>

TStatusCell DeviceStatusCell(bool AActivated, TConnectionStatus AStatus, bool ARestoreConnect)
{
    TStatusCell r;
    if (AActivated) {
        if (AStatus != TConnectionStatus::csUndef) {
            // The enum value is the offset into the status pictures, so the order of
            // TConnectionStatus and of the image list must agree: value 2 gives picture 10.
            r.m_nImg = ConnImg::kStatus + static_cast<int>(AStatus);
            r.m_sText = ConnectionStatusToStr(AStatus);
        }
    } else if (ARestoreConnect) {
        r.m_nImg = ConnImg::kStatus;
        r.m_sText = QCoreApplication::translate("TfmConnectPg", "Inactive");
    }
    return r;
}

void DescriptionCell(const QString& ADescription, QString& VText, int& VImg)
{
    VImg = -1;
    VText = FirstLineOf(ADescription);
    if (!IsMultiLineText(ADescription))
        return;
    if (g_pAppSettings && g_pAppSettings->m_fShowCommentHint)
        VImg = ConnImg::kDescMark;
}

QString CvtFwTypeName(TCvtFwType AType)
{
    const auto n = size_t(AType);
    // The bounds test turns a type newer than the name table into an empty name instead of a read
    // past its end.
    return g_pApp && n < g_pApp->m_aCvtFwTypes.size() ? g_pApp->m_aCvtFwTypes[n] : QString();
}

QString CtrFwTypeName(TCtrFwType AType)
{
    const auto n = size_t(AType);
    return g_pApp && n < g_pApp->m_aCtrFwTypes.size() ? g_pApp->m_aCtrFwTypes[n] : QString();
}

QString ConnDateTimeText(TDateTime ADateTime)
{
    return ADateTime == 0 ? QString() : SearchDateTimeText(ADateTime);
}
