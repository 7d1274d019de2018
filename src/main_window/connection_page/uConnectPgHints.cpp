#include "main_window/connection_page/uConnectPgHints.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "ui_kit/uHintWindows.h"
#include "ui_kit/uTableCtrl.h"

namespace {

// Fills the comment hint of a description cell when the mouse lies on its mark (the cell's icon);
// false leaves the cell to the list's own hint.
bool DescriptionCommentHint(TListView* AList, int ARow, int AColumn, int ADescriptionTag, const QString& ADescription,
                            THintInfo& VInfo)
{
    if (!g_pAppSettings || !g_pAppSettings->m_fShowCommentHint || ADescription.isEmpty())
        return false;
    const int nOrder = AList->GetColumnOrder(AColumn);
    if (nOrder < 0 || nOrder >= AList->ColumnCount() || AList->Column(nOrder).m_nTag != ADescriptionTag)
        return false;
    QRect rcIcon;
    if (!AList->GetSubItemRect(ARow, nOrder, TDisplayCode::drIcon, rcIcon) || !rcIcon.contains(VInfo.CursorPos))
        return false;
    VInfo.HintStr = ADescription;
    VInfo.HintWindowClass = [](QWidget* AParent) -> THintWindow* { return new TCommentHint(AParent); };
    VInfo.CursorRect = QRect(AList->viewport()->mapToGlobal(rcIcon.topLeft()), rcIcon.size());
    VInfo.HintPos = AList->viewport()->mapToGlobal(QPoint(rcIcon.left(), rcIcon.bottom() + 1));
    return true;
}

} // namespace

void BindDevCommentHints(TListView& AList, TDevViewData& AData)
{
    AList.OnCellHintShow = [&AData](TListView* ASender, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        if (AItem < 0 || AItem >= AData.GetCount())
            return;
        const TDevViewData::TDvdRec& r = AData.GetRec(AItem);
        const QString* pText = r.Cvt() ? &r.Cvt()->m_sDescription : r.Ctr() ? &r.Ctr()->m_sDescription : nullptr;
        CanShow = pText && DescriptionCommentHint(ASender, AItem, AColumn, int(TDevColumnId::dciDescription), *pText, HintInfo);
    };
}

void BindCtrCommentHints(TListView& AList, TCtrViewData& AData)
{
    AList.OnCellHintShow = [&AData](TListView* ASender, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        if (AItem < 0 || AItem >= AData.GetCount())
            return;
        const TCtrViewData::TVdRec& r = AData.GetRec(AItem);
        const QString* pText = r.Group() ? &r.Group()->m_sDescription : r.Ctr() ? &r.Ctr()->m_sDescription : nullptr;
        CanShow = pText && DescriptionCommentHint(ASender, AItem, AColumn, int(TCtrColumnId::cciDescription), *pText, HintInfo);
    };
}
