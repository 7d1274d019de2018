// The rules of the "Customize Toolbar" dialog over the real tool handbook and default tool bars.

#include "settings_dialogs/uToolbarDlgData.h"

#include "foundation/uAppSettingsDefaults.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using enum TMyToolType;

// Stands in for the dialog's host. A test sets the public fields before it calls m_oData and reads
// the recorded questions and warnings afterwards, so no window is needed.
class FakeToolbarHost : public IToolbarDlgHost
{
public:
    std::map<TMyToolType, QString> m_oCaptions; // tools with an action; absent: none
    // Returned by CanConfirmDelete. When false, DoDeleteItem(false) deletes without asking, so
    // m_fAnswer matters only while this is true.
    bool m_fConfirm = true;
    bool m_fAnswer = true;
    QStringList m_oQuestions, m_oWarnings;

    // No value and an empty string are different answers: no value means the tool has no action,
    // an empty string means the action has no caption. The names test depends on that difference
    // for mtExtTool1.
    std::optional<QString> ToolCaption(TMyToolType AType) const override
    {
        const auto it = m_oCaptions.find(AType);
        return it == m_oCaptions.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool CanConfirmDelete() const override { return m_fConfirm; }
    bool Confirm(const QString& AText) override
    {
        m_oQuestions << AText;
        return m_fAnswer;
    }
    void Warning(const QString& AText) override { m_oWarnings << AText; }
};

// Drives TToolbarDlgData without a widget. Tests set a selection, call an operation, then compare
// item types, current row, selection and the Modified flag.
class ToolbarDlgData : public ::testing::Test
{
protected:
    TMyToolHdBk m_oHdBk;
    FakeToolbarHost m_oHost;
    // Built from the handbook and the host, so both must stay declared before it.
    TToolbarDlgData m_oData{m_oHdBk, m_oHost};
    int m_nApplied = 0;
    TMyToolbarSettings m_rApplied;
    bool m_fAppliedHint = false, m_fAppliedShortCuts = false;

