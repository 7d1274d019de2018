/*
 * Maps the rows of the keys table to the facility's keys and fills their cells. UpdateAllView runs
 * the quick search over the key list and stores the positions of the matching keys in m_aItems;
 * the row methods reach their key through those positions, so it must run again after the key list
 * changes. The column table in KeyColumns serves both the search and the cell contents, which
 * FillRowItem prepares and GetData hands to the list. The selection is not held here but in the
 * keys, which the card rules and the page read as well.
 */
#include "facility_pages/uFacKeyViewData.h"

#include "app/uApp.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "foundation/uTextUtils.h"

#include <QFileInfo>

namespace {

using C = TFacKeyColumnId;
using TKeyColumn = TViewColumn<TFacKeyRowRef, TFacKeyViewItem>;

const TFacKey& Key(const TFacKeyRowRef& A)
{
    // Not checked for null: UpdateAllView builds its refs from keys in the list, and FillRowItem
    // returns before building one when the row has no key.
    return *A.m_pKey;
}

const TEmployee* Holder(const TFacKeyRowRef& A)
{
    return Key(A).m_pEmployee;
}

const TDepartment* HolderDep(const TFacKeyRowRef& A)
{
    // Null in two cases: nobody holds the key, or the holder has no department. HasDep treats both
    // alike.
    return Holder(A) != nullptr ? Holder(A)->m_pDepartment : nullptr;
}

bool PhotoFileExists(const QString& AName)
{
    // This asks the file system, so it is used only while a row's cells are filled; the search
    // compares the photo's name and does not look for the file.
    return !AName.isEmpty() && g_pApp != nullptr && QFileInfo::exists(g_pApp->GetFullPhotoPath(AName, false));
}

// A text that a key may lack: a key without it never matches.
template <bool (*FHas)(const TFacKeyRowRef&), QString (*FText)(const TFacKeyRowRef&)>
bool MatchPresent(const TFacKeyRowRef& A, const TQuickSearch& ASearch)
{
    // The two functions are template arguments, so an instance such as MatchPresent<HasDep,
    // DepText> is a plain function that fits the search slot of a column. The text is not built
    // when FHas says no.
    return FHas(A) && ASearch.CheckStr(FText(A));
}

bool HasHolder(const TFacKeyRowRef& A)
{
    return Holder(A) != nullptr;
}
bool HasDep(const TFacKeyRowRef& A)
{
    return HolderDep(A) != nullptr;
}
bool HasRight(const TFacKeyRowRef& A)
{
    return Key(A).m_pAccessRight != nullptr;
}
bool HasType(const TFacKeyRowRef& A)
{
    return Key(A).m_nKeyType != TKeyType::ktUndef;
}

QString RowNoText(const TFacKeyRowRef& A)
{
    return QString::number(A.m_nRowNo);
}
QString NumberText(const TFacKeyRowRef& A)
{
    return Key(A).m_rKeyNum.FormatNumDef(A.m_pViewFmt, QString());
}
QString TypeText(const TFacKeyRowRef& A)
{
    return FacKeyTypeAbbr(Key(A).m_nKeyType);
}
QString HolderText(const TFacKeyRowRef& A)
{
    return HasHolder(A) ? Holder(A)->GetFullName() : QString();
}
QString DepText(const TFacKeyRowRef& A)
{
    return HasDep(A) ? HolderDep(A)->GetPath() : QString();
}
QString PhotoText(const TFacKeyRowRef& A)
{
    return HasHolder(A) ? Holder(A)->Photo() : QString();
}
QString CreatedText(const TFacKeyRowRef& A)
{
    // A creation time of 0 gives an empty cell instead of a formatted date.
    return Key(A).m_dtCreated == 0 ? QString() : DateTimeToStr(Key(A).m_dtCreated);
}
QString RightText(const TFacKeyRowRef& A)
{
    return HasRight(A) ? Key(A).m_pAccessRight->GetPath() : QString();
}
QString DescriptionText(const TFacKeyRowRef& A)
{
    // The cell shows the first line only, while the column's search test goes through the whole
    // description.
    return FirstLineOf(Key(A).Description());
}

const TViewColumnTable<TFacKeyRowRef, TFacKeyViewItem, kFacKeyColumnCount, C>& KeyColumns()
{
    // Built on the first call and then shared by all views. The functions capture nothing and get
    // their data through TFacKeyRowRef, so a new column function must not depend on one particular
    // facility. In an entry the first slot gives the text, the second the check state, the third
    // sets images and the fourth is the search test; nullptr leaves a slot unused.
    static const TViewColumnTable<TFacKeyRowRef, TFacKeyViewItem, kFacKeyColumnCount, C> s_oTable{
        {C::fkciIdx, TKeyColumn{RowNoText}},
        {C::fkciNumber, TKeyColumn{NumberText}},
        {C::fkciShort, TKeyColumn{nullptr, [](const TFacKeyRowRef& A) { return Key(A).m_rKeyNum.IsShort(); }}},
        {C::fkciDual, TKeyColumn{nullptr, [](const TFacKeyRowRef& A) { return Key(A).m_rKeyNum.IsDual(); }}},
        {C::fkciFunctional, TKeyColumn{nullptr, [](const TFacKeyRowRef& A) { return Key(A).m_fFunctional; }}},
        {C::fkciType, TKeyColumn{TypeText, nullptr, nullptr, MatchPresent<HasType, TypeText>}},
        {C::fkciEmployee, TKeyColumn{HolderText, nullptr, nullptr, MatchPresent<HasHolder, HolderText>}},
        {C::fkciDepartment, TKeyColumn{DepText, nullptr, nullptr, MatchPresent<HasDep, DepText>}},
        {C::fkciPhoto,
         TKeyColumn{PhotoText, nullptr,
                    [](const TFacKeyRowRef& A, TFacKeyViewItem& VItem, int AColId) {
                        // Without a photo file the cell keeps the image state that ClearImages
                        // gave it in FillRowItem.
                        if (PhotoFileExists(PhotoText(A)))
                            VItem.m_aImg[size_t(AColId)] = 1;
                    },
                    MatchPresent<HasHolder, PhotoText>}},
        {C::fkciCreated, TKeyColumn{CreatedText, nullptr, nullptr,
                                    [](const TFacKeyRowRef& A, const TQuickSearch& ASearch) {
                                        // Searches the date value itself, not the text made by
                                        // CreatedText.
                                        return ASearch.CheckDateTime(Key(A).m_dtCreated);
                                    }}},
        {C::fkciAccessRight, TKeyColumn{RightText, nullptr, nullptr, MatchPresent<HasRight, RightText>}},
        {C::fkciArIndividual, TKeyColumn{nullptr, [](const TFacKeyRowRef& A) { return Key(A).m_fArIndividual; }}},
        {C::fkciDescription,
         TKeyColumn{DescriptionText, nullptr,
                    [](const TFacKeyRowRef& A, TFacKeyViewItem& VItem, int AColId) {
                        // With no settings object the comment hint counts as switched on.
                        const bool fHint = g_pAppSettings == nullptr || g_pAppSettings->m_fShowCommentHint;
                        if (fHint && IsMultiLineText(Key(A).Description()))
                            VItem.m_aImg[size_t(AColId)] = 0;
                    },
                    [](const TFacKeyRowRef& A, const TQuickSearch& ASearch) {
                        return ASearch.CheckStr(Key(A).Description());
                    }}},
    };
    return s_oTable;
}

} // namespace

