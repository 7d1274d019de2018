/*
 * Supplies the parts that facility table pages have in common: closing the table, editing a
 * description in its cell and enabling the list's actions. A page passes functions that read and
 * store the description of a row, and the cell editor calls back here both to load and to save.
 */
#include "facility_pages/uFacTablePage.h"

#include "facility_pages/uFacilityPg.h"
#include "ui_kit/uTableCtrl.h"

#include <QAction>

TFacTablePage::TFacTablePage(TfmFacilityPg& AOwner, const TTableKind& AKind)
    : TTableSubPage(AOwner, AKind, [](TToolEdit* AEdit) { TfmFacilityPg::UpdateLastKeyEdit(AEdit); }),
      m_rFacOwner(AOwner)
{
}

void TFacTablePage::OnTabClose(bool ASave, bool)
{
    CloseTable(ASave);
}

void TFacTablePage::InitDescriptionTable(int ADescTag, TRowDescription ADescription, TSetRowDescription ASetDescription)
{
    InitTable(
        [this, ADescTag](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& VType) {
            return FindEditableCell(AFindRow, APrev, ARow, ACol, {{ADescTag, TMLVEditType::MLVE_MEMO}}, VType);
        },
        [this, fnGet = std::move(ADescription), fnSet = std::move(ASetDescription)](TMyListViewEditor*, bool ASave) {
            TMyListViewEditor& e = Editor();
            // No text means that the row has no item, so nothing is loaded or stored.
            const QString* pText = fnGet(e.Row());
            if (pText == nullptr)
                return;
            if (!ASave) {
                e.SetCellEditValue(*pText);
                LimitCellMemo(NameDescCells::kDescriptionLimit);
                lvItems->SetItemIndex(e.Row());
                return;
            }
            // An untouched description is not written back, so merely opening the editor does not
            // cut a text longer than the limit.
            if (e.EditModified())
                Guarded([&] { fnSet(e.Row(), e.GetCellEditValue().left(NameDescCells::kDescriptionLimit)); });
        });
}

bool TFacTablePage::ListActionUpdate(TMyActionKind AType, QAction* AAction, bool ASelected, bool ACanPaste)
{
    using K = TMyActionKind;
    switch (AType) {
    case K::maEditCut:
    case K::maEditCopy:
    case K::maEditChange:
    case K::maEditDelete:
        AAction->setEnabled(ASelected);
        return true;
    case K::maEditPaste:
        AAction->setEnabled(ACanPaste);
        return true;
    case K::maEditClear:
        AAction->setEnabled(ViewData().GetCount() > 0);
        return true;
    case K::maEditAdd:
    case K::maSelectAll:
    case K::maViewRefresh:
        AAction->setEnabled(true);
        return true;
    case K::maEditTableMode:
        AAction->setEnabled(lvItems->ItemIndex() >= 0);
        AAction->setChecked(Editor().Editing());
        return true;
    default:
        // Tells the caller that the action's state was not set here.
        return false;
    }
}
