/*
 * Decides which employees get a row in the table and makes the texts and images of those rows.
 * UpdateAllView runs the search over the facility's list and keeps the positions of the matches in
 * m_aItems; the row methods go through these positions, so it has to run again when the employee
 * list changes. GetData draws from cached items that FillRowItem fills using the same column table
 * as the search. Selection is not stored here but in the employees.
 */
#include "facility_pages/uFacEmpViewData.h"

#include "app/uApp.h"
#include "facility_pages/uFacTreeViewData.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "ui_kit/Zyb.WinApp.h"

#include <QFileInfo>

namespace {

using TEmpCol = TFacEmpColumnId;

// What a cell of an employee's row is made from: the employee and the number its row gets.
struct TEmpRowRef
{
    const TEmployee* m_pEmp = nullptr;
    // Counts from 1, unlike the row index.
    int m_nRowNo = 0;
};

using TEmpColumn = TViewColumn<TEmpRowRef, TFacEmpViewItem>;

// Dereferences without a check, so a TEmpRowRef must have its employee set before it reaches a
// column function.
const TEmployee& Emp(const TEmpRowRef& A)
{
    return *A.m_pEmp;
}

// A text that an employee may lack: one without it never matches.
template <bool (*FHas)(const TEmpRowRef&), QString (*FText)(const TEmpRowRef&)>
bool EmpMatchPresent(const TEmpRowRef& A, const TQuickSearch& ASearch)
{
    // Presence is tested first, so the empty text of a missing post, department or right is never
    // put to the search.
    return FHas(A) && ASearch.CheckStr(FText(A));
}

bool EmpHasPost(const TEmpRowRef& A)
{
    return Emp(A).m_pPost != nullptr;
}
bool EmpHasDep(const TEmpRowRef& A)
{
    return Emp(A).m_pDepartment != nullptr;
}
bool EmpHasRight(const TEmpRowRef& A)
{
    return Emp(A).m_pAccessRight != nullptr;
}

QString EmpRowNoText(const TEmpRowRef& A)
{
    return QString::number(A.m_nRowNo);
}
QString EmpPostText(const TEmpRowRef& A)
{
    return EmpHasPost(A) ? Emp(A).m_pPost->m_sTitle : QString();
}
QString EmpDepText(const TEmpRowRef& A)
{
    return EmpHasDep(A) ? Emp(A).m_pDepartment->GetPath() : QString();
}
QString EmpRightText(const TEmpRowRef& A)
{
    return EmpHasRight(A) ? Emp(A).m_pAccessRight->GetPath() : QString();
}
QString EmpBirthDateText(const TEmpRowRef& A)
{
    // A birth date of 0 means none and gives an empty cell.
    return Emp(A).m_dtBirthDate == 0 ? QString() : DateToStr(Emp(A).m_dtBirthDate);
}

bool EmpPhotoFileShown(const QString& AName)
{
    // The checks run from cheap to costly: the globals are tested before they are used, and the
    // disk is asked last, only for a named photo while the setting is on.
    return !AName.isEmpty() && g_pApp != nullptr && g_pAppSettings != nullptr && g_pAppSettings->m_fShowPhotoHint &&
           QFileInfo::exists(g_pApp->GetFullPhotoPath(AName, false));
}

const TViewColumnTable<TEmpRowRef, TFacEmpViewItem, kFacEmpColumnCount, TEmpCol>& EmpColumns()
{
    // Each column gives up to four functions in fixed order: text, check state, extra filling and
    // matcher, with null for those it lacks. The individual-right column has a check state and no
    // text. The description shows its first line but is searched in full.
    static const TViewColumnTable<TEmpRowRef, TFacEmpViewItem, kFacEmpColumnCount, TEmpCol> s_oTable{
        {TEmpCol::feciIdx, TEmpColumn{EmpRowNoText}},
        {TEmpCol::feciLastName, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).LastName(); }}},
        {TEmpCol::feciFirstName, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).FirstName(); }}},
        {TEmpCol::feciSecondName, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).SecondName(); }}},
        {TEmpCol::feciFullName, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).GetFullName(); }}},
        {TEmpCol::feciBirthDate, TEmpColumn{EmpBirthDateText, nullptr, nullptr,
                                            [](const TEmpRowRef& A, const TQuickSearch& ASearch) {
                                                // Compares the stored date, not the text shown in
                                                // the cell.
                                                return ASearch.CheckDate(Emp(A).m_dtBirthDate);
                                            }}},
        {TEmpCol::feciPost, TEmpColumn{EmpPostText, nullptr, nullptr, EmpMatchPresent<EmpHasPost, EmpPostText>}},
        {TEmpCol::feciDepartment, TEmpColumn{EmpDepText, nullptr, nullptr, EmpMatchPresent<EmpHasDep, EmpDepText>}},
        {TEmpCol::feciPhone, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).PhoneNumber(); }}},
        {TEmpCol::feciEMail, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).EMail(); }}},
        {TEmpCol::feciPhoto, TEmpColumn{[](const TEmpRowRef& A) { return Emp(A).Photo(); }, nullptr,
                                        [](const TEmpRowRef& A, TFacEmpViewItem& VItem, int AColId) {
                                            // Without a photo file to show, the image stays as
                                            // ClearImages left it.
                                            if (EmpPhotoFileShown(Emp(A).Photo()))
                                                VItem.m_aImg[size_t(AColId)] = 1;
                                        }}},
        {TEmpCol::feciKeys, TEmpColumn{[](const TEmpRowRef& A) { return QString::number(Emp(A).m_aKeys.size()); }}},
        {TEmpCol::feciAccessRight,
         TEmpColumn{EmpRightText, nullptr, nullptr, EmpMatchPresent<EmpHasRight, EmpRightText>}},
        {TEmpCol::feciArIndividual, TEmpColumn{nullptr, [](const TEmpRowRef& A) { return Emp(A).m_fArIndividual; }}},
        {TEmpCol::feciDescription,
         TEmpColumn{
             [](const TEmpRowRef& A) { return FacTreeFirstLine(Emp(A).Description()); }, nullptr,
             [](const TEmpRowRef& A, TFacEmpViewItem& VItem, int AColId) {
                 VItem.m_aImg[size_t(AColId)] = FacTreeDescriptionImage(Emp(A).Description());
             },
             [](const TEmpRowRef& A, const TQuickSearch& ASearch) { return ASearch.CheckStr(Emp(A).Description()); }}},
    };
    return s_oTable;
}

} // namespace