QString FacKeyTypeAbbr(TKeyType AType)
{
    if (AType == TKeyType::ktUndef)
        return {};
    // The application's abbreviations are there once its interface language is loaded.
    if (g_pApp != nullptr && !g_pApp->m_aKeyTypeAbbrs[size_t(AType)].isEmpty())
        return g_pApp->m_aKeyTypeAbbrs[size_t(AType)];
    // The fallback takes the letter at the type's value minus one: value 1 gives "S", value 3
    // gives "M". A value past the end gives an empty string, and ktUndef has already returned
    // above.
    return QStringLiteral("SBM").mid(int(AType) - 1, 1);
}

const TKeyFormat* TFacKeyViewData::ViewFmt() const
{
    return g_pDbDoc != nullptr ? g_pDbDoc->m_pKeyViewFmt : nullptr;
}

int TFacKeyViewData::GetSort()
{
    return m_rFacility.m_nKeySort;
}

int TFacKeyViewData::GetKeyIdx(int ARow) const
{
    // Rows below 0 or past the end give -1, so a list's "no item" index can be passed in as it is.
    // With m_aItems = {0, 3, 7}, row 2 gives 7 and row 3 gives -1.
    return ARow >= 0 && ARow < int(m_aItems.size()) ? m_aItems[size_t(ARow)] : -1;
}