    // Counts the calls of FOnApply and keeps their arguments, so that a test can tell both what
    // was handed over and how often.
    void SetUp() override
    {
        m_oHdBk.Init();
        m_oData.FOnApply = [this](const TMyToolbarSettings& ASettings, bool AHint, bool AShortCuts) {
            ++m_nApplied;
            m_rApplied = ASettings;
            m_fAppliedHint = AHint;
            m_fAppliedShortCuts = AShortCuts;
        };
    }
    // A null AItems keeps the default items, while a pointer to an empty list opens an empty bar.
    // Only m_rTb takes the replacement; m_rDefault keeps the real default, which DoResetAll
    // compares with. Load must come last because it builds the rows from m_rTb and clears
    // Modified, which lets a test call Open several times.
    void Open(TMyToolbarId AId, const TMyTools* AItems = nullptr)
    {
        GetDefaultToolbarSettings(AId, m_oData.m_rDefault);
        m_oData.m_rTb = m_oData.m_rDefault;
        if (AItems)
            m_oData.m_rTb.m_aItems = *AItems;
        m_oData.Load();
    }
    // Group headings are skipped, since only tool rows are matched by type. The result is -1 when
    // the tool is not offered, either because it is a once-only tool already on the bar or because
    // the search text hides it.
    int AvailRowOf(TMyToolType AType) const
    {
        const auto& rows = m_oData.AvailRows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (!rows[size_t(i)].m_fGroup && rows[size_t(i)].m_nType == AType)
                return i;
        return -1;
    }
    // All rows are looked up before anything is added, because adding a once-only tool shortens
    // the list and shifts the rows below it. The fatal assertion leaves only this helper, not the
    // calling test.
    void Add(std::initializer_list<TMyToolType> ATypes)
    {
        std::vector<int> rows;
        for (TMyToolType t : ATypes) {
            rows.push_back(AvailRowOf(t));
            ASSERT_GE(rows.back(), 0) << int(t);
        }
        m_oData.SetAvailSelection(rows);
        m_oData.DoAddItem();
    }
    std::vector<TMyToolType> Types() const
    {
        std::vector<TMyToolType> a;
        for (const TMyTool& t : m_oData.m_rTb.m_aItems)
            a.push_back(t.m_nType);
        return a;
    }
    // Builds items without any flags, so text button, drop-down and selection all start switched
    // off.
    static TMyTools Tools(std::initializer_list<TMyToolType> ATypes)
    {
        TMyTools a;
        for (TMyToolType t : ATypes)
            a.push_back(TMyTool{t, {}});
        return a;
    }
};

TEST_F(ToolbarDlgData, SeparatorsRepeatWhileOnceOnlyToolsLeaveTheAvailableList)
{
    const TMyTools empty;
    Open(TMyToolbarId::mtbiTasks, &empty);
    EXPECT_FALSE(m_oData.Modified());

    // Two separate calls are needed for two separators, since one selection holds the available
    // row only once.
    Add({mtSeparator});
    Add({mtSeparator});
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtSeparator, mtSeparator}));
    EXPECT_GE(AvailRowOf(mtSeparator), 0);
    EXPECT_TRUE(m_oData.Modified());

    // Appended after the current row (the last inserted), taking their first-added flags.
    Add({mtEditAdd, mtCtrWrite});
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtSeparator, mtSeparator, mtEditAdd, mtCtrWrite}));
    // Two items were added behind row 1, so they take rows 2 and 3; the last of them becomes
    // current and both stay selected.
    EXPECT_EQ(m_oData.ToolbarCurrent(), 3);
    EXPECT_EQ(m_oData.ToolbarSelection(), (std::vector<int>{2, 3}));
    // The flags differ by tool: mtCtrWrite arrives with text and drop-down switched on, mtEditAdd
    // arrives without text.
    EXPECT_TRUE(m_oData.m_rTb.m_aItems[3].GetTextButton());
    EXPECT_TRUE(m_oData.m_rTb.m_aItems[3].GetDropDown());
    EXPECT_FALSE(m_oData.m_rTb.m_aItems[2].GetTextButton());
    EXPECT_EQ(AvailRowOf(mtEditAdd), -1);
    EXPECT_EQ(AvailRowOf(mtCtrWrite), -1);
    // The available selection moved on to the tool after the last one added.
    ASSERT_EQ(m_oData.AvailSelection().size(), 1u);
    EXPECT_EQ(m_oData.AvailRows()[size_t(m_oData.AvailSelection().front())].m_nType, mtCtrWriteChanges);

    // A current row in the middle: the next tool goes right behind it.
    m_oData.SetToolbarCurrent(0);
    Add({mtHelp});
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtSeparator, mtHelp, mtSeparator, mtEditAdd, mtCtrWrite}));

    // Removed, the once-only tools come back and are selected there.
    m_oData.SetToolbarSelection({1, 3});
    m_oData.DoDeleteItem(true);
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtSeparator, mtSeparator, mtCtrWrite}));
    EXPECT_GE(AvailRowOf(mtEditAdd), 0);
    EXPECT_GE(AvailRowOf(mtHelp), 0);
    // The available list has its own order, independent of the order on the bar, so the two rows
    // are sorted before they are compared with the ascending selection.
    std::vector<int> back = {AvailRowOf(mtEditAdd), AvailRowOf(mtHelp)};
    std::sort(back.begin(), back.end());
    EXPECT_EQ(m_oData.AvailSelection(), back);
    // The item before the lowest removed position becomes current and selected.
    EXPECT_EQ(m_oData.ToolbarCurrent(), 0);
    EXPECT_EQ(m_oData.ToolbarSelection(), (std::vector<int>{0}));
    EXPECT_TRUE(m_oHost.m_oQuestions.isEmpty());
}

TEST_F(ToolbarDlgData, AddingWithoutSelectionOrOnlyAGroupDoesNothing)
{
    Open(TMyToolbarId::mtbiTasks);
    const auto before = Types();
    m_oData.SetAvailSelection({});
    EXPECT_FALSE(m_oData.CanAdd());
    m_oData.DoAddItem();
    // Row 0 is a group heading. Selected alone it offers nothing to add, but selected together
    // with a tool it does not block the adding.
    ASSERT_TRUE(m_oData.AvailRows()[0].m_fGroup);
    m_oData.SetAvailSelection({0});
    EXPECT_FALSE(m_oData.CanAdd());
    m_oData.DoAddItem();
    EXPECT_EQ(Types(), before);
    EXPECT_FALSE(m_oData.Modified());
    m_oData.SetAvailSelection({0, 1});
    EXPECT_TRUE(m_oData.CanAdd());
}

