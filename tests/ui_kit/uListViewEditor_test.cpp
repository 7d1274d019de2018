/*
 * Drives an editor that opens over a cell of a list, through clicks, keys and direct calls, and
 * checks what it shows, where it lies and what it stores. The fixture joins harness data, a list
 * and the editor; UsePage then adds the two handlers a page would supply. OnEditFind says which
 * cell may be edited and with which kind of control, and OnEditUpdate both fills the control and
 * takes its value back. Tests choose the editable columns in m_aEditable before starting an edit
 * and read the outcome from the rows, m_sTime and m_nStores.
 */
#include "ui_kit/uListViewEditor.h"

#include "foundation/uAppSettings.h"
#include "support/gui/GuiWait.h"
#include "support/gui/HarnessViewData.h"
#include "ui_kit/uTableCtrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>

#include <map>

namespace {

// The order of the members matters, as they are destroyed in reverse: the editor before the list
// it hooks, the list before its data, and all of them before window. The list is window's child,
// and a window destroyed first would try to delete it.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        d.m_aItems = MakeHarnessRows(5);
        // Runs before the callback is set, so the first fill does not update a list that has no
        // data yet.
        d.UpdateAllView();
        d.OnUpdateAllView = [this](TVirtualListViewData*) { lv.UpdateView(); };
        lv.resize(600, 300);
        lv.SetViewData(&d);
        ed.SetListView(&lv);
        window.resize(700, 400);
        lv.setParent(&window);
        window.show();
        ProcessQueued();
    }
    // A test may have pointed this global at settings on its own stack, which are gone by now.
    void TearDown() override { g_pAppSettings = nullptr; }

    // Installs the handlers of a page. Without this call the editor falls back on its own
    // behaviour, which some tests use.
    void UsePage()
    {
        ed.OnEditFind = [this](TMyListViewEditor*, bool AFindRow, bool APrev, int ARow, int ACol, TMLVEditType& T) {
            // A row query accepts the row itself or nothing; a column query walks from ACol,
            // forwards or backwards by APrev, to the nearest editable column. With only column 1
            // editable, walking back from 3 tries 3, 2 and 1 and returns 1. T is set only on
            // success.
            if (AFindRow) {
                if (ARow < 0 || ARow >= lv.GetItemCount() || !m_aEditable.count(ACol))
                    return -1;
                T = m_aEditable[ACol];
                return ARow;
            }
            for (int c = ACol; c >= 0 && c < lv.ColumnCount(); c += APrev ? -1 : 1)
                if (m_aEditable.count(c)) {
                    T = m_aEditable[c];
                    return c;
                }
            return -1;
        };
        ed.OnEditUpdate = [this](TMyListViewEditor* e, bool ASave) {
            // Row() is a position in the view, and Rows() turns it into an index of the items.
            THarnessRow& r = d.m_aItems[size_t(d.Rows()[size_t(e->Row())])];
            if (!ASave) {
                // Columns after the second share m_sTime, which belongs to no row.
                e->SetCellEditValue(e->Col() == 0 ? r.sName : e->Col() == 1 ? QString::number(r.nNumber) : m_sTime);
                return;
            }
            // Counts calls, not changes: it stands before the check for a modified value. An
            // editor that did not ignore the nested stop below would come back here again and
            // again.
            ++m_nStores;
            if (m_fReenter)
                e->StopCellEdit(true); // as when a message shown by the store takes the focus
            if (!e->EditModified())
                return;
            if (e->Col() == 0)
                r.sName = e->GetCellEditValue();
            else if (e->Col() == 1)
                r.nNumber = e->GetCellEditValue().toInt();
            else
                m_sTime = e->GetCellEditValue();
        };
    }

    QWidget window;
    THarnessViewData d;
    TListView lv;
    TMyListViewEditor ed;
    // Column to kind of control; a column without an entry is not editable.
    std::map<int, TMLVEditType> m_aEditable;
    QString m_sTime = QStringLiteral("10:20:30");
    int m_nStores = 0;
    bool m_fReenter = false;
};

} // namespace

