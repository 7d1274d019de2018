// The property grid's rows without a screen: listing, filter, arrangements, cache, current property,
// the Left and Right keys and the sharing of the width.
#include "ui_kit/uPropertyGridData.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class PropertyGridDataTest : public ::testing::Test
{
protected:
    // General (expanded): Port, Speed (expanded; child Timeout), Empty category
    // Display (collapsed): Font, Colour
    // Empty (expanded category without children)
    void SetUp() override
    {
        grid.SetValueCount(2);
        grid.OnGetDisplayValue = [this](TPropertyGridData*, TPropertyItem* item, int i, QString& v) {
            ++asked;
            v = values[item->Name()].value(i);
        };
        TPropertyGridUpdate update(&grid);
        general = AddItem(&grid.Root(), "General", TPropItemType::pitCategory, true);
        AddItem(general, "Port", TPropItemType::pitCustom);
        speed = AddItem(general, "Speed", TPropItemType::pitCustom, true);
        AddItem(speed, "Timeout", TPropItemType::pitCustom);
        display = AddItem(&grid.Root(), "Display", TPropItemType::pitCategory, false);
        AddItem(display, "Font", TPropItemType::pitCustom);
        colour = AddItem(display, "Colour", TPropItemType::pitCheckbox);
        AddItem(&grid.Root(), "Empty", TPropItemType::pitCategory, true);
        values["Port"] = {"COM3", "x"};
        values["Colour"] = {"", "on"};
    }

    TPropertyItem* AddItem(TPropertyItem* AParent, const char* AName, TPropItemType AType, bool AExpanded = false)
    {
        auto item = std::make_unique<TPropertyItem>();
        item->SetName(QString::fromUtf8(AName));
        item->SetPropType(AType);
        item->SetExpanded(AExpanded);
        TPropertyItem* p = item.get();
        AParent->Add(std::move(item));
        return p;
    }
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < grid.RowCount(); ++i)
            rows << QStringLiteral("%1%2").arg(QString(grid.RetrieveItem(i).m_nLevel, QLatin1Char('.')),
                                               grid.RowItems(i)->Name());
        return rows;
    }

    TPropertyGridData grid;
    std::map<QString, QStringList> values;
    TPropertyItem* general = nullptr;
    TPropertyItem* speed = nullptr;
    TPropertyItem* display = nullptr;
    TPropertyItem* colour = nullptr;
    int asked = 0;
};

TEST(PropertyGridDataEmpty, AnEmptyTreeListsNothing)
{
    TPropertyGridData grid;
    grid.Rebuild();
    EXPECT_EQ(grid.RowCount(), 0);
    grid.SetFilterText(QStringLiteral("x"));
    grid.SetArrangement(TPropertyArrangement::paByName);
    EXPECT_EQ(grid.RowCount(), 0);
    EXPECT_TRUE(grid.KeyLeftRight(true));
}

TEST_F(PropertyGridDataTest, ByCategoryListsExpandedBranchesAndEmptyCategories)
{
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", ".Speed", "..Timeout", "Display", "Empty"}));
    EXPECT_EQ(display->Items(0)->Row(), -1);
    display->SetExpanded(true);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", ".Speed", "..Timeout", "Display", ".Font", ".Colour", "Empty"}));
    EXPECT_EQ(grid.FindRowByKey(QStringLiteral("Colour")), 6);
    EXPECT_EQ(grid.FindRow(QStringLiteral("Sp"), true, 0, false), 2);
    EXPECT_EQ(grid.FindRow(QStringLiteral("Port"), false, 3, true), 1);
    EXPECT_EQ(grid.FindRow(QStringLiteral("Port"), false, 3, false), -1);
}

TEST_F(PropertyGridDataTest, AFilterKeepsMatchesAndTheirAncestors)
{
    grid.SetFilterText(QStringLiteral("OUT"));
    // Timeout matches: its ancestors stay; the empty category and non-matching leaves go.
    EXPECT_EQ(Rows(), QStringList({"General", ".Speed", "..Timeout"}));
    // A match below a collapsed category keeps the category listed, not the item.
    grid.SetFilterText(QStringLiteral("fon"));
    EXPECT_EQ(Rows(), QStringList({"Display"}));
    display->SetExpanded(true);
    EXPECT_EQ(Rows(), QStringList({"Display", ".Font"}));
    // Display values count only with FilterValue.
    grid.SetFilterText(QStringLiteral("com3"));
    EXPECT_TRUE(Rows().isEmpty());
    grid.SetFilterValue(true);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port"}));
    // A matching item's leaves that do not match are not listed.
    grid.SetFilterText(QStringLiteral("speed"));
    grid.SetFilterValue(false);
    EXPECT_EQ(Rows(), QStringList({"General", ".Speed"}));
}

