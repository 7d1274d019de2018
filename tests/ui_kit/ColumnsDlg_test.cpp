/*
 * Checks the column settings dialog in two layers: first its data object alone, then the real
 * dialog driven by mouse clicks over a small table. The data object holds a list of column states
 * that carry their own selected flag; the list's selection reports set these flags, edits go to
 * the flagged entries, and the property view sums up what they have in common. Apply hands the
 * result to a callback, which in the on-screen tests copies the settings into the table and
 * rebuilds its columns. Those tests also swap the global settings pointer and restore it
 * afterwards. The dialog's property controls refresh with a delay, so the tests wait for
 * PropViewPending to clear before reading them.
 */
#include "ui_kit/ColumnsDlg.h"

#include "foundation/uAppSettings.h"
#include "foundation/uAppSettingsDefaults.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uKitLook.h"
#include "ui_kit/uTableCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Gives a fresh copy on each call, so a test can change its columns and still compare with
// untouched defaults.
TMyTableSettings CtrsDefaults()
{
    TMyTableSettings s;
    GetDefaultTableSettings(TMyTableId::mtiCtrs, s);
    return s;
}

// The old and new states passed to DataStateChange: from none to selected selects rows, and the
// reverse deselects them.
const TItemStates c_nNone;
const TItemStates c_nSelected{TItemState::isSelected};

// The dialog's logic on the controller table's defaults, with a list of its own that only counts.
class ColumnsDlgDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The defaults are what the resets go back to, while SetColumns gives the states being
        // edited. Both start equal here, so nothing is modified. The counter is hooked up last and
        // counts only what a test does.
        d.SetDefault(CtrsDefaults());
        d.SetColumns(CtrsDefaults().m_aColumns);
        d.OnModifiedChange = [this](bool) { ++modifiedChanges; };
    }
    // Adds rows to the selection, each reported as a range of one row. It does not clear earlier
    // ones; a test that needs a new selection has to deselect first.
    void Select(std::initializer_list<int> ARows)
    {
        for (int r : ARows)
            d.ViewData().DataStateChange(nullptr, r, r, c_nNone, c_nSelected);
    }

    TColumnsDlgData d;
    int modifiedChanges = 0;
};

} // namespace

