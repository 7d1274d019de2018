/*
 * Checks the quick search and the selection handling of the view data without any widget.
 * TRecordingList takes the list's place, and TSettingsScope supplies the search modes through the
 * global settings pointer. Selection goes in through DataStateChange, which marks items by their
 * current row; UpdateAllView then rebuilds the rows from search and sort, and RestoreSelect passes
 * the rows of the marked items to the list. That last step raises g_nLockCtrlEvents, so that what
 * the list reports back is ignored.
 */
#include "ui_kit/uTableViewData.h"

#include "foundation/uAppSettings.h"
#include "support/gui/HarnessViewData.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// The list as the view data sees it, recording what the view data asked of it.
class TRecordingList : public TCustomListView
{
public:
    int m_nCount = 0;
    std::vector<int> m_aSelected;
    int m_nFocus = -1;
    int m_nSelectCalls = 0;
    TListColumns m_aColumns;

    int GetItemCount() const override { return m_nCount; }
    void SetItemCount(int ACount) override { m_nCount = ACount; }
    // Replaces the earlier selection instead of adding to it, and reports nothing back to the view
    // data. TEchoList below adds such a report.
    void SelectRows(const std::vector<int>& ARows, int AFocusRow) override
    {
        ++m_nSelectCalls;
        m_aSelected = ARows;
        m_nFocus = AFocusRow;
    }
    bool IsRowSelected(int ARow) const override
    {
        return std::find(m_aSelected.begin(), m_aSelected.end(), ARow) != m_aSelected.end();
    }
    TListColumns GetColumns() const override { return m_aColumns; }
    void SetColumns(const TListColumns& AColumns) override { m_aColumns = AColumns; }
    void UpdateColMap() override {}
    void SetupColumnData(int, TMyColumnOptions, TEllipsisPosition, TCellCustomDrawEvent) override {}
};

// Points the global settings at its own object for the length of a scope and puts the old pointer
// back at the end, also when a test leaves early. The object is a member, so it lives as long as
// the pointer to it is in use. Nested scopes must end in reverse order.
class TSettingsScope
{
public:
    TSettingsScope(bool ARegEx, bool ACaseSensitive) : m_oSettings(false)
    {
        m_oSettings.m_fQSRegEx = ARegEx;
        m_oSettings.m_fQSCaseSensitive = ACaseSensitive;
        m_pSaved = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
    }
    ~TSettingsScope() { g_pAppSettings = m_pSaved; }

private:
    TAppSettings m_oSettings;
    TAppSettings* m_pSaved;
};

// Old and new row states for DataStateChange, which acts when the selected bit differs between the
// two.
const TItemStates c_nNone;
const TItemStates c_nSelected{TItemState::isSelected};

} // namespace

// Each row gives the modes, a cell text, the typed text and the expected answer. Plain text is
// searched anywhere in the cell, so "abc" finds "ABC Door"; a pattern may anchor itself. Ignoring
// case turns single letters into lower case and does not spell out "ß" as "ss".
TEST(QuickSearch, CellTestsFollowTheModes)
{
    struct Case
    {
        bool fRegEx, fCase;
        QString sCell, sTyped;
        bool fMatch;
    };
    const Case cases[] = {
        {false, false, "ABC Door", "abc", true},
        {false, false, "ABC Door", "ABC", true}, // typed text is lowered once per pass
        {false, true, "ABC Door", "abc", false},
        {false, true, "ABC Door", "ABC", true},
        {true, false, "ABC", "^abc$", true},
        {true, true, "ABC", "^abc$", false},
        {true, false, "Gate 12", "\\d+", true},
        {true, false, "anything", "(", false}, // a bad pattern hides the row, raises nothing
        {false, false, "Straße", "STRASSE", false},
        {false, false, "ÄRGER", "ärg", true},
    };
    for (const auto& c : cases) {
        const TQuickSearch search(c.sTyped, c.fRegEx, c.fCase);
        EXPECT_EQ(search.CheckStr(c.sCell), c.fMatch) << c.sCell.toStdString() << " / " << c.sTyped.toStdString();
    }
}

TEST(QuickSearch, StaticTestsTakeTheTextAsPreparedAndTheModesOfTheSettings)
{
    {
        TSettingsScope s(false, false);
        // Unlike a TQuickSearch object, the static test lowers the cell but not the typed text.
        // With case ignored, "ABC" as typed is compared with "abc" and fails, so a caller has to
        // pass lower-case text.
        EXPECT_TRUE(TTableViewData::SearchCheckStr("ABC", "abc"));
        EXPECT_FALSE(TTableViewData::SearchCheckStr("ABC", "ABC")); // not lowered by the caller
    }
    {
        TSettingsScope s(true, false);
        EXPECT_TRUE(TTableViewData::SearchCheckStr("ABC", "^abc$"));
        EXPECT_FALSE(TTableViewData::SearchCheckStr("ABC", "("));
    }
    {
        TSettingsScope s(true, true);
        EXPECT_FALSE(TTableViewData::SearchCheckStr("ABC", "^abc$"));
    }
}

