#include "facility_pages/uFacArViewData.h"

#include "model/uDbTypesFacility.h"

namespace {

using TArCol = TFacArColumnId;
using TArColumn = TViewColumn<TAccessRight, TFacArViewData::TItem>;

QString ArNameText(const TAccessRight& A)
{
    return A.m_sName;
}

QString ArCountText(const TAccessRight& A)
{
    return QString::number(A.m_oCtrPerms.Count());
}

QString ArDescriptionText(const TAccessRight& A)
{
    return FacTreeFirstLine(A.m_sDescription);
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

const TFacArViewData::TColumns& TFacArViewData::Columns() const
{
    static const TColumns s_oTable{
        {TArCol::farciAccessRight, TArColumn{ArNameText}},
        {TArCol::farciNoC, TArColumn{ArCountText}},
        {TArCol::farciDescription,
         TArColumn{ArDescriptionText, nullptr,
                   [](const TAccessRight& A, TItem& VItem, int AColId) {
                       VItem.m_aImg[size_t(AColId)] = FacTreeDescriptionImage(A.m_sDescription);
                   },
                   [](const TAccessRight& A, const TQuickSearch& ASearch) {
                       return ASearch.CheckStr(A.m_sDescription);
                   }}},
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