// The drop row counts positions before the move, and the block lands in front of that row. For {0,
// 2} dropped on 4, two selected rows lie above the target, so the block starts at 4 - 2 = 2, which
// also becomes the current row.
TEST_F(ToolbarDlgData, MoveToPlacesTheSelectedRowsTogetherInTheirOrder)
{
    const TMyTools items = Tools({mtEditAdd, mtEditChange, mtEditDelete, mtEditClear, mtHelp, mtAbout});
    // The second case lists its rows as {4, 1}, yet the block keeps the bar's order: mtEditChange,
    // then mtHelp. A drop row of -1 or beyond the end, such as 99, means the end of the bar; with
    // two of six rows moved, the block then starts at 4.
    struct Case
    {
        std::vector<int> m_oSelected;
        int m_nDrop;
        std::vector<TMyToolType> m_oExpected;
        int m_nCurrent;
    } cases[] = {
        {{0, 2}, 4, {mtEditChange, mtEditClear, mtEditAdd, mtEditDelete, mtHelp, mtAbout}, 2},
        {{4, 1}, 0, {mtEditChange, mtHelp, mtEditAdd, mtEditDelete, mtEditClear, mtAbout}, 0},
        {{1}, -1, {mtEditAdd, mtEditDelete, mtEditClear, mtHelp, mtAbout, mtEditChange}, 5},
        {{0, 5}, 99, {mtEditChange, mtEditDelete, mtEditClear, mtHelp, mtEditAdd, mtAbout}, 4},
        {{3}, 3, {mtEditAdd, mtEditChange, mtEditDelete, mtEditClear, mtHelp, mtAbout}, 3},
    };
    for (const Case& c : cases) {
        Open(TMyToolbarId::mtbiTasks, &items);
        m_oData.SetToolbarSelection(c.m_oSelected);
        m_oData.DoMoveTo(c.m_nDrop);
        EXPECT_EQ(Types(), c.m_oExpected) << c.m_nDrop;
        EXPECT_EQ(m_oData.ToolbarCurrent(), c.m_nCurrent) << c.m_nDrop;
        EXPECT_EQ(m_oData.ToolbarSelection().size(), c.m_oSelected.size()) << c.m_nDrop;
        // Holds for the last case too: row 3 dropped on itself leaves the order as it was, but
        // still counts as a change.
        EXPECT_TRUE(m_oData.Modified());
    }
    // Nothing selected: nothing moves, nothing changes.
    Open(TMyToolbarId::mtbiTasks, &items);
    m_oData.DoMoveTo(0);
    EXPECT_FALSE(m_oData.Modified());
}

TEST_F(ToolbarDlgData, MoveUpAndDownCarryTheSelection)
{
    const TMyTools items = Tools({mtEditAdd, mtEditChange, mtEditDelete, mtEditClear});
    Open(TMyToolbarId::mtbiTasks, &items);
    m_oData.SetToolbarSelection({0, 2});
    // A selected first row blocks the move for the whole selection, although row 2 alone could go
    // up.
    EXPECT_FALSE(m_oData.CanMoveUp());
    m_oData.DoMoveUp();
    EXPECT_FALSE(m_oData.Modified());

    m_oData.SetToolbarSelection({1, 2});
    EXPECT_TRUE(m_oData.CanMoveUp());
    m_oData.DoMoveUp();
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtEditChange, mtEditDelete, mtEditAdd, mtEditClear}));
    EXPECT_EQ(m_oData.ToolbarSelection(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(m_oData.CanMoveUp());

    // From Change, Delete, Add, Clear the first step gives Add, Change, Delete, Clear and the
    // second gives Add, Clear, Change, Delete. The selected pair then touches the end, so a
    // further step down is refused.
    m_oData.DoMoveDown();
    m_oData.DoMoveDown();
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtEditAdd, mtEditClear, mtEditChange, mtEditDelete}));
    EXPECT_EQ(m_oData.ToolbarSelection(), (std::vector<int>{2, 3}));
    EXPECT_FALSE(m_oData.CanMoveDown());
    EXPECT_TRUE(m_oData.Modified());

    // On an empty bar both moves must return without touching a row or setting Modified.
    const TMyTools none;
    Open(TMyToolbarId::mtbiTasks, &none);
    m_oData.DoMoveDown();
    m_oData.DoMoveUp();
    EXPECT_FALSE(m_oData.Modified());
}