TEST(QuickSearch, DatesAndFlags)
{
    const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // The typed text is made with the current locale, as the searched date text depends on it. A
    // fixed string would tie the test to one language setting.
    const TQuickSearch date(QLocale().toString(QDate(2024, 3, 5), QLocale::ShortFormat), false, false);
    EXPECT_TRUE(date.CheckDate(dt));
    EXPECT_TRUE(date.CheckDateTime(dt));
    EXPECT_FALSE(date.CheckDate(0));
    EXPECT_FALSE(date.CheckDateTime(0));
    // Empty text would be found in any string, so this shows that a zero date is refused before
    // its text is looked at.
    EXPECT_FALSE(TQuickSearch("", false, false).CheckDate(0)); // a zero date never matches
    // The long time is searchable and carries no zone name.
    const QString sText = SearchDateTimeText(dt);
    EXPECT_TRUE(sText.contains(QStringLiteral("14"))) << sText.toStdString();
    EXPECT_FALSE(sText.contains(QStringLiteral("UTC"))) << sText.toStdString();
    EXPECT_FALSE(sText.endsWith(QLatin1Char(' '))) << sText.toStdString();

    // A flag is compared with the whole typed text: "+" stands for true and "-" for false. A
    // trailing space or a word therefore matches neither.
    EXPECT_TRUE(TQuickSearch("+", false, false).CheckFlag(true));
    EXPECT_FALSE(TQuickSearch("+", false, false).CheckFlag(false));
    EXPECT_TRUE(TQuickSearch("-", false, false).CheckFlag(false));
    EXPECT_FALSE(TQuickSearch("+ ", false, false).CheckFlag(true));
    EXPECT_FALSE(TQuickSearch("yes", false, false).CheckFlag(true));
    EXPECT_TRUE(TTableViewData::SearchCheckFlag(true, "+"));
}

TEST(TableViewData, UpdateAllViewWithoutHandlerDoesNothingAndWithOneCallsIt)
{
    THarnessViewData d;
    d.m_aItems = MakeHarnessRows(3);
    d.UpdateAllView();
    EXPECT_EQ(d.GetCount(), 3);
    TVirtualListViewData* pSender = nullptr;
    d.OnUpdateAllView = [&](TVirtualListViewData* s) { pSender = s; };
    d.UpdateAllView();
    EXPECT_EQ(pSender, &d);
    // The qualified call goes past the harness override and checks the base class itself, which
    // reports no sorting.
    EXPECT_EQ(d.TTableViewData::GetSort(), 0);
}

TEST(TableViewData, SelectionLivesInTheModelAcrossFilterAndSort)
{
    THarnessViewData d;
    d.m_aItems = MakeHarnessRows(10);
    d.UpdateAllView();
    TRecordingList lv;
    // The row range includes both ends, so items 2, 3 and 4 become selected. Item 3 is then
    // cleared on its own, which leaves 2 and 4.
    d.DataStateChange(&lv, 2, 4, c_nNone, c_nSelected);
    d.DataStateChange(&lv, 3, 3, c_nSelected, c_nSelected); // selected bit unchanged: nothing
    d.DataStateChange(&lv, 3, 3, c_nSelected, c_nNone);
    EXPECT_TRUE(d.m_aItems[2].fSelected);
    EXPECT_FALSE(d.m_aItems[3].fSelected);
    EXPECT_TRUE(d.m_aItems[4].fSelected);

    d.m_nSort = -THarnessViewData::hcName; // reversed: item 4 is row 5, item 2 row 7
    d.UpdateAllView();
    d.RestoreSelect(&lv);
    EXPECT_EQ(lv.m_aSelected, (std::vector<int>{5, 7}));
    // Ten items in reverse put item i at row 9 - i. The focus goes to the first selected row, here
    // 5.
    EXPECT_EQ(lv.m_nFocus, 5);

    d.m_sSearch = QStringLiteral("row 00004");
    d.UpdateAllView();
    d.RestoreSelect(&lv);
    // The filter leaves item 4 alone in row 0. Item 2 is hidden but stays marked in the data,
    // which is why it returns once search and sort are cleared.
    EXPECT_EQ(lv.m_aSelected, (std::vector<int>{0}));

    d.m_sSearch.clear();
    d.m_nSort = 0;
    d.UpdateAllView();
    d.RestoreSelect(&lv);
    EXPECT_EQ(lv.m_aSelected, (std::vector<int>{2, 4}));
}

TEST(TableViewData, AllRowsFollowTheNewState)
{
    THarnessViewData d;
    d.m_aItems = MakeHarnessRows(6);
    // The pattern below covers the names 0 to 4, so this item is selected but hidden. It is there
    // to show that deselecting all rows reaches beyond those shown; otherwise it would turn up
    // selected as soon as the search ends.
    d.m_aItems[5].fSelected = true;
    d.m_nSearchColumn = THarnessViewData::hcName;
    d.m_sSearch = QStringLiteral("row 0000[0-4]");
    // Must be in place before UpdateAllView, since the bracket expression works as a pattern just
    // in regular expression mode.
    TSettingsScope s(true, false);
    d.UpdateAllView();
    ASSERT_EQ(d.GetCount(), 5);
    TRecordingList lv;
    // Select all: every row shown becomes selected and survives a reload.
    d.DataStateChange(&lv, -1, -1, c_nNone, c_nSelected);
    d.UpdateAllView();
    d.RestoreSelect(&lv);
    EXPECT_EQ(lv.m_aSelected, (std::vector<int>{0, 1, 2, 3, 4}));
    // Deselect all clears the whole model, hidden rows included.
    d.DataStateChange(&lv, -1, -1, c_nSelected, c_nNone);
    for (const auto& r : d.m_aItems)
        EXPECT_FALSE(r.fSelected) << r.sName.toStdString();
}