TEST_F(EditorTest, AClickOnASelectedRowOpensTheCellUnderTheMouse)
{
    UsePage();
    m_aEditable = {{0, TMLVEditType::MLVE_EDIT}, {1, TMLVEditType::MLVE_EDIT}};
    const QPoint pt(lv.header()->sectionViewportPosition(1) + 10, lv.RowRect(2).center().y());
    // The first click only selects the row. The second finds it selected and opens the editor,
    // with some delay, hence the wait.
    QTest::mouseClick(lv.viewport(), Qt::LeftButton, {}, pt);
    ASSERT_TRUE(lv.IsRowSelected(2));
    QTest::mouseClick(lv.viewport(), Qt::LeftButton, {}, pt);
    ASSERT_TRUE(WaitFor([&] { return ed.Editing(); }));
    EXPECT_EQ(ed.Row(), 2);
    EXPECT_EQ(ed.Col(), 1);
    EXPECT_EQ(ed.EditCtrl()->text(), "3");
    EXPECT_TRUE(ed.EditCtrl()->isVisible());
    // Laid over the cell's label.
    QRect rcLabel;
    lv.GetSubItemRect(2, 1, TDisplayCode::drLabel, rcLabel);
    // The edit is a child of window and not of the viewport, so the label's corner is mapped to
    // window before comparing.
    EXPECT_EQ(ed.EditCtrl()->geometry().topLeft(), lv.viewport()->mapTo(&window, rcLabel.topLeft()));
    ed.EditCtrl()->setText("42");
    // Must follow setText, which resets a line edit's modified flag; without it the handler would
    // store nothing.
    ed.EditCtrl()->setModified(true);
    QTest::keyClick(ed.EditCtrl(), Qt::Key_Return);
    EXPECT_FALSE(ed.Editing());
    EXPECT_EQ(d.m_aItems[2].nNumber, 42);
}

TEST_F(EditorTest, ClickEditingOffOrPreventedOpensNothing)
{
    UsePage();
    m_aEditable = {{0, TMLVEditType::MLVE_EDIT}};
    // EditCaption is given a row but no column, so the mouse is first put over column 0, the one
    // expected at the end.
    QTest::mouseMove(lv.viewport(), QPoint(10, lv.RowRect(1).center().y()));
    TAppSettings settings(false);
    settings.m_fEditableCells = false;
    g_pAppSettings = &settings;
    lv.EditCaption(1);
    EXPECT_FALSE(ed.Editing());
    settings.m_fEditableCells = true;
    ed.PreventEditingEvent(1);
    EXPECT_FALSE(ed.Editing());
    // The lock count must be back at zero, or events would stay locked after the prevented edit.
    EXPECT_EQ(g_nLockCtrlEvents, 0);
    lv.EditCaption(1);
    EXPECT_TRUE(ed.Editing());
    EXPECT_EQ(ed.Col(), 0);
}

TEST_F(EditorTest, TryStartFindsTheEditableColumn)
{
    UsePage();
    m_aEditable = {{1, TMLVEditType::MLVE_EDIT}};
    EXPECT_FALSE(ed.TryStartCellEdit(0, 3)); // the last column is not editable; Col remembers it
    EXPECT_EQ(ed.Col(), 3);
    EXPECT_TRUE(ed.TryStartCellEdit(0, -1)); // nothing from 3 on: the one before it
    EXPECT_EQ(ed.Col(), 1);
    ed.StopCellEdit(false);
    m_aEditable = {{3, TMLVEditType::MLVE_EDIT}};
    // A column asked for by number must be editable itself; finding 3 instead of 1 opens nothing.
    // The -1 above, in contrast, accepts whatever the search finds.
    EXPECT_FALSE(ed.TryStartCellEdit(0, 1)); // the first editable from 1 on is 3
    EXPECT_FALSE(ed.Editing());
    m_aEditable.clear();
    // With no handler to ask, an existing column opens as a plain edit, while 9 lies beyond the
    // last one and fails.
    ed.OnEditFind = nullptr;
    EXPECT_FALSE(ed.TryStartCellEdit(0, 9));
    EXPECT_TRUE(ed.TryStartCellEdit(0, 2));
    EXPECT_EQ(ed.EditType(), TMLVEditType::MLVE_EDIT);
}

