#include "facility_pages/uFacTablePage.h"

#include "facility_pages/uFacilityPg.h"

TFacTablePage::TFacTablePage(TfmFacilityPg& AOwner, const TTableKind& AKind)
    : TTableSubPage(AOwner, AKind, [](TToolEdit* AEdit) { TfmFacilityPg::UpdateLastKeyEdit(AEdit); }),
      m_rFacOwner(AOwner)
{
}

void TFacTablePage::OnTabClose(bool ASave, bool)
{
    CloseTable(ASave);
}
