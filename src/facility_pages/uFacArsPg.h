#pragma once

// Sub-page 5 of a facility tab ("Access rights"): the facility's access rights as a tree table
// (TFacArViewData) on the facility tree page (TFacNodeTreePage), added and edited through the
// access-right dialog; Ctrl and a click on a right's controller count shows those controllers
// selected on the connection page. Main thread only.

#include "facility_pages/uFacArViewData.h"
#include "facility_pages/uFacNodeTreePage.h"

class TDbDoc;

// Selects exactly the right's own controllers in the document (ctrisCtrSelected, every other
// controller's cleared); the number selected.
int SelectRightCtrs(TDbDoc& ADoc, const TAccessRight& ARight);

class TfmFacAccessRightsPg : public TFacNodeTreePage<TAccessRight, TFacArViewData>
{
    Q_OBJECT
public:
    explicit TfmFacAccessRightsPg(TfmFacilityPg& AOwner);

    TFacArViewData& ArViewData() const { return TreeViewData(); }

protected:
    bool RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers) override;
    TAccessRight* FindNodeById(int64_t ADbRecId) const override;
    TAccessRight* ExecDialog(bool ACreateMode, TAccessRight* AParent, bool APresetParent) override;
};