TEST_F(EditorTest, ArrowKeysMoveTheEditor)
{
    UsePage();
    m_aEditable = {{0, TMLVEditType::MLVE_EDIT}, {1, TMLVEditType::MLVE_EDIT}};
    ASSERT_TRUE(ed.TryStartCellEdit(0, 0));
    // The same control is reused from cell to cell, so this pointer stays good through the moves
    // below.
    QLineEdit* e = ed.EditCtrl();
    QTest::keyClick(e, Qt::Key_Left); // caret in the text: it moves, the editor stays
    EXPECT_EQ(e->cursorPosition(), e->text().size() - 1);
    EXPECT_EQ(ed.Col(), 0);
    // The first press brings the caret back to the end of the text, and only the second leaves the
    // cell.
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, Qt::Key_Right); // after the last character: the next editable column
    EXPECT_TRUE(ed.Editing());
    EXPECT_EQ(ed.Col(), 1);
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Left);
    EXPECT_EQ(ed.Col(), 0);
    QTest::keyClick(e, Qt::Key_Up); // the top row: nothing
    EXPECT_TRUE(ed.Editing());
    EXPECT_EQ(ed.Row(), 0);
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(ed.Row(), 1);
    EXPECT_EQ(e->text(), "Row 00001");
    ed.StopCellEdit(false);
    // Row 4 is the last of the five, so there is no row below to move to.
    ASSERT_TRUE(ed.TryStartCellEdit(4, 0));
    e->setText("Renamed");
    e->setModified(true);
    QTest::keyClick(e, Qt::Key_Down); // the last row: stored and closed
    EXPECT_FALSE(ed.Editing());
    EXPECT_EQ(d.m_aItems[4].sName, "Renamed");
    // Modifiers leave the key to the edit.
    ASSERT_TRUE(ed.TryStartCellEdit(2, 0));
    QTest::keyClick(ed.EditCtrl(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(ed.Row(), 2);
    QTest::keyClick(ed.EditCtrl(), Qt::Key_Escape);
    EXPECT_FALSE(ed.Editing());
}

TEST_F(EditorTest, MemoTakesShiftEnterAsALineBreak)
{
    UsePage();
    m_aEditable = {{0, TMLVEditType::MLVE_MEMO}};
    ASSERT_TRUE(ed.TryStartCellEdit(1, 0));
    QPlainTextEdit* m = ed.MemoCtrl();
    EXPECT_EQ(m->height(), 150);
    // The line break goes in at the caret, so the caret is put behind the existing text first.
    m->moveCursor(QTextCursor::End);
    QTest::keyClick(m, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(m, "second");
    EXPECT_TRUE(ed.Editing());
    QTest::keyClick(m, Qt::Key_Up); // not on the first line: the caret moves
    EXPECT_EQ(ed.Row(), 1);
    EXPECT_TRUE(ed.Editing());
    QTest::keyClick(m, Qt::Key_Return);
    EXPECT_FALSE(ed.Editing());
    EXPECT_EQ(d.m_aItems[1].sName, "Row 00001\r\nsecond") << "stored with the descriptions' line breaks";
}

// No UsePage here: the value comes from the list item and goes back through OnSetData. Column 0 is
// the item's own text, so column 2 is SubItems[1].
TEST_F(EditorTest, WithoutUpdateHandlerTheItemsSubItemIsEdited)
{
    QStringList stored;
    lv.OnSetData = [&](TListView*, const TListItem& AItem) { stored = AItem.SubItems; };
    ASSERT_TRUE(ed.TryStartCellEdit(3, 2));
    EXPECT_EQ(ed.EditCtrl()->text(), SearchDateText(d.m_aItems[3].dtDate));
    QTest::keyClick(ed.EditCtrl(), Qt::Key_End);
    // Typed keys mark the edit as modified by themselves, unlike setText.
    QTest::keyClicks(ed.EditCtrl(), "!");
    QTest::keyClick(ed.EditCtrl(), Qt::Key_Return);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1], SearchDateText(d.m_aItems[3].dtDate) + "!");
}

TEST_F(EditorTest, AnUnchangedTimeIsNotStoredAndAStoreRunsOnce)
{
    UsePage();
    m_aEditable = {{2, TMLVEditType::MLVE_TIME}};
    ASSERT_TRUE(ed.TryStartCellEdit(0, 2));
    EXPECT_EQ(ed.TimeCtrl()->time(), QTime(10, 20, 30));
    EXPECT_FALSE(ed.EditModified());
    // Changes the source behind the open editor. Had the unchanged control been written back, this
    // would read 10:20:30 again.
    m_sTime = QStringLiteral("untouched");
    QTest::keyClick(ed.TimeCtrl(), Qt::Key_Return);
    EXPECT_FALSE(ed.Editing());
    EXPECT_EQ(m_sTime, "untouched");
    // The handler is called even for an unchanged value; it is the handler that asks EditModified
    // and declines.
    EXPECT_EQ(m_nStores, 1);

    m_sTime = QStringLiteral("08:00:00");
    m_fReenter = true;
    ASSERT_TRUE(ed.TryStartCellEdit(1, 2));
    ed.TimeCtrl()->setTime(QTime(9, 15, 0));
    EXPECT_TRUE(ed.EditModified());
    ed.StopCellEdit(true);
    // One call from the first edit and one from this one.
    EXPECT_EQ(m_nStores, 2); // the re-entered stop stored nothing more
    EXPECT_EQ(m_sTime, "09:15:00");
    EXPECT_FALSE(ed.Editing());
}