int TFacEmpViewData::GetSort()
{
    return m_rFacility.m_nEmpSort;
}

int TFacEmpViewData::GetEmployeeIdx(int ARow) const
{
    // With m_aItems holding 0, 3, 4, row 1 gives 3, while row 3 and row -1 give -1.
    return ARow >= 0 && ARow < int(m_aItems.size()) ? m_aItems[size_t(ARow)] : -1;
}

TEmployee* TFacEmpViewData::GetEmployee(int ARow) const
{
    const int nIdx = GetEmployeeIdx(ARow);
    // The position is checked against the current list as well, because employees may have been
    // removed since the rows were built; such a row gives null.
    return nIdx >= 0 && nIdx < m_rFacility.m_oEmps.Count() ? m_rFacility.m_oEmps[nIdx] : nullptr;
}

int TFacEmpViewData::FindItemByEmployee(const TEmployee* AEmployee) const
{
    // A null employee never enters the loop and gives -1. An employee hidden by the search also
    // gives -1, since only rows are looked through. The stored positions must fit the current
    // employee list.
    for (int i = 0; AEmployee != nullptr && i < int(m_aItems.size()); ++i)
        if (m_rFacility.m_oEmps[m_aItems[size_t(i)]] == AEmployee)
            return i;
    return -1;
}

void TFacEmpViewData::UpdateAllView()
{
    m_aItems.clear();
    const TQuickSearch search(SearchText());
    const TEmpCol nCol = SearchColId();
    const auto& columns = EmpColumns();
    m_aItems.reserve(size_t(m_rFacility.m_oEmps.Count()));
    int nIdx = 0;
    for (const TEmployee* pEmp : m_rFacility.m_oEmps) {
        // The row number passed is the one the employee would get if it matched, so a search in
        // the number column sees what the table will show. If the employees at positions 0 and 3
        // match, m_aItems becomes 0, 3, and the latter was tested as row 2.
        if (search.IsEmpty() || ColumnsMatch(columns, TEmpRowRef{pEmp, int(m_aItems.size()) + 1}, search, nCol))
            m_aItems.push_back(nIdx);
        // Advances for employees without a row too, as it is a position in the facility's list.
        ++nIdx;
    }
    // The cache depends on m_aItems, so it is refilled once the rows are final and before the base
    // updates the view.
    RefillCache();
    TTableViewData::UpdateAllView();
}

TMyColumnOptions TFacEmpViewData::ColumnOptions(int AColId, int) const
{
    static const TViewColumnOptions<TEmpCol> s_oOptions{
        {{TEmpCol::feciArIndividual, CheckBoxColumnOptions()},
         {TEmpCol::feciPhoto, {TMyColumnOption::mcoDrawSmallImage}},
         {TEmpCol::feciDescription, {TMyColumnOption::mcoDrawSmallImage}}},
        {}};
    return s_oOptions.Of(AColId);
}

void TFacEmpViewData::FillRowItem(int ARow, TFacEmpViewItem& VItem)
{
    // The item may still hold another row's images, so they are cleared even when the row turns
    // out to have no employee.
    VItem.ClearImages();
    VItem.m_pEmployee = GetEmployee(ARow);
    if (VItem.m_pEmployee == nullptr)
        return;
    // ARow + 1 agrees with the numbering used during the search.
    FillColumns(EmpColumns(), TEmpRowRef{VItem.m_pEmployee, ARow + 1}, VItem);
}

void TFacEmpViewData::GetData(TListItem& AItem)
{
    const TFacEmpViewItem& rItem = RetrieveItem(AItem.Index);
    // FillRowItem leaves m_pEmployee null for a row without an employee, and its cells are then
    // not put out.
    if (rItem.m_pEmployee != nullptr)
        PutCells(AItem, rItem, [](int, int) {});
}

bool TFacEmpViewData::GetRowSelected(int ARow)
{
    const TEmployee* p = GetEmployee(ARow);
    return p != nullptr && p->Selected();
}

void TFacEmpViewData::SetRowSelected(int ARow, bool ASelected)
{
    if (TEmployee* p = GetEmployee(ARow))
        p->SetSelected(ASelected);
}

void TFacEmpViewData::ClearAllSelected()
{
    // Covers the whole facility, so an employee hidden by the search does not stay selected.
    m_rFacility.SetAllEmpSelectFlag(false);
}

void TFacEmpViewData::DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                                      TItemStates NewState)
{
    const bool fSelected = NewState.Contains(TItemState::isSelected);
    // A start index of -1 denotes the whole list, as in a virtual list view. If the selected state
    // really changed and control events are not locked, one call sets it for the facility; other
    // changes go to the base with their range.
    if (StartIndex == -1 && g_nLockCtrlEvents == 0 && OldState.Contains(TItemState::isSelected) != fSelected) {
        m_rFacility.SetAllEmpSelectFlag(fSelected);
        return;
    }
    TCachedViewData::DataStateChange(ALV, StartIndex, EndIndex, OldState, NewState);
}