TEST_F(ToolbarDlgData, DeletingAsksUnlessForcedOrNotConfirmed)
{
    const TMyTools items = Tools({mtEditAdd, mtEditChange, mtEditDelete});
    m_oHost.m_oCaptions[mtEditAdd] = QStringLiteral("Add");

    Open(TMyToolbarId::mtbiTasks, &items);
    m_oHost.m_fAnswer = false;
    m_oData.SetToolbarSelection({0});
    m_oData.DoDeleteItem(false);
    m_oData.SetToolbarSelection({0, 2});
    m_oData.DoDeleteItem(false);
    // One selected item is asked about by name, several by their count. Both questions were
    // refused, so all three items are still there and nothing is modified.
    EXPECT_EQ(m_oHost.m_oQuestions, (QStringList{"Delete \"Add\"?", "Delete selected items (2 pcs.)?"}));
    EXPECT_EQ(Types().size(), 3u);
    EXPECT_FALSE(m_oData.Modified());

    // The refused deletion kept the selection {0, 2}, so this call needs no new one. No item
    // stands before row 0, so the remaining item at row 0 becomes current.
    m_oHost.m_fAnswer = true;
    m_oData.DoDeleteItem(false);
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtEditChange}));
    EXPECT_EQ(m_oData.ToolbarCurrent(), 0);

    m_oHost.m_oQuestions.clear();
    // With confirmation switched off in the host, the argument false no longer leads to a
    // question. Removing the last item leaves no selection and a current row of -1.
    m_oHost.m_fConfirm = false;
    m_oData.SetToolbarSelection({0});
    m_oData.DoDeleteItem(false);
    EXPECT_TRUE(Types().empty());
    EXPECT_EQ(m_oData.ToolbarCurrent(), -1);
    EXPECT_TRUE(m_oData.ToolbarSelection().empty());
    EXPECT_TRUE(m_oHost.m_oQuestions.isEmpty());
}

TEST_F(ToolbarDlgData, DeletingByAvailableRemovesEveryItemOfTheSelectedTools)
{
    const TMyTools items = Tools({mtSeparator, mtHelp, mtSeparator, mtAbout});
    Open(TMyToolbarId::mtbiTasks, &items);
    // One available row stands for both separators on the bar, and both are removed. Going by type
    // rather than by position is what sets this apart from DoDeleteItem.
    m_oData.SetAvailSelection({AvailRowOf(mtSeparator)});
    m_oData.DoDeleteItemByAvailable(true);
    EXPECT_EQ(Types(), (std::vector<TMyToolType>{mtHelp, mtAbout}));
}