TEST_F(ColumnsDlgDataTest, PropertiesOfTheSelectedColumns)
{
    std::vector<TLvColState> cols = CtrsDefaults().m_aColumns;
    ASSERT_GE(cols.size(), 4u);
    // Every entry first gets the same values, so the only differences are those set right after:
    // row 1 differs in width and visibility, row 2 in alignment and auto size, row 3 in minimum
    // and maximum.
    for (TLvColState& c : cols) {
        c.m_nAlign = TAlignment::taRightJustify;
        c.m_nWidth = 80;
        c.m_nMinWidth = 20;
        c.m_nMaxWidth = 400;
        c.SetVisible(true);
        c.SetAutoSize(false);
    }
    cols[1].m_nWidth = 90;
    cols[1].SetVisible(false);
    cols[2].m_nAlign = TAlignment::taCenter;
    cols[2].SetAutoSize(true);
    cols[3].m_nMinWidth = 30;
    cols[3].m_nMaxWidth = 300;
    d.SetColumns(cols);

    using C = TColumnsPropView;
    // The expected view of a selection. The flags tell whether the selected rows agree on a value,
    // and a check box goes grey when they do not.
    struct TCase
    {
        const char* sWhat;
        std::vector<int> aRows;
        QString sName;
        C::TCheck nVisible, nAutoSize;
        bool fAlign, fWidth, fMin, fMax;
    };
    // With rows 0 and 1 selected, the widths 80 and 90 differ, so the width flag is false, and one
    // visible and one hidden column make the visibility grey. The other properties are equal and
    // stay shared.
    const TCase cases[] = {
        {"one row shows its name", {0}, ColumnDisplayName(cols[0].m_pCaption), C::chSet, C::chClear, true, true, true,
         true},
        {"widths and visibility differ", {0, 1}, "*", C::chGrey, C::chClear, true, false, true, true},
        {"alignment and auto size differ", {0, 2}, "*", C::chSet, C::chGrey, false, true, true, true},
        {"minimum and maximum differ", {0, 3}, "*", C::chSet, C::chClear, true, true, false, false},
        {"the first row gives the values", {1, 0}, "*", C::chGrey, C::chClear, true, false, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.sWhat);
        // Row -1 stands for all rows. Without this step the selection would pile up from case to
        // case.
        d.ViewData().DataStateChange(nullptr, -1, -1, c_nSelected, c_nNone);
        for (int r : c.aRows)
            Select({r});
        const TColumnsPropView v = d.PropView();
        EXPECT_TRUE(v.fSelected);
        EXPECT_EQ(v.sName, c.sName);
        EXPECT_EQ(v.nVisible, c.nVisible);
        EXPECT_EQ(v.nAutoSize, c.nAutoSize);
        EXPECT_EQ(v.fAlignSame, c.fAlign);
        EXPECT_EQ(v.fWidthSame, c.fWidth);
        EXPECT_EQ(v.fMinSame, c.fMin);
        EXPECT_EQ(v.fMaxSame, c.fMax);
        const int nFirst = std::min(c.aRows.front(), c.aRows.back()); // rows are walked in list order
        // When the rows differ, the view still carries the values of the first selected row in
        // list order. Selecting 1 and then 0 gives 80 from row 0, not 90 from the row selected
        // first.
        EXPECT_EQ(v.nWidth, cols[size_t(nFirst)].m_nWidth);
        EXPECT_EQ(v.nAlign, int(cols[size_t(nFirst)].m_nAlign));
        // The lower bound for the spin boxes is 10 and does not follow the entries' own minimum of
        // 20 or 30.
        EXPECT_EQ(v.nSpinMin, 10);
    }

    // Nothing selected: every control empty and disabled.
    d.ViewData().DataStateChange(nullptr, -1, -1, c_nSelected, c_nNone);
    // A default-made view stands for no selection, so the dialog needs no separate case for it.
    EXPECT_EQ(d.PropView(), TColumnsPropView());
}

TEST_F(ColumnsDlgDataTest, EditsChangeOnlySelectedEntriesThatDiffer)
{
    Select({1, 2});
    // Taken before any edit, so it equals the defaults, and the resets below can be checked
    // against it.
    const std::vector<TLvColState> before = d.Columns();
    // The result tells whether an entry changed. Two entries get a new width, but the change is
    // announced once.
    EXPECT_TRUE(d.SetSelectedWidth(77));
    EXPECT_TRUE(d.Modified());
    EXPECT_EQ(modifiedChanges, 1);
    EXPECT_EQ(d.Columns()[1].m_nWidth, 77);
    EXPECT_EQ(d.Columns()[2].m_nWidth, 77);
    EXPECT_EQ(d.Columns()[0].m_nWidth, before[0].m_nWidth) << "an unselected entry keeps its width";
    // Setting the value both rows already have counts as no edit, so repeating a value does not
    // make the dialog modified again.
    EXPECT_FALSE(d.SetSelectedWidth(77)) << "nothing differs any more";
    EXPECT_TRUE(d.PropView().fWidthSame);

    // A click on a row's check cell toggles that entry alone, selected or not.
    d.ToggleVisible(0);
    EXPECT_NE(d.Columns()[0].GetVisible(), before[0].GetVisible());
    EXPECT_EQ(d.Columns()[1].GetVisible(), before[1].GetVisible());
    d.ToggleAutoSize(1);
    EXPECT_NE(d.Columns()[1].GetAutoSize(), before[1].GetAutoSize());
    EXPECT_EQ(d.Columns()[2].GetAutoSize(), before[2].GetAutoSize());
    d.ToggleVisible(int(d.Columns().size())); // past the end: nothing

    // Reset selected takes back rows 1 and 2 only; row 0 keeps its toggle. The selection stays.
    EXPECT_TRUE(d.ResetSelected());
    EXPECT_EQ(d.Columns()[1].m_nWidth, before[1].m_nWidth);
    EXPECT_EQ(d.Columns()[1].GetAutoSize(), before[1].GetAutoSize());
    EXPECT_TRUE(d.Columns()[1].GetSelected());
    EXPECT_NE(d.Columns()[0].GetVisible(), before[0].GetVisible());
    // Returns true because row 0 still has its toggled visibility; after this nothing differs from
    // the defaults.
    EXPECT_TRUE(d.ResetAll());
    EXPECT_TRUE(SameTableSettings(d.Settings(), CtrsDefaults()));
}

