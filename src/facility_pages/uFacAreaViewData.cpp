/*
 * Supplies the shared tree table with the facility's areas, their sort order and the three
 * columns, and forwards selecting all to the facility.
 */
#include "facility_pages/uFacAreaViewData.h"

#include "model/uDbTypesFacility.h"

namespace {

using TAreaCol = TFacAreaColumnId;

// Shows the count kept in the area; no controllers are walked here.
QString AreaCountText(const TArea& A)
{
    return QString::number(A.m_nControllers);
}

} // namespace

int TFacAreaViewData::GetSort()
{
    return m_rFacility.m_nAreaSort;
}

const TFacOwnList<TArea>& TFacAreaViewData::TopList() const
{
    return m_rFacility.m_oAreas;
}

// Built once and shared by all instances, so no entry may depend on a particular one.
const TFacAreaViewData::TColumns& TFacAreaViewData::Columns() const
{
    static const TColumns s_oTable{
        {TAreaCol::faciArea, NameColumn()},
        {TAreaCol::faciNoC, TColumns::TColumn{AreaCountText}},
        {TAreaCol::faciDescription, DescriptionColumn()},
    };
    return s_oTable;
}

TMyColumnOptions TFacAreaViewData::ColumnOptions(int AColId, int) const
{
    if (AColId == int(TAreaCol::faciDescription))
        return {TMyColumnOption::mcoDrawSmallImage};
    return {};
}

void TFacAreaViewData::SetAllSelected(bool ASelected)
{
    m_rFacility.SetAllAreaSelectFlag(ASelected);
}