TEST_F(PropertyGridDataTest, ByNameListsPropertiesSortedWithoutCategories)
{
    grid.SetArrangement(TPropertyArrangement::paByName);
    EXPECT_EQ(Rows(), QStringList({"Colour", "Font", "Port", "Speed", ".Timeout"}));
    EXPECT_EQ(general->Row(), -1);
    // Inserting empties the by-name list, which is rebuilt sorted.
    AddItem(general, "Baud", TPropItemType::pitCustom);
    EXPECT_EQ(Rows(), QStringList({"Baud", "Colour", "Font", "Port", "Speed", ".Timeout"}));
}

TEST_F(PropertyGridDataTest, UpdatesAreBracketedAndValuesCached)
{
    int rebuilds = 0;
    grid.OnRowsChanged = [&](TPropertyGridData*) { ++rebuilds; };
    {
        TPropertyGridUpdate update(&grid);
        display->SetExpanded(true);
        AddItem(display, "Size", TPropItemType::pitCustom);
        grid.SetFilterText(QStringLiteral("o"));
        EXPECT_EQ(rebuilds, 0);
    }
    EXPECT_EQ(rebuilds, 1);

    grid.SetFilterText(QString());
    grid.DataHint(0, 8);
    asked = 0;
    EXPECT_EQ(grid.Root().Items(0)->Items(0)->GetDisplayValue(0), QStringLiteral("COM3"));
    EXPECT_EQ(asked, 0) << "a cached row is not asked again";
    EXPECT_FALSE(colour->GetChecked(0));
    EXPECT_TRUE(colour->GetChecked(1));
    // The owner's data changes: the value shows after Update.
    values["Colour"] = {"yes", ""};
    EXPECT_FALSE(colour->GetChecked(0));
    colour->Update();
    EXPECT_TRUE(colour->GetChecked(0));
    EXPECT_FALSE(colour->GetChecked(1));
}

