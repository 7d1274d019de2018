/*
 * Drives the quick search box and the last-key box of a tool bar with real key presses, clicks and
 * timers, in a window that also holds a table. Typing starts a timer in the search panel. When it
 * runs out, or on Enter, Esc or the clear button, OnEditChange copies the text into the view data,
 * which filters the rows and refreshes the table. The column menu takes a similar path through
 * OnSelectColumn. Two counters in the fixture record how often each handler ran, so the tests can
 * tell one search from two or none.
 */
#include "ui_kit/uQuickSearchPanel.h"

#include "support/gui/GuiWait.h"
#include "support/gui/HarnessViewData.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uTableCtrl.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

namespace {

// One entry for each of the table's four columns. A carriage return separates the short name from
// a longer one, shown as "Name (The row's name)". The null entry does not remove its column from
// the menu, which still offers all four.
const std::vector<const char*> c_aNames = {"Name\rThe row's name", "Number", "Date", nullptr};

// A window with a tool bar holding both panels over a table, wired as a page wires them.
class QuickSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.m_aItems = MakeHarnessRows(30);
        // The view data reaches the table through this callback, so lv must be set before the
        // first UpdateAllView call below.
        data.OnUpdateAllView = [this](TVirtualListViewData*) { lv->UpdateView(); };
        lv = new TListView(&window);
        lv->SetViewData(&data);
        data.UpdateAllView();
        window.setCentralWidget(lv);
        toolBar = window.addToolBar(QStringLiteral("Main"));
        toolBar->addAction(QStringLiteral("Button"));
        search = new TQuickSearchPanel(toolBar, &menu);
        toolBar->addWidget(search);
        toolBar->addSeparator();
        keyPanel = new TLastKeyPanel(toolBar);
        toolBar->addWidget(keyPanel);
        window.resize(700, 400);
        window.show();
        ProcessQueued();

        // The helper looks for the panels among the tool bar's tools, so this must come after both
        // addWidget calls.
        hlpr.InitChilds(toolBar);
        ASSERT_EQ(hlpr.SearchPanel(), search);
        ASSERT_EQ(hlpr.KeyPanel(), keyPanel);
        // The panel takes its starting state from the view data before the handlers are attached,
        // so this setup counts neither as a search nor as a column choice.
        search->SetSearchText(data.m_sSearch);
        search->SetColumns(lv->GetColumns(), c_aNames);
        search->SetColumnId(data.m_nSearchColumn);
        search->OnEditChange = [this](QObject*) {
            // While the lock count is above zero a change is ignored: it neither counts as a
            // search nor touches the data.
            if (g_nLockCtrlEvents > 0)
                return;
            ++searches;
            data.m_sSearch = search->SearchText();
            data.UpdateAllView();
        };
        search->OnSelectColumn = [this](QObject*) {
            ++columnChoices;
            data.m_nSearchColumn = search->ColumnId();
        };
        // Enabling is the last step of the wiring. ResetChilds undoes it, and a disabled panel
        // refuses the focus.
        search->setEnabled(true);
    }

    // Sends real key events, so the panel sees typing and starts its timer, which SetSearchText
    // does not do.
    void Type(const QString& AText)
    {
        search->Edit()->setFocus();
        QTest::keyClicks(search->Edit(), AText);
    }

    // The window is the root of the widget tree, so the plain pointers below do not own what they
    // point to.
    QMainWindow window;
    TListView* lv = nullptr;
    THarnessViewData data;
    QToolBar* toolBar = nullptr;
    TQuickSearchMenu menu;
    TQuickSearchPanel* search = nullptr;
    TLastKeyPanel* keyPanel = nullptr;
    TMyToolBarHlpr hlpr;
    int searches = 0;
    int columnChoices = 0;
};

} // namespace

TEST_F(QuickSearchTest, TypingSearchesOnceHalfASecondAfterTheLastKey)
{
    EXPECT_FALSE(search->Edit()->Buttons()[1]->Visible()) << "no clear button while empty";
    // The typed digits extend this text to "Row 0001", which matches ten of the thirty rows.
    search->SetSearchText(QStringLiteral("Row 0"));
    QElapsedTimer clock;
    clock.start();
    Type(QStringLiteral("001"));
    // The pause is measured from here, just after the last key. The limit of 450 leaves some slack
    // below the half second, because the timer started slightly before this reading.
    const qint64 nTyped = clock.elapsed();
    EXPECT_TRUE(search->InputTimerActive());
    EXPECT_TRUE(search->Edit()->Buttons()[1]->Visible());
    EXPECT_EQ(searches, 0) << "no search while typing";
    ASSERT_TRUE(WaitFor([&] { return searches > 0; }));
    EXPECT_GE(clock.elapsed() - nTyped, 450) << "the search waits for the pause";
    // Let a second timer, if one were running, fire too.
    QTest::qWait(700);
    EXPECT_EQ(searches, 1) << "three quick keys give one search";
    EXPECT_EQ(lv->GetItemCount(), 10) << "rows 00010 to 00019";
}