TEST_F(ColumnsDlgDataTest, ResetOnUnchangedStatesAndApply)
{
    EXPECT_FALSE(d.ResetAll());
    EXPECT_FALSE(d.Modified()) << "\"Reset all\" on unchanged states leaves \"Apply\" disabled";
    EXPECT_EQ(modifiedChanges, 0);

    int applied = 0;
    // The callback gets the data object itself, so the receiver reads the settings from the
    // sender.
    d.OnApply = [&](TColumnsDlgData& s) {
        ++applied;
        EXPECT_EQ(&s, &d);
    };
    Select({0});
    d.SetSelectedMinWidth(33);
    d.Apply();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(d.Modified());
    // Settings() gives the edited values but clears the selected flag that the entries in
    // Columns() carry.
    EXPECT_EQ(d.Settings().m_aColumns[0].m_nMinWidth, 33);
    EXPECT_FALSE(d.Settings().m_aColumns[0].GetSelected()) << "the dialog's selection stays in the dialog";
}

TEST_F(ColumnsDlgDataTest, SelectingAllRowsMarksEveryEntry)
{
    // The list reports a selection of all rows as StartIndex -1: the entries follow the new state,
    // so a reload puts the whole selection back.
    const int nCount = int(d.Columns().size());
    d.ViewData().DataStateChange(nullptr, -1, -1, c_nNone, c_nSelected);
    for (const TLvColState& c : d.Columns())
        EXPECT_TRUE(c.GetSelected());
    // Several selected rows have no common name to show, so the name becomes a star.
    EXPECT_EQ(d.PropView().sName, "*");
    d.ViewData().DataStateChange(nullptr, -1, -1, c_nSelected, c_nNone);
    for (const TLvColState& c : d.Columns())
        EXPECT_FALSE(c.GetSelected());
    {
        // While this object lives, selection reports are ignored. The list sends the same reports
        // when code restores a selection, and these must not write into the entries. All flags
        // were cleared just before, so one that is set now could only come from the locked report.
        TLockCtrlEvents lock;
        d.ViewData().DataStateChange(nullptr, 0, nCount - 1, c_nNone, c_nSelected);
    }
    EXPECT_FALSE(d.Columns()[0].GetSelected()) << "changes made by code are not the user's selection";
}