TEST(TableViewData, RestoreSelectIgnoresItsOwnStateChanges)
{
    THarnessViewData d;
    d.m_aItems = MakeHarnessRows(4);
    d.m_aItems[1].fSelected = true;
    d.UpdateAllView();
    // A list that reports its selection back, as the real one does.
    class TEchoList : public TRecordingList
    {
    public:
        THarnessViewData* m_pData = nullptr;
        int m_nLockSeen = 0;
        void SelectRows(const std::vector<int>& ARows, int AFocusRow) override
        {
            TRecordingList::SelectRows(ARows, AFocusRow);
            // The lock is raised during the call and released afterwards, so its count has to be
            // noted here to be checked later.
            m_nLockSeen = g_nLockCtrlEvents;
            // Reports a full deselection first and then each selected row. Without the lock, this
            // would change the data while RestoreSelect is still at work; the empty
            // m_aStateChanges at the end shows that none of it got through.
            m_pData->DataStateChange(this, -1, -1, c_nSelected, c_nNone);
            for (int r : ARows)
                m_pData->DataStateChange(this, r, r, c_nNone, c_nSelected);
        }
    } lv;
    lv.m_pData = &d;
    d.RestoreSelect(&lv);
    EXPECT_GT(lv.m_nLockSeen, 0);
    EXPECT_EQ(g_nLockCtrlEvents, 0);
    EXPECT_TRUE(d.m_aItems[1].fSelected);
    EXPECT_TRUE(d.m_aStateChanges.empty());
}

TEST(TableViewData, ForgottenSelectionHooksRaiseTheAbstractError)
{
    // Implements what the compiler demands and leaves out the selection hooks. The base versions
    // of those raise EAbstractError, so a forgotten override shows itself at first use.
    class TBare : public TTableViewData
    {
    public:
        int GetCount() override { return 1; }
        void GetData(TListItem&) override {}
        void DataHint(int, int) override {}
        int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override
        {
            return -1;
        }
        void UpdateColumnState(TCustomListView*, bool) override {}
    } d;
    TRecordingList lv;
    EXPECT_THROW(d.RestoreSelect(&lv), EAbstractError);
    EXPECT_EQ(g_nLockCtrlEvents, 0); // lowered although the exception passed
    EXPECT_THROW(d.DataStateChange(&lv, 0, 0, c_nNone, c_nSelected), EAbstractError);
    {
        TLockCtrlEvents lock;
        // The lock is tested before the hook is called, so the same call that threw above now
        // returns quietly.
        d.DataStateChange(&lv, 0, 0, c_nNone, c_nSelected); // ignored while locked
    }
}

TEST(ListItem, TreeAndCellState)
{
    TListItem item;
    item.Caption = "a";
    item.SubItems = {"b"};
    EXPECT_EQ(item.CellText(0), "a");
    EXPECT_EQ(item.CellText(1), "b");
    // The caption is column 0 and SubItems start at column 1. A column past the end gives empty
    // text and image -1 instead of an error.
    EXPECT_EQ(item.CellText(2), "");
    EXPECT_EQ(item.CellImage(2), -1);
    item.SetNode(2, 1);
    EXPECT_EQ(item.LevelLines().size(), 4u);
    // Marks a line that the next SetNode must wipe. The length stays at 4 although the level drops
    // from 2 to 1, so an old entry would otherwise remain visible when the item is filled again.
    item.SetTreeLine(2, TTreeLineKind::tlkLast);
    item.SetNode(1, 0); // resets every line, keeps the length
    EXPECT_EQ(item.LevelLines().size(), 4u);
    EXPECT_EQ(item.LevelLines()[2], TTreeLineKind::tlkNoLine);
    // The arguments are column, state and enabled, and state 2 is the mixed one. Column 3 has no
    // text, so cell states do not depend on the number of SubItems; an untouched column such as 7
    // reports c_nStateNone.
    item.SetCheckBox(3, 2, false);
    EXPECT_EQ(item.CellState(3).m_nStateImage, c_nCheckMixed);
    EXPECT_FALSE(item.CellState(3).m_fEnabled);
    item.SetRadioButton(1, true);
    EXPECT_EQ(item.CellState(1).m_nStateImage, c_nRadioSet);
    EXPECT_EQ(item.CellState(7).m_nStateImage, c_nStateNone);
    EXPECT_EQ(CheckboxFlagToImage(false), -4);
    EXPECT_EQ(CheckboxStateToImage(1), -3);
}