TEST_F(PropertyGridDataTest, DeletingTheCurrentPropertyOrAnAncestorClearsIt)
{
    TPropertyItem* timeout = speed->Items(0);
    int changes = 0;
    grid.OnCurrentChanged = [&](TPropertyGridData*) { ++changes; };
    grid.SetCurrent(timeout, 1, false);
    EXPECT_EQ(changes, 1);
    general->Delete(1); // Speed, the parent of the current property
    EXPECT_EQ(grid.CurrentProperty(), nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", "Display", "Empty"}));
    grid.SetCurrent(general->Items(0), 0, false);
    grid.Root().Delete(0);
    EXPECT_EQ(grid.CurrentProperty(), nullptr);
}

TEST_F(PropertyGridDataTest, LeftAndRightMoveThroughTheValues)
{
    int selections = 0;
    grid.OnSelectProperty = [&](TPropertyGridData*) { ++selections; };
    TPropertyItem* timeout = speed->Items(0);
    grid.SetCurrent(speed, 1, false);
    grid.KeyLeftRight(true);
    EXPECT_EQ(grid.CurrentProperty(), timeout);
    EXPECT_EQ(grid.CurrentValueIdx(), 0);
    grid.KeyLeftRight(false);
    EXPECT_EQ(grid.CurrentProperty(), speed);
    EXPECT_EQ(grid.CurrentValueIdx(), 1);
    EXPECT_EQ(selections, 2);
    // On a category Left collapses and Right expands.
    grid.SetCurrent(general, 0, false);
    grid.KeyLeftRight(false);
    EXPECT_FALSE(general->Expanded());
    EXPECT_EQ(Rows(), QStringList({"General", "Display", "Empty"}));
    grid.KeyLeftRight(true);
    EXPECT_TRUE(general->Expanded());
    // Right on the last value of the last row keeps the current property.
    grid.SetArrangement(TPropertyArrangement::paByName);
    grid.SetCurrent(timeout, 1, false);
    grid.KeyLeftRight(true);
    EXPECT_EQ(grid.CurrentProperty(), timeout);
    EXPECT_EQ(grid.CurrentValueIdx(), 1);
}

TEST_F(PropertyGridDataTest, TreeOperations)
{
    EXPECT_EQ(general->FindItemByUserData(nullptr), 0);
    speed->Items(0)->SetUserData(&values);
    EXPECT_EQ(grid.Root().GetItemByUserData(&values, false), nullptr);
    EXPECT_EQ(grid.Root().GetItemByUserData(&values, true), speed->Items(0));
    EXPECT_EQ(grid.FindRowByUserData(&values), 3);
    EXPECT_EQ(grid.DataFind(TItemFind::ifData, QString(), &values, 0, false), 3);
    EXPECT_EQ(grid.DataFind(TItemFind::ifData, QString(), &values, 4, false), -1);
    EXPECT_EQ(grid.DataFind(TItemFind::ifData, QString(), &values, 4, true), 3) << "wrapped to the start";
    EXPECT_EQ(grid.DataFind(TItemFind::ifNearest, QStringLiteral("Port"), nullptr, 0, true), -1);
    EXPECT_EQ(grid.DataFind(TItemFind::ifPartialString, QStringLiteral("port"), nullptr, 0, true), -1)
        << "names are compared case-sensitively";
    general->SortByName(false);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", ".Speed", "..Timeout", "Display", "Empty"}));
    display->SortByName(false);
    display->SetExpanded(true);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", ".Speed", "..Timeout", "Display", ".Colour", ".Font", "Empty"}));
    grid.Root().SetAllExpanded(false);
    EXPECT_EQ(Rows(), QStringList({"General", "Display", "Empty"}));
    speed->Items(0)->SetAllParentExpanded(true);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", ".Speed", "..Timeout", "Display", "Empty"}));

    // AssignTo moves the content and the children.
    TPropertyItem target;
    speed->AssignTo(target);
    EXPECT_EQ(target.Name(), QStringLiteral("Speed"));
    EXPECT_EQ(target.Count(), 1);
    EXPECT_EQ(target.Items(0)->Parent(), &target);
    EXPECT_EQ(speed->Count(), 0);
    EXPECT_EQ(Rows(), QStringList({"General", ".Port", ".Speed", "Display", "Empty"}));
}

TEST(PropertyGridColumns, ValueColumnsShareTheWidthByRatios)
{
    std::vector<double> ratios;
    std::vector<int> widths;
    EXPECT_FALSE(FitValueColumns(ratios, {10, 10}, 0, widths));
    ASSERT_TRUE(FitValueColumns(ratios, {10, 10}, 301, widths));
    EXPECT_EQ(widths, (std::vector<int>{160, 161}));
    // A third column: new share 100/3, the old ones scaled by 2/3; shares are truncated, the last
    // column takes the rest.
    ASSERT_TRUE(FitValueColumns(ratios, {10, 10, 10}, 300, widths));
    EXPECT_EQ(widths, (std::vector<int>{109, 109, 112}));

    // Resizing the first of two value columns: the second takes the difference, the ratio is kept.
    std::vector<int> all = {150, 200, 200}; // name column and two value columns, client width 550
    const std::vector<int> mins = {10, 10, 10};
    bool changed = false;
    all[1] = 300;
    RedistributeColumns(all, mins, 550, 1, changed);
    EXPECT_EQ(all, (std::vector<int>{150, 300, 100}));
    EXPECT_TRUE(changed);
    std::vector<double> saved;
    SaveValueColumnRatios({all[1], all[2]}, saved);
    EXPECT_EQ(saved, (std::vector<double>{75.0, 25.0}));
    ASSERT_TRUE(FitValueColumns(saved, {10, 10}, 550 - 150 - 20, widths));
    EXPECT_EQ(widths, (std::vector<int>{295, 105}));

    // Resizing the last column takes the difference from the columns to its left; no ratios.
    all = {150, 200, 200};
    all[2] = 260;
    RedistributeColumns(all, mins, 550, 2, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(all, (std::vector<int>{150, 140, 260}));
    // More than the others can give: the column itself is cut back.
    all = {150, 200, 200};
    all[2] = 900;
    RedistributeColumns(all, mins, 550, 2, changed);
    EXPECT_EQ(all, (std::vector<int>{10, 10, 530}));
    EXPECT_EQ(all[0] + all[1] + all[2], 550);
}

} // namespace