TEST_F(ColumnsDlgDataTest, RowsAreBuiltFromTheCacheTheHintsKeep)
{
    TColumnsViewData& v = d.ViewData();
    // The hint names the first and the last row, both included: 2 to 5 gives a cache of four rows.
    v.DataHint(2, 5);
    EXPECT_EQ(v.CacheStart(), 2);
    EXPECT_EQ(v.CacheCount(), 4);
    v.DataHint(3, 4); // inside: kept
    EXPECT_EQ(v.CacheStart(), 2);
    EXPECT_EQ(v.CacheCount(), 4);

    Select({3});
    // The row is already in the cache with its old width, so the edit has to refresh the cache or
    // the cell would go on showing the old number.
    d.SetSelectedWidth(123); // reloads: the cached row shows the new width
    TListItem item;
    // GetData finds the row by the index in the item, so it must be set before the call.
    item.Index = 3;
    v.GetData(item);
    // The first column is the caption, so there is one sub-item fewer than there are columns. The
    // row number in SubItems[0] counts from 1, hence "4" for index 3.
    ASSERT_EQ(item.SubItems.size(), size_t(ColumnsDlgColumnCount - 1));
    EXPECT_EQ(item.SubItems[0], "4");
    EXPECT_EQ(item.SubItems[1], ColumnDisplayName(d.Columns()[3].m_pCaption));
    EXPECT_EQ(item.SubItems[2], AlignmentText(d.Columns()[3].m_nAlign));
    EXPECT_EQ(item.SubItems[3], "123");
    // The cdc numbers are one above the display position, so 1 is taken off here and in the cell
    // clicks further down.
    EXPECT_EQ(item.CellState(cdcVisible - 1).m_nStateImage, CheckboxFlagToImage(d.Columns()[3].GetVisible()));
    EXPECT_EQ(item.CellState(cdcAutoSize - 1).m_nStateImage, CheckboxFlagToImage(d.Columns()[3].GetAutoSize()));

    // A row outside the cache is built on its own.
    item.Clear();
    // Row 0 lies before the cached rows 2 to 5. The item was cleared first, so no cell of row 3
    // can remain in it.
    item.Index = 0;
    v.GetData(item);
    EXPECT_EQ(item.SubItems[0], "1");

    // Fewer entries than the cache covered: the cache is cut; starting past the end, emptied.
    d.SetColumns(std::vector<TLvColState>(d.Columns().begin(), d.Columns().begin() + 4));
    // With four entries left, rows 2 and 3 of the cached range 2 to 5 still exist, so two remain.
    // With a single entry the cache would start behind the end and is emptied.
    v.UpdateAllView();
    EXPECT_EQ(v.CacheCount(), 2);
    d.SetColumns(std::vector<TLvColState>(d.Columns().begin(), d.Columns().begin() + 1));
    v.UpdateAllView();
    EXPECT_EQ(v.CacheCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// The dialog on screen, over a table of the controller list's columns.

namespace {

// A table whose columns come from a table's settings, as the pages build theirs.
class TSettingsTableData : public TTableViewData
{
public:
    TMyTableSettings m_rSettings;
    // The rows only give the table something to draw. The tests look at its columns, so hints,
    // finding and selection are left as empty stubs.
    int GetCount() override { return 3; }
    void GetData(TListItem& AItem) override { AItem.Caption = QString::number(AItem.Index); }
    void DataHint(int, int) override {}
    int DataFind(TItemFind, const QString&, const QPoint&, void*, int, TSearchDirection, bool) override { return -1; }
    void DataStateChange(TCustomListView*, int, int, TItemStates, TItemStates) override {}
    void RestoreSelect(TCustomListView*) override {}
    void UpdateColumnState(TCustomListView* ALV, bool ASave) override
    {
        // Works in both directions. Saving writes the table's present columns into the settings;
        // otherwise the settings are laid over a copy of the columns, which has no effect until
        // SetColumns puts the copy back.
        TListColumns cols = ALV->GetColumns();
        if (ASave) {
            SaveListColumns(cols, m_rSettings);
            return;
        }
        ApplyListColumns(cols, m_rSettings);
        ALV->SetColumns(cols);
        ALV->UpdateColMap();
    }
};

class ColumnsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetKitStyled(false);
        // The global settings are swapped before the dialog is built, because the dialog keeps its
        // place on screen in them. The test thus neither reads nor changes those used elsewhere.
        m_pSaved = g_pAppSettings;
        g_pAppSettings = &settings;
        table.m_rSettings = CtrsDefaults();
        lv.SetViewData(&table);
        lv.resize(800, 200);
        lv.show();
        dlg = std::make_unique<TfmColumnsDlg>();
        dlg->SetDefault(CtrsDefaults());
        dlg->SetColumns(table.m_rSettings.m_aColumns);
        // Stores the settings first and then rebuilds the columns from them. The counter shows how
        // often the dialog really applied, so a test can tell an apply from a mere edit.
        dlg->OnApply = [this](TfmColumnsDlg* Sender) {
            ++applied;
            table.m_rSettings = Sender->Settings();
            table.UpdateColumnState(&lv, false);
        };
        dlg->show();
        ProcessQueued();
    }
    void TearDown() override
    {
        // Destroying the dialog writes its place into the global settings, so it must happen
        // before the old pointer is put back.
        dlg.reset();
        lv.SetViewData(nullptr);
        g_pAppSettings = m_pSaved;
        SetKitStyled(true);
    }

    // The centre of a cell in the coordinates of the list's viewport. The column is a display
    // position, so callers pass a cdc number less 1.
    QPoint CellCenter(int ARow, int AOrder)
    {
        QRect r;
        dlg->lvColumns->GetSubItemRect(ARow, AOrder, TDisplayCode::drBounds, r);
        return r.center();
    }
    // Sends a real mouse click and then handles the queued events, so the effects on the entries
    // can be read right after the call.
    void ClickCell(int ARow, int AOrder, Qt::KeyboardModifiers AMods = {})
    {
        QTest::mouseClick(dlg->lvColumns->viewport(), Qt::LeftButton, AMods, CellCenter(ARow, AOrder));
        ProcessQueued();
    }
    // The tags of the columns the harness table shows.
    std::vector<int> ShownTags() const
    {
        std::vector<int> a;
        for (const TListColumn& c : lv.GetColumns())
            a.push_back(c.m_nTag);
        return a;
    }
    bool Shows(int ATag) const
    {
        const std::vector<int> a = ShownTags();
        return std::find(a.begin(), a.end(), ATag) != a.end();
    }
    int FirstShownEntry() const
    {
        // A column's tag is its entry's index plus 1, which ties a table column to its entry
        // wherever it stands. Hidden columns are missing from the table's list, so the search
        // skips them. The result is -1 if none is shown.
        for (size_t i = 0; i < table.m_rSettings.m_aColumns.size(); ++i)
            if (Shows(int(i) + 1))
                return int(i);
        return -1;
    }

    TAppSettings settings{false};
    TAppSettings* m_pSaved = nullptr;
    TSettingsTableData table;
    TListView lv;
    // Held by pointer so that a test or TearDown can destroy the dialog while the settings and the
    // table still exist.
    std::unique_ptr<TfmColumnsDlg> dlg;
    int applied = 0;
};

} // namespace

