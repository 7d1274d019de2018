/*
 * Defines the columns of the departments table: one static table, built on first use, joins each
 * column id to the functions that make its text and decide whether it matches a search. The
 * functions read the department they are given and keep no state, so one table serves all
 * instances. Rows come from the facility's department list, whose sort and selection are used
 * directly.
 */
#include "facility_pages/uFacDepViewData.h"

#include "model/uDbTypesFacility.h"

namespace {

using TDepCol = TFacDepColumnId;

QString EmployeeCountText(const TDepartment& A)
{
    return QString::number(A.m_nEmployees);
}

QString AccessRightText(const TDepartment& A)
{
    return A.m_pAccessRight != nullptr ? A.m_pAccessRight->GetPath() : QString();
}

// A department without an access right never matches in that column.
bool AccessRightMatches(const TDepartment& A, const TQuickSearch& ASearch)
{
    return A.m_pAccessRight != nullptr && ASearch.CheckStr(A.m_pAccessRight->GetPath());
}

} // namespace

int TFacDepViewData::GetSort()
{
    return m_rFacility.m_nDepSort;
}

const TFacOwnList<TDepartment>& TFacDepViewData::TopList() const
{
    return m_rFacility.m_oDeps;
}

const TFacDepViewData::TColumns& TFacDepViewData::Columns() const
{
    // The two null slots keep the matcher in fourth place; the employee count gives a text
    // function alone.
    static const TColumns s_oTable{
        {TDepCol::fdciDepartment, NameColumn()},
        {TDepCol::fdciNoE, TColumns::TColumn{EmployeeCountText}},
        {TDepCol::fdciAccessRight, TColumns::TColumn{AccessRightText, nullptr, nullptr, AccessRightMatches}},
        {TDepCol::fdciDescription, DescriptionColumn()},
    };
    return s_oTable;
}

TMyColumnOptions TFacDepViewData::ColumnOptions(int AColId, int) const
{
    if (AColId == int(TDepCol::fdciDescription))
        return {TMyColumnOption::mcoDrawSmallImage};
    return {};
}

void TFacDepViewData::SetAllSelected(bool ASelected)
{
    m_rFacility.SetAllDepSelectFlag(ASelected);
}
