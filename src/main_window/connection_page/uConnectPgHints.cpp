/*
 * Installs a hint handler on each table that maps the hovered row to its record and passes that
 * record's description to CellImageCommentHint, which decides about the cell. The handlers keep a
 * reference to the view data, so it must outlive their use by the list.
 */
#include "main_window/connection_page/uConnectPgHints.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/uCtrViewData.h"
#include "main_window/connection_page/uDevViewData.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

void BindDevCommentHints(TListView& AList, TDevViewData& AData)
{
    AList.OnCellHintShow = [&AData](TListView* ASender, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        // An index outside the rows leaves CanShow as the list set it.
        if (AItem < 0 || AItem >= AData.GetCount())
            return;
        const TDevViewData::TDvdRec& r = AData.GetRec(AItem);
        const QString* pText = r.Cvt() ? &r.Cvt()->m_sDescription : r.Ctr() ? &r.Ctr()->m_sDescription : nullptr;
        // A row with neither converter nor controller has no text; CanShow becomes false and the
        // helper is not called.
        CanShow = pText && CellImageCommentHint(ASender, AItem, AColumn, int(TDevColumnId::dciDescription), *pText, HintInfo);
    };
}

void BindCtrCommentHints(TListView& AList, TCtrViewData& AData)
{
    AList.OnCellHintShow = [&AData](TListView* ASender, int AItem, int AColumn, bool& CanShow, THintInfo& HintInfo) {
        if (AItem < 0 || AItem >= AData.GetCount())
            return;
        const TCtrViewData::TVdRec& r = AData.GetRec(AItem);
        // The group is asked first, and the text is pointed to, not copied, so the hint shows the
        // current description.
        const QString* pText = r.Group() ? &r.Group()->m_sDescription : r.Ctr() ? &r.Ctr()->m_sDescription : nullptr;
        CanShow = pText && CellImageCommentHint(ASender, AItem, AColumn, int(TCtrColumnId::cciDescription), *pText, HintInfo);
    };
}