TEST_F(EditorTest, MovingToAnotherListUnhooksTheFirst)
{
    TListView other;
    ed.SetListView(&other);
    EXPECT_FALSE(lv.OnEditing);
    EXPECT_TRUE(other.OnEditing);
    // The list is local and dies before the editor, so it is let go here.
    ed.SetListView(nullptr);
    EXPECT_FALSE(other.OnEditing);
}

TEST_F(EditorTest, AnEditorControlDestroyedWhileEditingStoresNothing)
{
    UsePage();
    m_aEditable = {{0, TMLVEditType::MLVE_EDIT}};
    ASSERT_TRUE(ed.TryStartCellEdit(1, 0));
    // Deleting the focused widget also takes the focus from it, a moment when an editor that saves
    // on losing focus could store a half-finished value.
    ed.EditCtrl()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return ed.EditCtrl()->hasFocus(); }));
    ed.EditCtrl()->setText("gone");
    ed.EditCtrl()->setModified(true);
    delete ed.EditCtrl(); // as when its window closes under it
    EXPECT_FALSE(ed.Editing());
    EXPECT_EQ(m_nStores, 0);
    EXPECT_EQ(d.m_aItems[1].sName, "Row 00001");
    ASSERT_TRUE(ed.TryStartCellEdit(2, 0)); // a new control takes its place
    EXPECT_EQ(ed.EditCtrl()->text(), "Row 00002");
}

// One editor serves two tables in different panes (as the device tree and the controller table of a
// page): each kind of control follows the table it edits and lies over that table's cell.
TEST_F(EditorTest, TheEditorFollowsTheTableItEditsInAnotherPane)
{
    UsePage();
    // The controls are fetched through functions, not kept as pointers, because the editor may
    // replace a control between two edits.
    const std::pair<TMLVEditType, std::function<QWidget*()>> aKinds[] = {
        {TMLVEditType::MLVE_EDIT, [this] { return static_cast<QWidget*>(ed.EditCtrl()); }},
        {TMLVEditType::MLVE_MEMO, [this] { return static_cast<QWidget*>(ed.MemoCtrl()); }},
        {TMLVEditType::MLVE_TIME, [this] { return static_cast<QWidget*>(ed.TimeCtrl()); }},
    };
    QWidget pane(&window);
    pane.setGeometry(300, 50, 380, 300);
    THarnessViewData d2;
    d2.m_aItems = MakeHarnessRows(3);
    d2.UpdateAllView();
    TListView lv2(&pane);
    lv2.setGeometry(20, 30, 350, 250);
    lv2.SetViewData(&d2);
    pane.show();
    lv2.show();
    ProcessQueued();
    // Each control is made under the pane's table first; the first table does not lie in that pane.
    for (const auto& [nType, fnControl] : aKinds) {
        SCOPED_TRACE(int(nType));
        m_aEditable = {{0, nType}};
        ed.SetListView(&lv2);
        ASSERT_TRUE(ed.TryStartCellEdit(1, 0));
        QWidget* pControl = fnControl();
        ASSERT_NE(pControl, nullptr);
        // The control belongs to the table's parent, so it lies beside the table and not inside
        // it.
        EXPECT_EQ(pControl->parentWidget(), &pane);
        QRect rcLabel;
        lv2.GetSubItemRect(1, 0, TDisplayCode::drLabel, rcLabel);
        // Both corners are compared in window's coordinates, as the control's parent differs
        // between the two tables.
        EXPECT_EQ(pControl->mapTo(&window, QPoint(0, 0)), lv2.viewport()->mapTo(&window, rcLabel.topLeft()));
        ed.StopCellEdit(false);
        ed.SetListView(&lv);
        ASSERT_TRUE(ed.TryStartCellEdit(2, 0));
        EXPECT_EQ(fnControl()->parentWidget(), &window);
        lv.GetSubItemRect(2, 0, TDisplayCode::drLabel, rcLabel);
        EXPECT_EQ(fnControl()->mapTo(&window, QPoint(0, 0)), lv.viewport()->mapTo(&window, rcLabel.topLeft()));
        // Qt hides a widget when its parent changes, so a control moved to another pane has to be
        // shown again.
        EXPECT_TRUE(fnControl()->isVisible());
        ed.StopCellEdit(false);
    }
    ed.SetListView(nullptr);
}
