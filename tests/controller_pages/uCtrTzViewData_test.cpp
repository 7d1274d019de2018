// The time-zone tables of a controller of a document on a real database file: the rows of the first
// and second door and of the mode zones, the cells (days, times, mode names, descriptions of several
// lines with and without the comment mark, the edit mark), and the columns built from each list's
// table setting, with Qt's model checker on the list's model.

#include "controller_pages/uCtrTzViewData.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCtrFlags.h"
#include "ui_kit/uImageList.h"
#include "ui_kit/uTableMenus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using TzCol = TCtrTzColumnId;

// Tests go through Show, which builds the view data for one list and attaches a list control to
// it, and then read cells from the view data by column id. A change to the controller or the
// settings after that needs UpdateAllView before the cells follow.
class CtrTzViewData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        // Switches on every column of the three tables, so the tests do not depend on which ones
        // are visible by default. Column numbers start at 1.
        for (TMyTableId t : {TMyTableId::mtiTZsIn, TMyTableId::mtiTZsOut, TMyTableId::mtiTZsMode})
            for (int c = 1; c <= kCtrTzColumnCount; ++c)
                ShowColumn(t, c, true);
    }
    void TearDown() override
    {
        // Users go before what they use: the model tester, then the list, then the view data the
        // list reads from, and the document last.
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        ConnDocTest::TearDown();
    }
    void Show(TTzListId AList)
    {
        // The tester and the list are dropped first because the assignment below destroys the view
        // data they were attached to.
        m_pTester.reset();
        m_pList.reset();
        m_pVD = std::make_unique<TCtrTzViewData>(m_pCtr, AList);
        Attach(*m_pVD, {});
        // With false the stored table setting is applied to the list; with true, as in the column
        // test, the list's widths are stored into the setting.
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }
    // Indexed by column id, not by position in the list, so hidden columns do not shift the cells.
    QString Cell(int ARow, TzCol ACol) { return m_pVD->Item(ARow).m_aText[size_t(ACol)]; }
    int Img(int ARow, TzCol ACol) { return m_pVD->Item(ARow).m_aImg[size_t(ACol)]; }

    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
    std::unique_ptr<TCtrTzViewData> m_pVD;
};