TEST_F(ColumnsDlgTest, AUserHidesResizesAndResetsColumnsAndTheTableChangesOnApply)
{
    EXPECT_GE(dlg->minimumWidth(), 525);
    EXPECT_GE(dlg->minimumHeight(), 225);
    ASSERT_EQ(dlg->lvColumns->GetItemCount(), int(CtrsDefaults().m_aColumns.size()));
    EXPECT_FALSE(dlg->btnApply->isEnabled());
    EXPECT_FALSE(dlg->chkVisible->isEnabled()) << "nothing selected";
    EXPECT_FALSE(dlg->seWidth->isEnabled());

    const int nEntry = FirstShownEntry();
    ASSERT_GE(nEntry, 0);
    const int nTag = nEntry + 1;

    // A double click on a check cell (press, release, double click, release) toggles once, like a click.
    const bool fAutoSize = dlg->Columns()[size_t(nEntry)].GetAutoSize();
    QWidget* viewport = dlg->lvColumns->viewport();
    const QPoint at = CellCenter(nEntry, cdcAutoSize - 1);
    // The first press and release toggle the cell, and the double click with its release must add
    // nothing. Were the second click counted too, the two toggles would cancel out and the flag
    // would look untouched.
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &dbl);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    ProcessQueued();
    EXPECT_NE(dlg->Columns()[size_t(nEntry)].GetAutoSize(), fAutoSize);
    // A single click flips the flag back, so auto size plays no part in the steps that follow.
    ClickCell(nEntry, cdcAutoSize - 1);
    EXPECT_EQ(dlg->Columns()[size_t(nEntry)].GetAutoSize(), fAutoSize);

    // Hide the column by its "Visible" cell: the table changes only on "Apply".
    ClickCell(nEntry, cdcVisible - 1);
    EXPECT_TRUE(dlg->btnApply->isEnabled());
    EXPECT_TRUE(Shows(nTag));
    QTest::mouseClick(dlg->btnApply, Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(Shows(nTag));
    EXPECT_FALSE(dlg->btnApply->isEnabled());

    // Resize another column through "Current:".
    const int nOther = FirstShownEntry();
    ClickCell(nOther, cdcName - 1);
    // The click has selected the row, but the property controls still show the former selection
    // until the pending refresh is done.
    ASSERT_TRUE(WaitFor([&] { return !dlg->PropViewPending(); }));
    EXPECT_EQ(dlg->edtName->text(), ColumnDisplayName(dlg->Columns()[size_t(nOther)].m_pCaption));
    ASSERT_TRUE(dlg->chkWidth->isChecked());
    EXPECT_TRUE(dlg->seWidth->isEnabled());
    EXPECT_EQ(dlg->seWidth->minimum(), 10);
    // Changing the spin box writes the width to the selected entry at once; the table itself has
    // to wait for Apply.
    dlg->seWidth->setValue(150);
    QTest::mouseClick(dlg->btnApply, Qt::LeftButton);
    // The column is looked up by its tag, as its place in the table has shifted since the first
    // one was hidden.
    const int nOrder = FindColumnByTag(lv.GetColumns(), nOther + 1);
    ASSERT_GE(nOrder, 0);
    EXPECT_EQ(lv.GetColumns()[size_t(nOrder)].m_nWidth, 150);

    // "Reset all" brings both back; "OK" applies and closes.
    QTest::mouseClick(dlg->btnResetAll, Qt::LeftButton);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    // The three are the hidden column, the width and OK. Reset all changes only the dialog's
    // entries and is not an apply of its own.
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(Shows(nTag));
    EXPECT_TRUE(SameTableSettings(table.m_rSettings, CtrsDefaults()));
}