TEST_F(ToolbarDlgData, ItemOptionsFollowTheSelection)
{
    TMyTools items = Tools({mtQuickSearch, mtEditAdd, mtKeyFormat, mtSeparator, mtCtrLastKey});
    // The only item with text switched on, so each selection that joins it with another item has
    // mixed values and must show grey.
    items[1].SetTextButton(true);
    Open(TMyToolbarId::mtbiMain, &items);
    using TS = TToolbarDlgData;
    // With several rows selected the options are not simply those of the single rows: {0, 1}
    // enables the drop-down box although neither row does so alone. The button panel disappears
    // once the quick search is part of the selection, and the search panel shows only when it is
    // selected by itself.
    struct Case
    {
        std::vector<int> m_oSelected;
        QString m_sName;
        bool m_fNameEnabled, m_fTextEnabled;
        TS::TTriState m_nText;
        bool m_fDropEnabled;
        TS::TTriState m_nDrop;
        bool m_fButtons, m_fSearch, m_fLoad;
    } cases[] = {
        {{}, "", false, false, TS::tsOff, false, TS::tsOff, false, false, false},
        {{0}, "Quick search", true, false, TS::tsOff, false, TS::tsOff, false, true, true},
        {{0, 1}, "", true, true, TS::tsGrey, true, TS::tsOff, false, false, false},
        {{1}, "Add", true, true, TS::tsOn, false, TS::tsOff, true, false, false},
        {{2}, "Key format", true, true, TS::tsOff, true, TS::tsOff, true, false, false},
        {{3}, "<Separator>", true, false, TS::tsOff, false, TS::tsOff, true, false, false},
        {{4}, "Last key", true, false, TS::tsOff, false, TS::tsOff, true, false, false},
        {{1, 2}, "", true, true, TS::tsGrey, true, TS::tsOff, true, false, false},
    };
    for (const Case& c : cases) {
        m_oData.SetToolbarSelection(c.m_oSelected);
        const TS::TItemOptions o = m_oData.ItemOptions();
        const QString tag = QString::number(c.m_oSelected.size()) + ":" +
                            (c.m_oSelected.empty() ? QString() : QString::number(c.m_oSelected.front()));
        // A single row only has to give some name; with no row or several rows the name must be
        // exactly empty.
        if (c.m_oSelected.size() == 1)
            EXPECT_FALSE(o.m_sName.isEmpty()) << tag.toStdString();
        else
            EXPECT_EQ(o.m_sName, c.m_sName) << tag.toStdString();
        EXPECT_EQ(o.m_fNameEnabled, c.m_fNameEnabled) << tag.toStdString();
        EXPECT_EQ(o.m_fTextEnabled, c.m_fTextEnabled) << tag.toStdString();
        EXPECT_EQ(o.m_nText, c.m_nText) << tag.toStdString();
        EXPECT_EQ(o.m_fDropEnabled, c.m_fDropEnabled) << tag.toStdString();
        EXPECT_EQ(o.m_nDrop, c.m_nDrop) << tag.toStdString();
        EXPECT_EQ(o.m_fButtonPanel, c.m_fButtons) << tag.toStdString();
        EXPECT_EQ(o.m_fSearchPanel, c.m_fSearch) << tag.toStdString();
        EXPECT_EQ(o.m_fLoadSearchWidths, c.m_fLoad) << tag.toStdString();
    }

    // A grey box set on writes every selected item that differs.
    m_oData.SetToolbarSelection({1, 2});
    m_oData.SetTextButton(true);
    EXPECT_TRUE(m_oData.Modified());
    EXPECT_EQ(m_oData.ItemOptions().m_nText, TS::tsOn);
    EXPECT_TRUE(m_oData.m_rTb.m_aItems[2].GetTextButton());
    // Applying clears Modified, so the next check shows that setting a value the items already
    // have is no change.
    m_oData.DoApply();
    m_oData.SetTextButton(true);
    EXPECT_FALSE(m_oData.Modified());
}

TEST_F(ToolbarDlgData, NamesJoinTheHandbookNameAndTheActionCaption)
{
    const TMyTools items = Tools({mtExtTool1, mtExtTool2, mtEditAdd, mtHelp, mtAbout});
    m_oHost.m_oCaptions = {{mtExtTool1, QString()},
                           {mtExtTool2, QStringLiteral("Notepad")},
                           {mtEditAdd, QStringLiteral("Add employee")},
                           {mtHelp, QString()}};
    Open(TMyToolbarId::mtbiTasks, &items);
    int group = -1, index = -1;
    // Reads the expected name from the handbook instead of spelling it out, so the test checks the
    // joining rule and not the wording. The group and index values are not used.
    auto hbName = [&](TMyToolType AType) { return m_oHdBk.GetToolByType(AType, group, index)->m_sName; };
    EXPECT_EQ(m_oData.ToolbarItemName(0), QString()); // an unconfigured external tool
    EXPECT_EQ(m_oData.ToolbarItemName(1), "Notepad");
    EXPECT_EQ(m_oData.ToolbarItemName(2), hbName(mtEditAdd) + ": Add employee");
    EXPECT_EQ(m_oData.ToolbarItemName(3), hbName(mtHelp));
    EXPECT_EQ(m_oData.ToolbarItemName(4), hbName(mtAbout)); // no action at all

    // In the available list the unconfigured external tool keeps its handbook name.
    m_oData.m_rTb.m_aItems.clear();
    // Clearing the bar and loading again puts these once-only tools back into the available list,
    // where their names can be checked.
    m_oData.Load();
    EXPECT_EQ(m_oData.AvailRows()[size_t(AvailRowOf(mtExtTool1))].m_sName, hbName(mtExtTool1));
    EXPECT_EQ(m_oData.AvailRows()[size_t(AvailRowOf(mtExtTool2))].m_sName, "Notepad");
    EXPECT_EQ(m_oData.AvailRows()[size_t(AvailRowOf(mtEditAdd))].m_sName, hbName(mtEditAdd) + ": Add employee");
}