TEST_F(CtrTzViewData, RowsOfEachListFollowTheControllersSchedules)
{
    struct Case
    {
        const char* name;
        TCtrFlags flags;
        TTzListId list;
        int nRows;
    };
    const std::vector<Case> cases = {
        {"first door", {}, TTzListId::TzListIdInOut, 7},
        {"second door of a controller with one schedule", {}, TTzListId::TzListIdOut, 0},
        {"second door of a controller with two schedules", {TCtrFlag::ctrfDualZone}, TTzListId::TzListIdOut, 7},
        {"second door with two banks", {TCtrFlag::ctrfTwoBanks}, TTzListId::TzListIdOut, 7},
        {"mode zones", {}, TTzListId::TzListIdMode, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags replace those of the case before, so one controller serves for all rows of the
        // table.
        m_pCtr->SetBankSizeAndFlags(1024, c.flags);
        Show(c.list);
        EXPECT_EQ(m_pVD->GetCount(), c.nRows);
        EXPECT_EQ(m_pList->GetItemCount(), c.nRows);
        // An empty list has no last row to read. In the others the number shown starts at 1: row 6
        // reads "7".
        if (c.nRows > 0) {
            EXPECT_EQ(Cell(c.nRows - 1, TzCol::ctzciIdx), QString::number(c.nRows));
        }
    }
}

TEST_F(CtrTzViewData, CellsShowDaysTimesModesAndTheFirstLineOfADescription)
{
    m_pCtr->SetTz(0, 0, true, 8, 0, 17, 59, 0x7F, true, false);
    // 0x1F sets bits 0 to 4, Monday to Friday, and the zone runs past midnight, from 22:05 to
    // 5:59; the cells show the times as stored.
    m_pCtr->SetTz(0, 1, false, 22, 5, 5, 59, 0x1F, true, false);
    // The line break makes this a description of several lines: the cell shows the first and image
    // 0 marks that there is more. The single line below gets no mark (-1).
    m_pCtr->SetTzDescription(0, 0, QStringLiteral("Office\r\nsecond line"));
    m_pCtr->SetTzDescription(0, 1, QStringLiteral("Night shift"));
    Show(TTzListId::TzListIdInOut);
    EXPECT_EQ(Cell(0, TzCol::ctzciDayOfWeeks), QStringLiteral("M T W T F S S "));
    EXPECT_EQ(Cell(1, TzCol::ctzciDayOfWeeks), QStringLiteral("M T W T F - - "));
    EXPECT_EQ(Cell(0, TzCol::ctzciFrom), QStringLiteral("08:00"));
    EXPECT_EQ(Cell(0, TzCol::ctzciTo), QStringLiteral("17:59"));
    EXPECT_EQ(Cell(1, TzCol::ctzciFrom), QStringLiteral("22:05"));
    EXPECT_EQ(m_pVD->Item(0).m_aState[size_t(TzCol::ctzciEnabled)], CheckboxFlagToImage(true));
    EXPECT_EQ(m_pVD->Item(1).m_aState[size_t(TzCol::ctzciEnabled)], CheckboxFlagToImage(false));
    EXPECT_EQ(Cell(0, TzCol::ctzciEnabled), QString()) << "the check box alone";
    EXPECT_EQ(Cell(0, TzCol::ctzciMode), QString()) << "no mode in a door list";
    EXPECT_EQ(Cell(0, TzCol::ctzciDescription), QStringLiteral("Office"));
    EXPECT_EQ(Img(0, TzCol::ctzciDescription), 0) << "the comment mark";
    EXPECT_EQ(Cell(1, TzCol::ctzciDescription), QStringLiteral("Night shift"));
    EXPECT_EQ(Img(1, TzCol::ctzciDescription), -1);
    EXPECT_EQ(Img(1, TzCol::ctzciEdit), 2) << "the edit mark";
    EXPECT_EQ(Img(1, TzCol::ctzciFrom), -1);

    // Without comment hints the first line stands alone.
    m_oSettings.m_fShowCommentHint = false;
    // The cells were made with the hint on, so they have to be rebuilt; the text stays and only
    // the mark goes.
    m_pVD->UpdateAllView();
    EXPECT_EQ(Cell(0, TzCol::ctzciDescription), QStringLiteral("Office"));
    EXPECT_EQ(Img(0, TzCol::ctzciDescription), -1);

    // The list item carries the same cells in the order of the list's columns.
    TListItem item;
    item.Index = 1;
    m_pVD->GetData(item);
    EXPECT_EQ(item.Caption, QStringLiteral("2"));
    // The first column travels as the caption, so the sub-items number one less than the columns.
    // "From" is the fourth column and therefore sub-item 2.
    ASSERT_EQ(item.SubItems.size(), m_pList->ColumnCount() - 1) << "no mode column in a door list";
    EXPECT_EQ(item.SubItems[2], QStringLiteral("22:05"));
    EXPECT_EQ(item.SubItemImages.back(), 2);
}

TEST_F(CtrTzViewData, ModeZonesNameTheirModeAboveNormal)
{
    struct Case
    {
        TCtrMode mode;
        QString sText;
    };
    // Inactive and normal give the same text; only block, free and wait have names of their own.
    const std::vector<Case> cases = {{TCtrMode::cmInactive, QStringLiteral("Not active")},
                                     {TCtrMode::cmNormal, QStringLiteral("Not active")},
                                     {TCtrMode::cmBlock, QStringLiteral("Block")},
                                     {TCtrMode::cmFree, QStringLiteral("Free")},
                                     {TCtrMode::cmWait, QStringLiteral("Wait")}};
    Show(TTzListId::TzListIdMode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sText.toStdString());
        m_pCtr->SetModeTz(1, true, 9, 0, 10, 0, 0x01, c.mode, true, false);
        // The list is shown once before the loop, so each new mode reaches the cells through this
        // call.
        m_pVD->UpdateAllView();
        EXPECT_EQ(Cell(1, TzCol::ctzciMode), c.sText);
        EXPECT_EQ(Cell(1, TzCol::ctzciDayOfWeeks), QStringLiteral("M - - - - - - "));
    }
}

TEST_F(CtrTzViewData, ColumnsComeFromEachListsTableSettingAndGoBack)
{
    // The second door's list hides "Description"; the first door's keeps it.
    ShowColumn(TMyTableId::mtiTZsOut, int(TzCol::ctzciDescription), false);
    m_pCtr->SetBankSizeAndFlags(1024, {TCtrFlag::ctrfDualZone});
    Show(TTzListId::TzListIdOut);
    const int nOut = m_pList->ColumnCount();
    Show(TTzListId::TzListIdInOut);
    // Neither door list has a mode column, so the hidden description is the only difference
    // between the two counts.
    EXPECT_EQ(m_pList->ColumnCount(), nOut + 1);
    // Column ids start at 1 and the mask at bit 0, hence the - 1. The shift binds tighter than the
    // &, so this reads a single bit.
    EXPECT_EQ(m_pVD->VisibleColumns() >> (int(TzCol::ctzciDescription) - 1) & 1, 1u);

    // A width changed in the list is stored into the list's own setting.
    m_oSettings.SetModifiedFlag(false);
    m_pList->SetColumnWidth(0, 77);
    m_pVD->UpdateColumnState(m_pList.get(), true);
    EXPECT_TRUE(m_oSettings.Modified());
    // List column 0 is the row number, whose setting sits at its id less 1. The second door's
    // setting must stay as it was, since each list has its own.
    EXPECT_EQ(m_oSettings.m_aTables[TMyTableId::mtiTZsIn].m_aColumns[size_t(TzCol::ctzciIdx) - 1].m_nWidth, 77);
    EXPECT_NE(m_oSettings.m_aTables[TMyTableId::mtiTZsOut].m_aColumns[size_t(TzCol::ctzciIdx) - 1].m_nWidth, 77);
}

TEST(TableImages, TheTablesHaveTheCommentPhotoAndEditMarks)
{
    const std::unique_ptr<TImageList> pImages = MakeTableImages();
    // The cells refer to these images by index, 0 for the comment and 2 for the edit mark, so both
    // the count and the order matter.
    ASSERT_EQ(pImages->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(pImages->Image(i).toImage().isNull()) << i;
}

} // namespace
