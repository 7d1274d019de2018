#include "main_window/connection_page/uConnViewCommon.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uListColumns.h"
#include "ui_kit/uTableViewData.h"

#include <QCoreApplication>

TStatusCell DeviceStatusCell(bool AActivated, TConnectionStatus AStatus, bool ARestoreConnect)
{
    TStatusCell r;
    if (AActivated) {
        if (AStatus != TConnectionStatus::csUndef) {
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
    const qsizetype nCR = ADescription.indexOf(u'\r');
    VImg = -1;
    if (nCR < 0) {
        VText = ADescription;
        return;
    }
    VText = ADescription.left(nCR);
    if (g_pAppSettings && g_pAppSettings->m_fShowCommentHint)
        VImg = ConnImg::kDescMark;
}

QString CvtFwTypeName(TCvtFwType AType)
{
    const auto n = size_t(AType);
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

void UpdateConnColumnState(TCustomListView* ALV, bool ASave, TMyTableId ATable,
                           const std::function<TMyColumnOptions(int AColId)>& AOptionsOf,
                           TConnColumnLayout& VLayout)
{
    TMyTableSettings& rTable = g_pAppSettings->m_aTables[ATable];
    if (ASave) {
        bool fChanged = false;
        SaveListColumns(ALV->GetColumns(), rTable, &fChanged);
        if (fChanged)
            g_pAppSettings->SetModifiedFlag(true);
        return;
    }
    ALV->SetItemCount(0);
    TListColumns aColumns;
    ApplyListColumns(aColumns, rTable);
    ALV->SetColumns(aColumns);
    VLayout.m_nVisCols = 0;
    for (size_t i = 0; i < rTable.m_aColumns.size() && i < 64; ++i)
        if (rTable.m_aColumns[i].GetVisible() && rTable.m_aColumns[i].GetAvailable())
            VLayout.m_nVisCols |= uint64_t(1) << i;
    ALV->UpdateColMap();
    VLayout.m_aColTags.clear();
    for (size_t i = 0; i < aColumns.size(); ++i) {
        VLayout.m_aColTags.push_back(aColumns[i].m_nTag);
        ALV->SetupColumnData(int(i), AOptionsOf(aColumns[i].m_nTag), TEllipsisPosition::epEndEllipsis, {});
    }
}