TFacKey* TFacKeyViewData::GetKey(int ARow) const
{
    const int nIdx = GetKeyIdx(ARow);
    return nIdx >= 0 ? m_rFacility.m_oKeys[nIdx] : nullptr;
}

int TFacKeyViewData::FindItemByKey(const TFacKey* AKey) const
{
    // A null key stops the loop at its first test. Only listed rows are walked, so a key hidden by
    // the quick search is not found.
    for (int i = 0; AKey != nullptr && i < int(m_aItems.size()); ++i)
        if (m_rFacility.m_oKeys[m_aItems[size_t(i)]] == AKey)
            return i;
    return -1;
}

void TFacKeyViewData::UpdateAllView()
{
    m_aItems.clear();
    const TQuickSearch search(SearchText());
    const TKeyFormat* pFmt = ViewFmt();
    const C nCol = SearchColId();
    const auto& columns = KeyColumns();
    const int nCount = m_rFacility.m_oKeys.Count();
    m_aItems.reserve(size_t(nCount));
    int nIdx = 0;
    for (const TFacKey* pKey : m_rFacility.m_oKeys) {
        // The key is tested with the row number it would get if it matched: with two keys kept so
        // far, the next is tried as number 3 until one matches.
        if (search.IsEmpty() ||
            ColumnsMatch(columns, TFacKeyRowRef{pKey, int(m_aItems.size()) + 1, pFmt}, search, nCol))
            m_aItems.push_back(nIdx);
        // Counts hidden keys too, because m_aItems holds positions in the key list: if the first
        // and third keys match, it becomes {0, 2}.
        ++nIdx;
    }
    // The row list has to be complete by now, since FillRowItem finds its key through m_aItems.
    RefillCache();
    TTableViewData::UpdateAllView();
}

TMyColumnOptions TFacKeyViewData::ColumnOptions(int AColId, int) const
{
    static const TViewColumnOptions<C> s_oOptions{{{C::fkciShort, CheckBoxColumnOptions()},
                                                   {C::fkciDual, CheckBoxColumnOptions()},
                                                   {C::fkciFunctional, CheckBoxColumnOptions()},
                                                   {C::fkciArIndividual, CheckBoxColumnOptions()},
                                                   {C::fkciPhoto, {TMyColumnOption::mcoDrawSmallImage}},
                                                   {C::fkciDescription, {TMyColumnOption::mcoDrawSmallImage}}},
                                                  {}};
    return s_oOptions.Of(AColId);
}

void TFacKeyViewData::FillRowItem(int ARow, TFacKeyViewItem& VItem)
{
    // The column functions set images but do not take them back, so the old ones must go first.
    // This also holds for a row without a key, which then gets no cells in GetData.
    VItem.ClearImages();
    VItem.m_pKey = GetKey(ARow);
    if (VItem.m_pKey == nullptr)
        return;
    FillColumns(KeyColumns(), TFacKeyRowRef{VItem.m_pKey, ARow + 1, ViewFmt()}, VItem);
}

void TFacKeyViewData::GetData(TListItem& AItem)
{
    const TFacKeyViewItem& rItem = RetrieveItem(AItem.Index);
    if (rItem.m_pKey != nullptr)
        PutCells(AItem, rItem, [](int, int) {});
}

bool TFacKeyViewData::GetRowSelected(int ARow)
{
    const TFacKey* p = GetKey(ARow);
    return p != nullptr && p->Selected();
}

void TFacKeyViewData::SetRowSelected(int ARow, bool ASelected)
{
    if (TFacKey* p = GetKey(ARow))
        p->SetSelected(ASelected);
}

void TFacKeyViewData::ClearAllSelected()
{
    // Goes through the facility and not the rows, so keys hidden by the quick search lose their
    // selection too.
    m_rFacility.SetAllKeySelectFlag(false);
}

void TFacKeyViewData::DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                                      TItemStates NewState)
{
    const bool fSelected = NewState.Contains(TItemState::isSelected);
    // The whole-list shortcut needs a real change of the selected state and unlocked control
    // events. A whole-list change that leaves the selected state as it was, or one that comes
    // while g_nLockCtrlEvents is above zero, goes on to the base class like a change of single
    // rows.
    if (StartIndex == -1 && g_nLockCtrlEvents == 0 && OldState.Contains(TItemState::isSelected) != fSelected) {
        m_rFacility.SetAllKeySelectFlag(fSelected);
        return;
    }
    TCachedViewData::DataStateChange(ALV, StartIndex, EndIndex, OldState, NewState);
}
