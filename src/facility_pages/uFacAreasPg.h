#pragma once

// Sub-page 4 of a facility tab ("Areas"): the facility's areas as a tree table (TFacAreaViewData) on
// the facility tree page (TFacNodeTreePage), added and edited through the area dialog, sorted by the
// clicked header as the access-rights table is; Ctrl and a click on an area's controller count shows
// the controllers whose inner or outer area it is selected on the connection page. Main thread only.

#include "facility_pages/uFacAreaViewData.h"
#include "facility_pages/uFacNodeTreePage.h"

class TDbDoc;

// Selects exactly the document's controllers whose inner or outer area is AArea (ctrisCtrSelected,
// every other controller's cleared); the number selected.
int SelectAreaCtrs(TDbDoc& ADoc, const TArea& AArea);

class TfmFacAreasPg : public TFacNodeTreePage<TArea, TFacAreaViewData>
{
    Q_OBJECT
public:
    explicit TfmFacAreasPg(TfmFacilityPg& AOwner);

    TFacAreaViewData& AreaViewData() const { return TreeViewData(); }

protected:
    bool RowCellClicked(int ARow, int ATag, Qt::KeyboardModifiers AModifiers) override;
    TArea* FindNodeById(int64_t ADbRecId) const override;
    TArea* ExecDialog(bool ACreateMode, TArea* AParent, bool APresetParent) override;
};