TEST_F(ToolbarDlgData, SearchHidesGroupsWithoutAMatch)
{
    const TMyTools empty;
    Open(TMyToolbarId::mtbiTasks, &empty);
    // With an empty bar no group has lost its tools, so each group of the handbook must show a
    // heading.
    const size_t groups = m_oHdBk.m_oGroups.size();
    auto groupRows = [&] {
        size_t n = 0;
        for (const auto& row : m_oData.AvailRows())
            n += row.m_fGroup ? 1 : 0;
        return n;
    };
    EXPECT_EQ(groupRows(), groups);

    // The capitals show that the search ignores case. One tool matches, which leaves two rows: its
    // group heading and the tool itself.
    m_oData.SetSearchText(QStringLiteral("SEPARATOR"));
    ASSERT_EQ(m_oData.AvailRows().size(), 2u);
    EXPECT_TRUE(m_oData.AvailRows()[0].m_fGroup);
    EXPECT_EQ(m_oData.AvailRows()[1].m_nType, mtSeparator);

    m_oData.SetSearchText(QStringLiteral("no such tool"));
    EXPECT_TRUE(m_oData.AvailRows().empty());
    m_oData.SetSearchText(QString());
    EXPECT_EQ(groupRows(), groups);
}

TEST_F(ToolbarDlgData, ResetAllRestoresTheDefaultOnlyWhenItDiffers)
{
    Open(TMyToolbarId::mtbiMain);
    // An unchanged bar with a selection and both hint options on: nothing to reset.
    m_oData.SetToolbarSelection({0, 2});
    m_oData.DoResetAll();
    EXPECT_FALSE(m_oData.Modified());

    // The hint option lies outside m_rTb, so DoResetAll has to look at it separately even when the
    // bar itself equals the default.
    m_oData.m_fHintShortCuts = false;
    m_oData.DoResetAll();
    EXPECT_TRUE(m_oData.m_fHintShortCuts);
    EXPECT_TRUE(m_oData.Modified());
    m_oData.DoApply();

    m_oData.SetToolbarSelection({0});
    m_oData.DoDeleteItem(true);
    m_oData.SetBigIcons(false);
    EXPECT_GE(AvailRowOf(mtMainMenu), 0);
    // Clears Modified again, so that the flag checked after DoResetAll comes from the reset and
    // not from the deletion or the icon size.
    m_oData.DoApply();
    m_oData.DoResetAll();
    EXPECT_TRUE(m_oData.Modified());
    EXPECT_EQ(m_oData.m_rTb, m_oData.m_rDefault);
    EXPECT_EQ(AvailRowOf(mtMainMenu), -1);
}

TEST_F(ToolbarDlgData, ApplyHandsTheSettingsWithoutSelectionOnce)
{
    Open(TMyToolbarId::mtbiMain);
    // Marks an item as selected before applying; the loop at the end checks that no mtfSelected
    // flag reaches the receiver, while the number of items stays the same.
    m_oData.SetToolbarSelection({1});
    m_oData.SetBottom(true);
    m_oData.SetShowHint(false);
    m_oData.SetSearchPanMin(200);
    m_oData.SetSearchPanMax(300);
    EXPECT_TRUE(m_oData.Modified());
    m_oData.DoApply();
    EXPECT_EQ(m_nApplied, 1);
    EXPECT_FALSE(m_oData.Modified());
    EXPECT_TRUE(m_rApplied.GetBottom());
    EXPECT_EQ(m_rApplied.m_nSearchPanMin, 200);
    EXPECT_EQ(m_rApplied.m_nSearchPanMax, 300);
    // The two hint options travel as separate arguments. Only the first was switched off, so the
    // second must still arrive as true.
    EXPECT_FALSE(m_fAppliedHint);
    EXPECT_TRUE(m_fAppliedShortCuts);
    EXPECT_EQ(m_rApplied.m_aItems.size(), m_oData.m_rDefault.m_aItems.size());
    for (const TMyTool& t : m_rApplied.m_aItems)
        EXPECT_FALSE(t.m_nFlags.Contains(TMyToolFlag::mtfSelected));
}

} // namespace
