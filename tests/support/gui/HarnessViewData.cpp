/*
 * Feeds a list view from a flat vector of rows in which nParent links form the tree. UpdateAllView
 * filters and sorts the model into m_aRows, a list of model indexes, and the calls that take a
 * view row go through that list to reach the item. After a change to the items, the search, the
 * sort or an expanded flag, the view stays as it was until UpdateAllView runs again. Selection
 * lives in the items, so it survives the rebuild.
 */
#include "support/gui/HarnessViewData.h"

#include <algorithm>

std::vector<THarnessRow> MakeHarnessRows(int ACount)
{
    // A negative count gives an empty table; cast straight to size_t it would ask for a huge one.
    std::vector<THarnessRow> a(size_t(std::max(ACount, 0)));
    for (int i = 0; i < ACount; ++i) {
        THarnessRow& r = a[size_t(i)];
        r.sName = QStringLiteral("Row %1").arg(i, 5, 10, QLatin1Char('0'));
        r.nNumber = ACount - i;
        r.dtDate = 45000 + i;
        r.fFlag = i % 3 == 0;
    }
    return a;
}

int THarnessViewData::LevelOf(int AItem) const
{
    // Counts the steps up to a top-level row, so the parent links must not form a loop.
    int n = 0;
    for (int p = m_aItems[size_t(AItem)].nParent; p >= 0; p = m_aItems[size_t(p)].nParent)
        ++n;
    return n;
}

bool THarnessViewData::HasChildren(int AItem) const
{
    // Looks at the whole model, so a collapsed or filtered-out child still counts.
    return std::any_of(m_aItems.begin(), m_aItems.end(), [AItem](const THarnessRow& r) { return r.nParent == AItem; });
}

bool THarnessViewData::IsLastChild(int AItem) const
{
    const int nParent = m_aItems[size_t(AItem)].nParent;
    // Siblings rank by model order, so only later items need checking; top-level rows are siblings
    // through their shared -1.
    for (size_t i = size_t(AItem) + 1; i < m_aItems.size(); ++i)
        if (m_aItems[i].nParent == nParent)
            return false;
    return true;
}

bool THarnessViewData::ShownInTree(int AItem) const
{
    // The row's own fExpanded plays no part: one collapsed ancestor at any height hides it.
    for (int p = m_aItems[size_t(AItem)].nParent; p >= 0; p = m_aItems[size_t(p)].nParent)
        if (!m_aItems[size_t(p)].fExpanded)
            return false;
    return true;
}

bool THarnessViewData::Matches(const THarnessRow& ARow, const TQuickSearch& ASearch) const
{
    if (ASearch.IsEmpty())
        return true;
    auto test = [&](int AColumn) {
        switch (AColumn) {
        case hcName:
            return ASearch.CheckStr(ARow.sName);
        case hcNumber:
            return ASearch.CheckStr(QString::number(ARow.nNumber));
        case hcDate:
            return ASearch.CheckDate(ARow.dtDate);
        case hcFlag:
            return ASearch.CheckFlag(ARow.fFlag);
        }
        return false;
    };
    // A column number outside the enum matches no row, as test() then returns false.
    if (m_nSearchColumn != 0)
        return test(m_nSearchColumn);
    for (int c = hcName; c <= hcFlag; ++c)
        if (test(c))
            return true;
    return false;
}

void THarnessViewData::UpdateAllView()
{
    const TQuickSearch search(m_sSearch);
    m_aRows.clear();
    // Each row is judged alone, so in a tree a match can show while its parent is filtered out.
    for (int i = 0; i < int(m_aItems.size()); ++i)
        if ((!m_fTree || ShownInTree(i)) && Matches(m_aItems[size_t(i)], search))
            m_aRows.push_back(i);
    // The sign of m_nSort is the direction: 2 sorts by number ascending, -2 descending. A tree
    // keeps model order, which its lines depend on.
    if (m_nSort != 0 && !m_fTree) {
        const int nColumn = std::abs(m_nSort);
        auto less = [&](int a, int b) {
            const THarnessRow& x = m_aItems[size_t(a)];
            const THarnessRow& y = m_aItems[size_t(b)];
            switch (nColumn) {
            case hcName:
                return x.sName.compare(y.sName, Qt::CaseInsensitive) < 0;
            case hcNumber:
                return x.nNumber < y.nNumber;
            case hcDate:
                return x.dtDate < y.dtDate;
            default:
                return int(x.fFlag) < int(y.fFlag);
            }
        };
        if (m_nSort > 0)
            std::stable_sort(m_aRows.begin(), m_aRows.end(), less);
        else
            std::stable_sort(m_aRows.begin(), m_aRows.end(), [&](int a, int b) { return less(b, a); });
    }
    // Comes last because GetCount and GetData read m_aRows, which must be complete by then.
    TTableViewData::UpdateAllView();
}