TEST_F(ColumnsDlgTest, GreyCheckBoxTicksOnClickAndDifferentWidthsLeaveCurrentUnticked)
{
    // Two rows: one visible, one not, with different widths.
    std::vector<TLvColState> cols = CtrsDefaults().m_aColumns;
    // Visibility and width differ and the alignment is equal, so the same selection covers a grey
    // box, an unticked one and a ticked one.
    cols[0].SetVisible(true);
    cols[1].SetVisible(false);
    cols[0].m_nWidth = 60;
    cols[1].m_nWidth = 90;
    cols[0].m_nAlign = cols[1].m_nAlign = TAlignment::taLeftJustify;
    dlg->SetColumns(cols);
    dlg->hide();
    dlg->show();
    ProcessQueued();
    ClickCell(0, cdcName - 1);
    // With Ctrl held, row 1 joins row 0 in the selection instead of replacing it.
    ClickCell(1, cdcName - 1, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return !dlg->PropViewPending(); }));
    EXPECT_EQ(dlg->edtName->text(), "*");
    EXPECT_EQ(dlg->chkVisible->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(dlg->chkWidth->isChecked());
    EXPECT_FALSE(dlg->seWidth->isEnabled());

    // A click gives both rows the same state and does not flip each one: row 0 was visible and
    // stays so, row 1 becomes visible. The next click hides both.
    QTest::mouseClick(dlg->chkVisible, Qt::LeftButton);
    EXPECT_EQ(dlg->chkVisible->checkState(), Qt::Checked);
    EXPECT_TRUE(dlg->Columns()[0].GetVisible());
    EXPECT_TRUE(dlg->Columns()[1].GetVisible());
    QTest::mouseClick(dlg->chkVisible, Qt::LeftButton);
    EXPECT_EQ(dlg->chkVisible->checkState(), Qt::Unchecked) << "grey does not come back";
    EXPECT_FALSE(dlg->Columns()[0].GetVisible());
    EXPECT_FALSE(dlg->Columns()[1].GetVisible());

    // Ticking "Current:" sets both widths to the value shown.
    dlg->seWidth->setValue(70); // disabled and unticked: no entry changes
    EXPECT_EQ(dlg->Columns()[1].m_nWidth, 90);
    // Ticking counts as an edit: the 70 left in the box replaces the widths 60 and 90 in both
    // rows.
    QTest::mouseClick(dlg->chkWidth, Qt::LeftButton);
    EXPECT_TRUE(dlg->seWidth->isEnabled());
    EXPECT_EQ(dlg->Columns()[0].m_nWidth, 70);
    EXPECT_EQ(dlg->Columns()[1].m_nWidth, 70);

    // Alignment: the rows agree, so the box is ticked; unticked, the list is disabled and a choice in it
    // changes nothing; ticked again, the rows take the list's alignment.
    ASSERT_TRUE(dlg->chkAlign->isChecked());
    // The index in the list is used as the alignment value, so the entries of the list must stay
    // in the order of the enumeration.
    EXPECT_EQ(dlg->cbAlign->currentIndex(), int(TAlignment::taLeftJustify));
    QTest::mouseClick(dlg->chkAlign, Qt::LeftButton);
    EXPECT_FALSE(dlg->cbAlign->isEnabled());
    dlg->cbAlign->setCurrentIndex(int(TAlignment::taCenter));
    EXPECT_EQ(dlg->Columns()[0].m_nAlign, TAlignment::taLeftJustify);
    QTest::mouseClick(dlg->chkAlign, Qt::LeftButton);
    EXPECT_TRUE(dlg->cbAlign->isEnabled());
    EXPECT_EQ(dlg->Columns()[0].m_nAlign, TAlignment::taCenter);
    EXPECT_EQ(dlg->Columns()[1].m_nAlign, TAlignment::taCenter);
    // While the box is ticked, a choice in the list goes straight to the selected rows.
    dlg->cbAlign->setCurrentIndex(int(TAlignment::taRightJustify));
    EXPECT_EQ(dlg->Columns()[1].m_nAlign, TAlignment::taRightJustify);
}

