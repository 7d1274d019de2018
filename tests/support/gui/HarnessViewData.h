#pragma once

// A table for the tests of the kit: a tree of rows with a name, a number, a date and a flag, check
// boxes, greyed cells and images, filtered by a quick search and sorted by any column, keeping the
// selection in its items as every page does.

#include "ui_kit/uTableViewData.h"

#include <vector>

struct THarnessRow
{
    QString sName;
    int nNumber = 0;
    TDateTime dtDate = 0;
    bool fFlag = false;
    int nParent = -1; // index of the parent row in the model, -1 top level
    bool fExpanded = true;
    int nCheck = -1; // -1 no check box, else 0 clear, 1 set, 2 mixed (flag column)
    bool fEnabled = true;
    int nImage = -1;
    bool fSelected = false;
};

class THarnessViewData : public TTableViewData
{
public:
    enum TColumnId
    {
        hcName = 1,
        hcNumber,
        hcDate,
        hcFlag
    };

    std::vector<THarnessRow> m_aItems;
    bool m_fTree = false;
    int m_nSort = 0;
    QString m_sSearch;
    int m_nSearchColumn = 0; // 0 all columns
    TMyColumnOptions m_nFlagColumnOptions{TMyColumnOption::mcoDrawStateImage};
    TMyColumnOptions m_nNameColumnOptions{TMyColumnOption::mcoDrawSmallImage};
    TCellCustomDrawEvent m_oNumberCustomDraw;
    TListColumns m_aSavedColumns; // what UpdateColumnState (true) stored
    int m_nGetDataCalls = 0;
    int m_nDataHintFirst = -1;
    int m_nDataHintLast = -1;
    std::vector<std::pair<int, int>> m_aStateChanges; // (start, end) of the calls that changed flags

    // The rows shown, as indexes into m_aItems.
    const std::vector<int>& Rows() const { return m_aRows; }
    int LevelOf(int AItem) const;

    int GetCount() override { return int(m_aRows.size()); }
    void GetData(TListItem& AItem) override;
    void DataHint(int AStartIndex, int AEndIndex) override;
    int DataFind(TItemFind Find, const QString& FindString, const QPoint& FindPosition, void* FindData, int StartIndex,
                 TSearchDirection Direction, bool Wrap) override;
    void DataStateChange(TCustomListView* ALV, int StartIndex, int EndIndex, TItemStates OldState,
                         TItemStates NewState) override;
    int GetSort() override { return m_nSort; }
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override;
    void UpdateAllView() override;

protected:
    bool GetRowSelected(int ARow) override { return m_aItems[size_t(m_aRows[size_t(ARow)])].fSelected; }
    void SetRowSelected(int ARow, bool ASelected) override
    {
        m_aItems[size_t(m_aRows[size_t(ARow)])].fSelected = ASelected;
    }
    void ClearAllSelected() override
    {
        for (auto& r : m_aItems)
            r.fSelected = false;
    }

private:
    bool Matches(const THarnessRow& ARow, const TQuickSearch& ASearch) const;
    bool ShownInTree(int AItem) const;
    bool HasChildren(int AItem) const;
    bool IsLastChild(int AItem) const;

    std::vector<int> m_aRows;
};

// n top-level rows named "Row 00000".. with numbers counting down, dates a day apart and every third
// flag set.
std::vector<THarnessRow> MakeHarnessRows(int ACount);