void THarnessViewData::GetData(TListItem& AItem)
{
    ++m_nGetDataCalls;
    const int nItem = m_aRows[size_t(AItem.Index)];
    const THarnessRow& r = m_aItems[size_t(nItem)];
    AItem.Caption = r.sName;
    AItem.ImageIndex = r.nImage;
    AItem.SubItems = {QString::number(r.nNumber), SearchDateText(r.dtDate),
                      r.fFlag ? QStringLiteral("+") : QStringLiteral("-")};
    if (m_fTree) {
        const int nLevel = LevelOf(nItem);
        // -1 marks a row without children, 0 a collapsed and 1 an expanded one.
        AItem.SetNode(nLevel, HasChildren(nItem) ? int(r.fExpanded) : -1);
        AItem.SetTreeLine(nLevel, IsLastChild(nItem) ? TTreeLineKind::tlkLast : TTreeLineKind::tlkMid);
        // Climbs the ancestors with l as their level: for a row at level 2 it tests the parent at
        // 1, then the grandparent at 0. An ancestor with a later sibling gets a line at its level.
        for (int p = r.nParent, l = nLevel - 1; p >= 0; p = m_aItems[size_t(p)].nParent, --l)
            if (!IsLastChild(p))
                AItem.SetTreeLine(l, TTreeLineKind::tlkHorz);
    }
    // Column ids start at 1 and cells at 0, so the flag column is cell 3.
    if (r.nCheck >= 0)
        AItem.SetCheckBox(hcFlag - 1, r.nCheck, r.fEnabled);
    for (int c = 0; c < 4; ++c)
        if (!r.fEnabled)
            AItem.SetCellEnabled(c, false);
}

void THarnessViewData::DataHint(int AStartIndex, int AEndIndex)
{
    m_nDataHintFirst = AStartIndex;
    m_nDataHintLast = AEndIndex;
}

int THarnessViewData::DataFind(TItemFind, const QString& FindString, const QPoint&, void*, int StartIndex,
                               TSearchDirection, bool Wrap)
{
    const int nCount = GetCount();
    // Tries each row at most once, StartIndex first: from 3 of 5 rows with Wrap it goes 3, 4, 0,
    // 1, 2, without it 3, 4. An empty table never reaches the modulo.
    for (int k = 0; k < nCount; ++k) {
        const int i = StartIndex + k;
        if (i >= nCount && !Wrap)
            break;
        const int nRow = i % nCount;
        if (m_aItems[size_t(m_aRows[size_t(nRow)])].sName.startsWith(FindString, Qt::CaseInsensitive))
            return nRow;
    }
    return -1;
}

void THarnessViewData::DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                                       TItemStates NewState)
{
    // Only changes of the selected state made while control events are not locked are recorded;
    // the base class gets every call.
    if (g_nLockCtrlEvents == 0 &&
        OldState.Contains(TItemState::isSelected) != NewState.Contains(TItemState::isSelected))
        m_aStateChanges.emplace_back(StartIndex, EndIndex);
    TTableViewData::DataStateChange(ALV, StartIndex, EndIndex, OldState, NewState);
}

void THarnessViewData::UpdateColumnState(TCustomListView* ALV, bool ASave)
{
    if (ASave) {
        m_aSavedColumns = ALV->GetColumns();
        return;
    }
    ALV->SetItemCount(0);
    TListColumns a = m_aSavedColumns;
    // Nothing has been saved yet, so the default columns are used.
    if (a.empty()) {
        a = {
            {QStringLiteral("Name"), hcName, TAlignment::taLeftJustify, 20, 0, 160, false},
            {QStringLiteral("Number"), hcNumber, TAlignment::taRightJustify, 20, 120, 80, false},
            {QStringLiteral("Date"), hcDate, TAlignment::taLeftJustify, 20, 0, 100, false},
            {QStringLiteral("Flag"), hcFlag, TAlignment::taCenter, 20, 0, 60, false},
        };
    }
    ALV->SetColumns(a);
    ALV->UpdateColMap();
    const TListColumns shown = ALV->GetColumns();
    // The tag is read from a, not from shown, so both must have the same length and a must stay as
    // it was passed to SetColumns.
    for (int nOrder = 0; nOrder < int(shown.size()); ++nOrder) {
        // Native index = position in what SetColumns was given.
        const int nTag = a[size_t(nOrder)].m_nTag;
        TMyColumnOptions nOptions;
        TCellCustomDrawEvent oDraw;
        if (nTag == hcName)
            nOptions = m_nNameColumnOptions;
        else if (nTag == hcFlag)
            nOptions = m_nFlagColumnOptions;
        else if (nTag == hcNumber)
            oDraw = m_oNumberCustomDraw;
        ALV->SetupColumnData(nOrder, nOptions, TEllipsisPosition::epEndEllipsis, oDraw);
    }
    UpdateAllView();
}