TEST_F(ColumnsDlgTest, SelectAllResetSelectedAndOkWithoutChanges)
{
    EXPECT_EQ(dlg->miSelectAll->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A)) << "the configured Select All shortcut";
    dlg->lvColumns->setFocus();
    dlg->miSelectAll->trigger();
    ASSERT_TRUE(WaitFor([&] { return !dlg->PropViewPending(); }));
    for (const TLvColState& c : dlg->Columns())
        EXPECT_TRUE(c.GetSelected());
    // A reload keeps the whole selection (the entries carry it).
    dlg->Data().ViewData().UpdateAllView();
    EXPECT_TRUE(dlg->lvColumns->IsRowSelected(0));
    EXPECT_TRUE(dlg->lvColumns->IsRowSelected(dlg->lvColumns->GetItemCount() - 1));

    // The defaults differ in minimum width: ticking "Minimum:" gives every row the value shown.
    ASSERT_FALSE(dlg->chkMinWidth->isChecked());
    // Ticking writes the value shown to all selected rows, so the last entry takes it even though
    // its own minimum may have been another.
    dlg->chkMinWidth->click();
    ASSERT_TRUE(dlg->seMinWidth->isEnabled());
    EXPECT_EQ(dlg->Columns().back().m_nMinWidth, dlg->seMinWidth->value());
    dlg->seMinWidth->setValue(44);
    EXPECT_EQ(dlg->Columns().front().m_nMinWidth, 44);
    EXPECT_EQ(dlg->Columns().back().m_nMinWidth, 44);
    // All rows are selected, so resetting the selected ones restores the full defaults.
    dlg->miResetSelected->trigger();
    EXPECT_TRUE(SameTableSettings(dlg->Settings(), CtrsDefaults()));

    // "OK" applies even when nothing changed.
    dlg->Data().Apply();
    const int nBefore = applied;
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    EXPECT_EQ(applied, nBefore + 1);
}

TEST_F(ColumnsDlgTest, PlaceIsRememberedInItsSlot)
{
    dlg->move(140, 90);
    dlg->resize(600, 380);
    // The place is written when the dialog is destroyed, not while it is moved, so it has to go
    // before the slot is read.
    dlg.reset();
    EXPECT_EQ(settings.m_aWinPos[size_t(Ord(TSavePosWin::spwColumnsDlg))], QPoint(140, 90));
    // The new dialog takes its place while it is built: position and size are already right
    // although it has not been shown.
    TfmColumnsDlg again;
    EXPECT_EQ(again.pos(), QPoint(140, 90));
    EXPECT_EQ(again.size(), QSize(600, 380));
}
