/*
 * Supplies the shared tree table with the facility's access rights, their sort order and the three
 * columns, and forwards selecting all to the facility.
 */
#include "facility_pages/uFacArViewData.h"

#include "model/uDbTypesFacility.h"

namespace {

using TArCol = TFacArColumnId;

QString ArCountText(const TAccessRight& A)
{
    return QString::number(A.m_oCtrPerms.Count());
}

} // namespace

int TFacArViewData::GetSort()
{
    return m_rFacility.m_nArSort;
}

const TFacOwnList<TAccessRight>& TFacArViewData::TopList() const
{
    return m_rFacility.m_oARs;
}

// The table is built on the first call and then shared by all instances, so its entries must not
// depend on a particular one.
const TFacArViewData::TColumns& TFacArViewData::Columns() const
{
    static const TColumns s_oTable{
        {TArCol::farciAccessRight, NameColumn()},
        {TArCol::farciNoC, TColumns::TColumn{ArCountText}},
        {TArCol::farciDescription, DescriptionColumn()},
    };
    return s_oTable;
}

TMyColumnOptions TFacArViewData::ColumnOptions(int AColId, int) const
{
    if (AColId == int(TArCol::farciDescription))
        return {TMyColumnOption::mcoDrawSmallImage};
    return {};
}

void TFacArViewData::SetAllSelected(bool ASelected)
{
    m_rFacility.SetAllArSelectFlag(ASelected);
}