TEST_F(QuickSearchTest, EnterSearchesAtOnceAndEscEmptiesTheBox)
{
    search->SetSearchText(QStringLiteral("Row 0"));
    Type(QStringLiteral("002"));
    QTest::keyClick(search->Edit(), Qt::Key_Return);
    EXPECT_EQ(searches, 1) << "Enter searches at once";
    EXPECT_FALSE(search->InputTimerActive());
    EXPECT_EQ(lv->GetItemCount(), 10);
    // Longer than the half-second delay, so a timer left running by Enter would show up as a
    // second search.
    QTest::qWait(700);
    EXPECT_EQ(searches, 1) << "no second search from the timer";

    // No typing is pending here, and Enter acts only on pending typing, so the count stays.
    QTest::keyClick(search->Edit(), Qt::Key_Return);
    EXPECT_EQ(searches, 1) << "Enter without typing: nothing";

    QTest::keyClick(search->Edit(), Qt::Key_Escape);
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(search->SearchText(), "");
    EXPECT_EQ(lv->GetItemCount(), 30);
    EXPECT_FALSE(search->Edit()->Buttons()[1]->Visible());
    QTest::keyClick(search->Edit(), Qt::Key_Escape);
    EXPECT_EQ(searches, 2) << "Esc in an empty box does nothing";

    // A modifier leaves the key to the edit.
    Type(QStringLiteral("x"));
    // Shift+Enter neither searches nor stops the timer that the typed "x" started.
    QTest::keyClick(search->Edit(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(search->InputTimerActive());

    // The clear button empties and searches.
    search->Edit()->Buttons()[1]->OnClick(search->Edit());
    EXPECT_EQ(searches, 3);
    EXPECT_FALSE(search->InputTimerActive());
}

TEST_F(QuickSearchTest, SetSearchTextFiresNothingAndShowsTheClearButtonForText)
{
    // Leaves a timer running, which SetSearchText has to stop. The wait at the end shows that no
    // late search follows.
    Type(QStringLiteral("ab"));
    search->SetSearchText(QStringLiteral("Row"));
    EXPECT_FALSE(search->InputTimerActive()) << "a running timer stops";
    EXPECT_TRUE(search->Edit()->Buttons()[1]->Visible());
    search->SetSearchText(QString());
    EXPECT_FALSE(search->Edit()->Buttons()[1]->Visible());
    QTest::qWait(700);
    EXPECT_EQ(searches, 0);
}

TEST_F(QuickSearchTest, TheMenuOffersTheColumnsAndAChoiceFiresOnlyOnAChange)
{
    EXPECT_EQ(search->Edit()->placeholderText(), "Search");
    // The placeholder joins both halves of the column's name, while "Number", which has only one,
    // is shown as it stands.
    search->SetColumnId(THarnessViewData::hcName);
    EXPECT_EQ(search->Edit()->placeholderText(), "Search in \"Name (The row's name)\"");
    EXPECT_EQ(columnChoices, 0) << "SetColumnId fires nothing";
    // Id 0 stands for all columns, so "<All>" is the ticked item below.
    search->SetColumnId(0);

    int inits = 0;
    search->OnInitSearchMenu = [&](QObject*) { ++inits; };
    // Opening the menu makes it ask the panel to fill it, which fires OnInitSearchMenu once.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    EXPECT_EQ(inits, 1);
    const QList<QAction*> items = menu.ColumnMenu()->actions();
    ASSERT_EQ(items.size(), 5); // "<All>" and the four columns
    EXPECT_EQ(items[0]->text(), "<All>");
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_EQ(items[2]->text(), "Number");
    // Each item carries its column's id as data, and that id reaches m_nSearchColumn when the item
    // is chosen.
    EXPECT_EQ(items[2]->data().toInt(), THarnessViewData::hcNumber);
    menu.hide();

    items[2]->trigger();
    EXPECT_EQ(columnChoices, 1);
    EXPECT_EQ(data.m_nSearchColumn, THarnessViewData::hcNumber);
    EXPECT_EQ(search->Edit()->placeholderText(), "Search in \"Number\"");
    items[2]->trigger();
    EXPECT_EQ(columnChoices, 1) << "choosing the column already chosen fires nothing";

    // Popping up again refills: the chosen column is ticked, the items are not doubled.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    // The actions are read afresh after the refill instead of reusing the pointers in items.
    const QList<QAction*> again = menu.ColumnMenu()->actions();
    ASSERT_EQ(again.size(), 5);
    EXPECT_FALSE(again[0]->isChecked());
    EXPECT_TRUE(again[2]->isChecked());
    menu.hide();
    again[0]->trigger();
    EXPECT_EQ(data.m_nSearchColumn, 0);

    // A table whose columns all carry tag 0 offers only "<All>".
    TListColumns untagged = lv->GetColumns();
    for (TListColumn& c : untagged)
        c.m_nTag = 0;
    // The tag is the id a column is searched by. As 0 already means all columns, a column with tag
    // 0 gets no item of its own.
    search->SetColumns(untagged, c_aNames);
    search->InitSearchMenu();
    EXPECT_EQ(menu.ColumnMenu()->actions().size(), 1);
}

TEST_F(QuickSearchTest, ResetForgetsThePageAndTheHelperFindsAndFocusesTools)
{
    search->SetColumnId(THarnessViewData::hcDate);
    search->SetSearchText(QStringLiteral("x"));
    // Resetting clears text, column and handlers as well as the enabled state, so nothing of the
    // old page can be called afterwards.
    hlpr.ResetChilds();
    EXPECT_FALSE(search->isEnabled());
    EXPECT_EQ(search->SearchText(), "");
    EXPECT_EQ(search->ColumnId(), 0);
    EXPECT_EQ(search->Edit()->placeholderText(), "Search");
    EXPECT_FALSE(search->OnEditChange);
    EXPECT_FALSE(hlpr.TryGotoSearchPanel()) << "a disabled panel cannot take the focus";
    search->setEnabled(true);
    EXPECT_TRUE(hlpr.TryGotoSearchPanel());
    EXPECT_TRUE(hlpr.TryGotoLastKeyEdit());
    EXPECT_TRUE(hlpr.ChildsExist());

    const int nCount = int(toolBar->actions().size());
    // The tools are counted with the separator: button 0, search panel 1, separator 2, key panel
    // 3. A search that starts at 2 has passed the search panel and gives -1.
    EXPECT_EQ(TMyToolBarHlpr::FindToolByType(toolBar, TMyToolType::mtQuickSearch), 1);
    EXPECT_EQ(TMyToolBarHlpr::FindToolByType(toolBar, TMyToolType::mtCtrLastKey), 3);
    EXPECT_EQ(TMyToolBarHlpr::FindToolByType(toolBar, TMyToolType::mtQuickSearch, 2), -1);
    EXPECT_EQ(TMyToolBarHlpr::FindToolByType(toolBar, TMyToolType::mtCtrLastKey, nCount), -1)
        << "a start beyond the last control";

    // With no panels to find, the helper must answer false.
    QToolBar empty;
    TMyToolBarHlpr none;
    none.InitChilds(&empty);
    EXPECT_FALSE(none.ChildsExist());
    EXPECT_FALSE(none.TryGotoSearchPanel());
    EXPECT_FALSE(none.TryGotoLastKeyEdit());
}

TEST_F(QuickSearchTest, LastKeyPanelShowsTheKeyAndCopiesIt)
{
    EXPECT_EQ(keyPanel->width(), 136);
    EXPECT_TRUE(keyPanel->Edit()->isReadOnly());
    EXPECT_FALSE(keyPanel->Edit()->Buttons()[0]->Enabled()) << "the lock glyph is disabled";
    EXPECT_EQ(keyPanel->Edit()->Buttons()[1]->Hint(), "Copy to clipboard");
    TKeyNum key;
    ASSERT_TRUE(key.TryParseStr(QStringLiteral("012,34567"), TKeyNumFormat::knfEmMarine));
    keyPanel->SetLastKey(key, TKeyNumFormat::knfEmMarine);
    EXPECT_EQ(keyPanel->Edit()->text(), key.ToString(TKeyNumFormat::knfEmMarine));
    EXPECT_FALSE(keyPanel->Edit()->text().isEmpty());
    // Emptied first, so that text left by an earlier test cannot make the comparison pass.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(keyPanel->Edit()->Buttons()[1]->Glyph(), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), keyPanel->Edit()->text());
    keyPanel->Reset();
    EXPECT_EQ(keyPanel->Edit()->text(), "");
    // The edit sits inside the panel with 2 pixels each side, centred vertically.
    const QRect g = keyPanel->Edit()->geometry();
    EXPECT_EQ(g.left(), 2);
    // 136 less 2 pixels on each side gives 132. The vertical check allows one pixel for rounding.
    EXPECT_EQ(g.width(), 132);
    EXPECT_LE(std::abs(g.center().y() - keyPanel->rect().center().y()), 1);
}
