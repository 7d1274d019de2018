// The tasks tab on the real main window over a real database, offscreen: the cell texts as tables, the
// filter, Space on several rows, running and stopping a task with a delay, export, clear and import,
// a broken task file, names and descriptions edited in their cells, the focused task's variables, the
// tab's quick search with the window's, and a kept PNG of the tab. Qt's model checker watches the
// table throughout.

#include "../main_window/MainWndTestUtil.h"

#include "app/uAppVars.h"
#include "app/uTaskScheduler.h"
#include "foundation/uAppSettings.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uPageMakers.h"
#include "model/uTaskActions.h"
#include "storage/uDbDoc.h"
#include "task_pages/uTaskPages.h"
#include "task_pages/uTasksPg.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uListViewEditor.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"
#include "ui_kit/uTableMenus.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Returns a task with one trigger and one action, so tests that look at names, states or results
// need not build those parts. The caller owns it and can still change its fields until it is moved
// into the document; after InsertTask(std::move(p), ...) the local pointer is empty and the task
// must be reached through m_oTasks.
std::unique_ptr<TTask> NewTask(const QString& AName, bool AEnabled, TTaskActionType AAction)
{
    auto p = std::make_unique<TTask>();
    p->m_sName = AName;
    p->SetEnabled(AEnabled);
    p->m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
    p->m_oActions.Insert(-1, NewTaskAction(AAction));
    return p;
}

TEST(TaskResultText, ByResultCode)
{
    // The cases fix which source wins: a stored error text is shown as it stands, and without one
    // the text comes from the result code. Code 1 without a text leaves the cell empty, so a
    // non-zero code does not have to produce words.
    struct TCase
    {
        HRESULT hr;
        QString sError;
        QString sExpected;
    } cases[] = {
        {0, {}, "Successfully."},
        {1, {}, ""},
        {E_PENDING, {}, "In progress"},
        {E_ABORT, {}, ReturnCodeToText(E_ABORT)},
        {E_FAIL, "Refused by the server", "Refused by the server"},
    };
    for (const TCase& c : cases) {
        // A new task for each case keeps an error text of one case from showing up in the next.
        TTask t;
        t.m_hrResCode = c.hr;
        t.m_sErrorText = c.sError;
        EXPECT_EQ(TaskResultText(t), c.sExpected) << c.hr;
    }
}

// The text depends on the number of triggers: none gives an empty cell, one gives its own details,
// and two give a fixed phrase. The same task grows through these three steps, so the order of the
// checks matters.
TEST(TaskTriggersText, KindsAndConditions)
{
    TTask t;
    EXPECT_EQ(TaskTriggersText(t, nullptr), "");
    auto pEv = std::make_unique<TCtrEventTaskTrigger>();
    pEv->m_nType = TTaskTriggerType::tttCtrEvent;
    // These flags select the fields that enter the text, each after a comma and with the two
    // strings in quotes. No flag is set for the controller here, and the text names all
    // controllers in its place.
    pEv->m_nConditions =
        TCtrEventTaskTrigger::CondKeyNum | TCtrEventTaskTrigger::CondUsername | TCtrEventTaskTrigger::CondDescription;
    pEv->m_rKeyNum = TKeyNum(0x4F2A91);
    pEv->m_sUsername = "Ann";
    pEv->m_sDescription = "night";
    t.m_oTriggers.Insert(-1, std::move(pEv));
    EXPECT_EQ(TaskTriggersText(t, nullptr),
              "New controller event: <All controllers>," + TKeyNum(0x4F2A91).ToHexHL() + ",\"Ann\",\"night\"");
    // The second trigger is of another kind, and the details of the first one disappear from the
    // text altogether.
    t.m_oTriggers.Insert(-1, NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady));
    EXPECT_EQ(TaskTriggersText(t, nullptr), "Multiple triggers");
}

class TasksPgTest : public MainWndFixture
{
protected:
    void SetUp() override
    {
        MainWndFixture::SetUp();
        InstallAppMsgBoxUi();
        // Installed before the window starts, so that the tasks tab has a page to show once a test
        // opens it. TearDown takes the page maker out again.
        InstallTaskPages();
        StartAndOpen();
        SetShowUnanswered(false);
    }
    void TearDown() override
    {
        // The tester listens to the model of a list inside the window, so it has to go before the
        // base class takes the window down.
        m_pTester.reset();
        // The dialog hook and the page maker outlive a single test, so both are emptied here and
        // the next test starts without them.
        SetAddTaskDlg({});
        SetPageMaker(TDocTabType::DocTabTasks, {});
        MainWndFixture::TearDown();
    }
    TfmTasksPg* OpenPage()
    {
        // Opens the tab and reads the page back from the current tab. The result is null when
        // there is no current tab or its view is another kind of page, so each test asserts on it
        // before going on.
        m_pForm->OpenTasks();
        TDocTabData* pTab = m_pForm->DocTabs()->CurrTabData();
        auto* pPage = pTab ? qobject_cast<TfmTasksPg*>(pTab->GetView()) : nullptr;
        // The tester is made at the first opening and kept for later calls. In Fatal mode a breach
        // of the model's rules ends the run at once, even when the test's own checks would have
        // passed.
        if (pPage != nullptr && !m_pTester)
            m_pTester = std::make_unique<QAbstractItemModelTester>(
                pPage->List()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        return pPage;
    }
    // Reads a column as the list would draw it, by display order. Order 0 is the caption and order
    // n is SubItems[n - 1], so Column(page, 2) reads SubItems[1], the task's name. Only the rows
    // the list has at that moment are read, so a filter or search shortens the result.
    QStringList Column(TfmTasksPg& APage, int AOrder)
    {
        QStringList a;
        for (int i = 0; i < APage.List()->GetItemCount(); ++i) {
            const TListItem& r = APage.List()->FetchRow(i);
            a << (AOrder == 0 ? r.Caption : r.SubItems.value(AOrder - 1));
        }
        return a;
    }
    // The collection index of the column that shows a kind of cell.
    static int ColumnOf(TfmTasksPg& APage, TTaskColumnId AId)
    {
        TListView* pList = APage.List();
        // The index i is a place in the collection, while Column() takes a display position, hence
        // the step through GetColumnOrder. Cell edits, header clicks and hints take the collection
        // index, but GetSubItemRect takes the display position; mixing them up hits another cell
        // once columns are moved. The result is -1 if no column has the tag.
        for (int i = 0; i < pList->ColumnCount(); ++i)
            if (pList->Column(pList->GetColumnOrder(i)).m_nTag == int(AId))
                return i;
        return -1;
    }
    // Empty until OpenPage. A test that closes the window itself must reset this first.
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

TEST_F(TasksPgTest, FilterAndSpaceOnSeveralRows)
{
    g_pDbDoc->InsertTask(NewTask("A", true, TTaskActionType::tatCreateBackup), -1);
    g_pDbDoc->InsertTask(NewTask("B", false, TTaskActionType::tatCreateBackup), -1);
    g_pDbDoc->InsertTask(NewTask("C", true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Column(*pPage, 2), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Column(*pPage, 1), (QStringList{"1", "2", "3"}));

    // The filter hides the disabled task; the row numbers count the rows shown.
    g_pAppSettings->SetTaskFilterFlag(TTaskFilterFlag::tffEnabled, true);
    // Read straight after the setting changes, with no wait: the page has to follow the settings
    // within that call. Task C moves up from number 3 to number 2.
    EXPECT_EQ(Column(*pPage, 2), (QStringList{"A", "C"}));
    EXPECT_EQ(Column(*pPage, 1), (QStringList{"1", "2"}));
    g_pAppSettings->SetTaskFilterFlag(TTaskFilterFlag::tffEnabled, false);

    // Space toggles every selected task.
    pPage->List()->SelectRows({0, 1}, 0);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // sendEvent returns after the list has handled the key, so the tasks can be checked on the
    // next line.
    QCoreApplication::sendEvent(pPage->List(), &space);
    // Each selected task flips its own state and does not copy that of the focused row: A goes
    // from on to off, B from off to on. C is not selected and stays on.
    EXPECT_FALSE(g_pDbDoc->m_oTasks[0]->Enabled());
    EXPECT_TRUE(g_pDbDoc->m_oTasks[1]->Enabled());
    EXPECT_TRUE(g_pDbDoc->m_oTasks[2]->Enabled());
    KeepScreenshot(m_pForm.get(), QStringLiteral("tasks_tab"));
}

TEST_F(TasksPgTest, HeaderClicksStoreTheSortAndSortByName)
{
    for (const char* p : {"b", "c", "a"})
        g_pDbDoc->InsertTask(NewTask(p, true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    TListView* pList = pPage->List();
    ASSERT_TRUE(bool(pList->OnColumnClick));
    // Calls the page's header handler directly with the collection index, the value the list
    // passes for a click. No mouse event or header geometry is involved.
    const auto click = [&](TTaskColumnId ACol) {
        for (int i = 0; i < pList->ColumnCount(); ++i)
            if (pList->Column(pList->GetColumnOrder(i)).m_nTag == int(ACol))
                pList->OnColumnClick(pList, i);
    };
    // The sort is a column number counted from 1, and its sign is the direction. The cases run on
    // one document and build on each other: the second click on the name finds 3 and turns it into
    // -3. All tasks are enabled, so sorting by that column leaves them in the document's order, as
    // does sorting by number.
    struct TCase
    {
        TTaskColumnId nCol;
        int nSort;
        QStringList aNames;
    } cases[] = {
        {TTaskColumnId::tciEnabled, 1, {"b", "c", "a"}},
        {TTaskColumnId::tciIdx, 2, {"b", "c", "a"}},
        {TTaskColumnId::tciName, 3, {"a", "b", "c"}},
        {TTaskColumnId::tciName, -3, {"c", "b", "a"}},
    };
    for (const TCase& c : cases) {
        click(c.nCol);
        // The sort belongs to the document, so it is read there and not from the list.
        EXPECT_EQ(g_pDbDoc->GetTaskSort(), c.nSort);
        EXPECT_EQ(Column(*pPage, 2), c.aNames) << c.nSort;
    }
}

TEST_F(TasksPgTest, TheSortSubmenuShowsAndSetsTheDocumentsSort)
{
    for (const char* p : {"b", "c", "a"})
        g_pDbDoc->InsertTask(NewTask(p, true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    TSortMenu& sort = pPage->SortMenu();
    ASSERT_EQ(sort.aColumns.size(), 7u) << "one item per column";
    EXPECT_TRUE(sort.aColumns[2]->text().startsWith(QStringLiteral("Name")));
    // Starts unsorted, so the first case also shows that choosing a column with no sort set gives
    // the ascending direction.
    g_pDbDoc->SetTaskSort(0);
    // Each case starts from the sort the one before it left, so they cannot be reordered: 0, 3,
    // -3, -5, 5, 0. Going from -3 to column 5 gives -5 because only the column is replaced.
    struct TCase
    {
        QAction* pItem;
        int nSort;
        QStringList aNames;
    } cases[] = {
        {sort.aColumns[2], 3, {"a", "b", "c"}},  {sort.pDesc, -3, {"c", "b", "a"}},
        {sort.aColumns[4], -5, {"c", "b", "a"}}, // the column changes, the direction stays
        {sort.pAsc, 5, {"c", "b", "a"}},         {sort.pNoSort, 0, {"c", "b", "a"}},
    };
    for (const TCase& c : cases) {
        // The menu is not opened here, so the signal that refreshes its items is sent by hand.
        // QAction::trigger does nothing on a disabled item, so the states must be up to date
        // before the item is used.
        Q_EMIT sort.pMenu->aboutToShow();
        c.pItem->trigger();
        EXPECT_EQ(g_pDbDoc->GetTaskSort(), c.nSort) << c.pItem->text().toStdString();
        // Row order is compared for the name sorts alone. The three tasks differ by name only, so
        // under column 5 their order would rest on how ties are broken.
        if (c.nSort == 3 || c.nSort == -3) {
            EXPECT_EQ(Column(*pPage, 2), c.aNames) << c.nSort;
        }
        // Refreshes the items again, because the checks below read what the menu would show the
        // next time it opens.
        Q_EMIT sort.pMenu->aboutToShow();
        EXPECT_EQ(sort.pNoSort->isChecked(), c.nSort == 0);
        EXPECT_EQ(sort.pAsc->isEnabled(), c.nSort != 0) << "the directions only while sorted";
        EXPECT_EQ(sort.pDesc->isChecked(), c.nSort < 0);
        // Each item carries its column number as data, so the direction has to be dropped before
        // comparing: a sort of -5 checks the item whose data is 5.
        for (QAction* a : sort.aColumns)
            EXPECT_EQ(a->isChecked(), a->data().toInt() == std::abs(c.nSort)) << c.nSort;
    }
}

TEST_F(TasksPgTest, ADescriptionOfSeveralLinesShowsItsFirstAndTheWholeAsTheCommentHint)
{
    auto pTask = NewTask("Doors", true, TTaskActionType::tatCreateBackup);
    pTask->m_sDescription = QStringLiteral("a\r\nb");
    g_pDbDoc->InsertTask(std::move(pTask), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    TListView* pList = pPage->List();
    const int nCol = ColumnOf(*pPage, TTaskColumnId::tciDescription);
    ASSERT_GE(nCol, 0);
    EXPECT_EQ(Column(*pPage, 6), QStringList{"a"});
    QRect rcIcon;
    // The icon's rectangle exists only after the list has laid out its cells, so the test waits
    // until it is found and not empty.
    ASSERT_TRUE(WaitIdle([&] {
        return pList->GetSubItemRect(0, pList->GetColumnOrder(nCol), TDisplayCode::drIcon, rcIcon) && !rcIcon.isEmpty();
    }));
    // Asks the page for a hint as if the mouse rested on the middle of the icon. The handler gets
    // nCol itself, not the display position used for the rectangle above. The flag starts as
    // false, so a true result comes from the handler.
    const auto hint = [&](QString& VText) {
        THintInfo info;
        info.CursorPos = rcIcon.center();
        bool fShow = false;
        pList->OnCellHintShow(pList, 0, nCol, fShow, info);
        VText = info.HintStr;
        return fShow;
    };
    QString sHint;
    ASSERT_TRUE(hint(sHint));
    EXPECT_EQ(sHint, QStringLiteral("a\r\nb"));
    // The setting is looked at when a hint is asked for, so it works on the open page without a
    // reload.
    g_pAppSettings->SetShowCommentHint(false);
    EXPECT_FALSE(hint(sHint)) << "no comment hint while they are switched off";
}

TEST_F(TasksPgTest, PasteGoesInFrontOfTheFocusedRowAndShiftImportAppends)
{
    for (const char* p : {"A", "B", "C"})
        g_pDbDoc->InsertTask(NewTask(p, true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    pPage->List()->SelectRows({0}, 0);
    // Copies A from row 0. The focus then moves to row 2, where C stands, and the pasted task
    // takes index 2 and pushes C to index 3.
    pPage->DoEditCopy();
    pPage->List()->SelectRows({2}, 2);
    pPage->DoEditPaste();
    EXPECT_EQ(Column(*pPage, 2), (QStringList{"A", "B", "A", "C"}));

    // The file holds the four tasks present now. Importing it with true adds them behind the four
    // in the document, giving eight; importing it with false leaves just the four from the file.
    g_pDbDoc->ExportTasksToJsonFile(Path("two.json"));
    // Prepares the answer for the next file dialog. One answer serves one dialog, so it is set
    // again before the second import.
    SetNextFileName(Path("two.json"));
    ASSERT_TRUE(pPage->DoImportFromJson(true));
    EXPECT_EQ(Column(*pPage, 2), (QStringList{"A", "B", "A", "C", "A", "B", "A", "C"}));
    SetNextFileName(Path("two.json"));
    ASSERT_TRUE(pPage->DoImportFromJson(false));
    EXPECT_EQ(Column(*pPage, 2), (QStringList{"A", "B", "A", "C"})) << "without Shift the file replaces every task";
    EXPECT_EQ(PendingAnswers(), 0);
}

TEST_F(TasksPgTest, RunShowsInProgressAndStopAborts)
{
    auto pTask = NewTask("Wait", true, TTaskActionType::tatDelay);
    // The cast holds because NewTask was asked for a delay action. Two seconds leave the task
    // still running when Stop is triggered a few lines below; a very short delay could end first
    // and leave another result.
    static_cast<TDelayTaskAction*>(pTask->m_oActions[0])->m_nMilliseconds = 2000;
    g_pDbDoc->InsertTask(std::move(pTask), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    pPage->List()->SelectRows({0}, 0);
    pPage->actPlay->trigger();
    // No events are processed in between, so the cell has to change within the trigger itself. The
    // action starts the task and does not wait for its delay.
    EXPECT_EQ(Column(*pPage, 5), QStringList{"In progress"});
    pPage->actStop->trigger();
    // Stop also takes effect before trigger returns: the task already carries the abort code, and
    // the cell shows the text for that code.
    EXPECT_EQ(g_pDbDoc->m_oTasks[0]->m_hrResCode, E_ABORT);
    EXPECT_EQ(Column(*pPage, 5), QStringList{ReturnCodeToText(E_ABORT)});
}

TEST_F(TasksPgTest, ExportClearImportGiveEqualTasksAndABrokenFileKeepsThem)
{
    g_pDbDoc->InsertTask(NewTask("A", true, TTaskActionType::tatCreateBackup), -1);
    g_pDbDoc->InsertTask(NewTask("B", false, TTaskActionType::tatDelay), -1);
    // The tasks are compared with this copy later, so it must not depend on the document's own
    // list, which is cleared in between.
    TTaskList oBefore;
    g_pDbDoc->m_oTasks.CopyTo(oBefore);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    SetNextFileName(Path("out/tasks"));
    ASSERT_TRUE(pPage->DoExportToJson());
    ASSERT_TRUE(QFile::exists(Path("out/tasks.json"))) << "the extension is added";
    ASSERT_TRUE(pPage->DoClear(true));
    EXPECT_EQ(pPage->List()->GetItemCount(), 0);
    SetNextFileName(Path("out/tasks.json"));
    ASSERT_TRUE(pPage->DoImportFromJson(false));
    EXPECT_TRUE(g_pDbDoc->m_oTasks.SameTasks(oBefore));

    // A file cut short: a message, and every task stays.
    QByteArray aText;
    {
        QFile f(Path("out/tasks.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        aText = f.readAll();
    }
    {
        // The block closes the file before the import reads it, since the QFile destructor flushes
        // and closes. Half of the exported text leaves the JSON without its closing brackets, so
        // it cannot be parsed.
        QFile f(Path("out/broken.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(aText.left(aText.size() / 2));
    }
    ResetNextAnswers();
    SetShowUnanswered(false);
    SetNextFileName(Path("out/broken.json"));
    EXPECT_FALSE(pPage->DoImportFromJson(false));
    EXPECT_EQ(AskedTexts().size(), 1);
    // An import that replaces tasks must not remove the old ones before the whole file has been
    // read, or this failure would leave the document empty.
    EXPECT_TRUE(g_pDbDoc->m_oTasks.SameTasks(oBefore));
    EXPECT_EQ(pPage->List()->GetItemCount(), 2);
}

TEST_F(TasksPgTest, AddChangeAndDeleteAreEnabledByThePagesOwnRules)
{
    g_pDbDoc->InsertTask(NewTask("A", true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    // The window's actions come here as the page shown before left them.
    const auto state = [&](TMyActionKind AKind, bool AWas) {
        // Makes an action in the given state and lets the page update it. The page must report
        // that it handles the kind, and the returned state is its own decision.
        QAction action;
        action.setEnabled(AWas);
        EXPECT_TRUE(pPage->MyActionUpdate(AKind, &action)) << int(AKind);
        return action.isEnabled();
    };
    pPage->List()->SelectRows({}, -1);
    // Both starting states are needed: a page that only ever switches actions on would pass from
    // false, and one that only ever switches them off would pass from true.
    for (bool fWas : {false, true}) {
        SCOPED_TRACE(fWas);
        EXPECT_TRUE(state(TMyActionKind::maEditAdd, fWas));
        EXPECT_FALSE(state(TMyActionKind::maEditChange, fWas)) << "nothing selected";
        EXPECT_FALSE(state(TMyActionKind::maEditDelete, fWas)) << "nothing selected";
    }
    pPage->List()->SelectRows({0}, 0);
    EXPECT_TRUE(state(TMyActionKind::maEditChange, false));
    EXPECT_TRUE(state(TMyActionKind::maEditDelete, false));
}

TEST_F(TasksPgTest, NamesAndDescriptionsAreEditedInTheirCellsWithinTheirLimits)
{
    g_pDbDoc->InsertTask(NewTask("A", true, TTaskActionType::tatCreateBackup), -1);
    g_pDbDoc->InsertTask(NewTask("B", true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    TMyListViewEditor& e = pPage->Editor();
    QAction mode;
    ASSERT_TRUE(pPage->MyActionUpdate(TMyActionKind::maEditTableMode, &mode));
    EXPECT_FALSE(mode.isEnabled()) << "no focused row";
    // Execute refuses by its result as well, so a caller that skips the update still opens no
    // editor.
    EXPECT_FALSE(pPage->MyActionExecute(TMyActionKind::maEditTableMode));

    // The table mode opens the name of the focused row, which becomes the only selected one.
    pPage->List()->SelectRows({0, 1}, 1);
    ASSERT_TRUE(pPage->MyActionExecute(TMyActionKind::maEditTableMode));
    ASSERT_TRUE(e.Editing());
    EXPECT_EQ(e.EditType(), TMLVEditType::MLVE_EDIT);
    EXPECT_EQ(e.GetCellEditValue(), QStringLiteral("B"));
    EXPECT_EQ(pPage->ViewData().SelectedCount(), 1);
    pPage->MyActionUpdate(TMyActionKind::maEditTableMode, &mode);
    EXPECT_TRUE(mode.isEnabled());
    EXPECT_TRUE(mode.isChecked()) << "checked while a cell is edited";
    // Selecting the old text first makes the typed characters replace "B" instead of joining it.
    e.EditCtrl()->selectAll();
    QTest::keyClicks(e.EditCtrl(), QString(140, QLatin1Char('n')));
    ASSERT_TRUE(pPage->MyActionExecute(TMyActionKind::maEditTableMode)) << "the table mode again stores the edit";
    EXPECT_FALSE(e.Editing());
    EXPECT_EQ(g_pDbDoc->m_oTasks[1]->m_sName, QString(128, QLatin1Char('n'))) << "a name keeps 128 characters";

    // The description is a memo of at most 16384 characters; Esc keeps the task as it was.
    const int nDesc = ColumnOf(*pPage, TTaskColumnId::tciDescription);
    ASSERT_GE(nDesc, 0);
    ASSERT_TRUE(e.TryStartCellEdit(0, nDesc));
    EXPECT_EQ(e.EditType(), TMLVEditType::MLVE_MEMO);
    // The text is put in and then dropped: StopCellEdit(false) ends the edit without storing.
    e.MemoCtrl()->setPlainText(QString(20000, QLatin1Char('d')));
    e.StopCellEdit(false);
    EXPECT_TRUE(g_pDbDoc->m_oTasks[0]->m_sDescription.isEmpty());
    ASSERT_TRUE(e.TryStartCellEdit(0, nDesc));
    e.MemoCtrl()->setPlainText(QStringLiteral("first\nsecond") + QString(20000, QLatin1Char('d')));
    // Text set by code does not count as typing, so the edit is marked as changed by hand before
    // it is stored. The text is longer than 20000 characters and is cut at its end, which is why
    // its beginning is still there.
    e.SetEditModified(true);
    e.StopCellEdit(true);
    EXPECT_EQ(g_pDbDoc->m_oTasks[0]->m_sDescription.size(), 16384);
    EXPECT_TRUE(g_pDbDoc->m_oTasks[0]->m_sDescription.startsWith(QStringLiteral("first")));

    // What was stored is what the database gives back.
    const QString sName = g_pDbDoc->m_oTasks[1]->m_sName;
    // Copied before the shutdown, because the document is opened anew below and pointers into the
    // old one must not be used after that.
    TTaskList oStored;
    g_pDbDoc->m_oTasks.CopyTo(oStored);
    // The tester goes first, then the window is closed and destroyed, then the application's exit
    // code runs, and only then does everything start again on the same database. pPage and e
    // belong to the destroyed window and must not be touched from here on.
    m_pTester.reset();
    ASSERT_TRUE(m_pForm->close());
    m_pForm.reset();
    AppExitProc();
    StartAndOpen();
    EXPECT_TRUE(g_pDbDoc->m_oTasks.SameTasks(oStored));
    EXPECT_EQ(g_pDbDoc->m_oTasks[1]->m_sName, sName);
}

TEST_F(TasksPgTest, TheFocusedRowsTaskGivesItsVariables)
{
    auto pTask = NewTask("Night round", true, TTaskActionType::tatCreateBackup);
    pTask->m_sDescription = QStringLiteral("doors\r\nwindows");
    g_pDbDoc->InsertTask(std::move(pTask), -1);
    g_pDbDoc->InsertTask(NewTask("Other", true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    TAppVarValue v;
    EXPECT_FALSE(pPage->TryGetMainVarValue(TAppVarKind::avName, v)) << "no focused row";
    // Both rows are selected but row 0 has the focus, so the answers come from the focus and not
    // from the selection.
    pPage->List()->SelectRows({1, 0}, 0);
    ASSERT_TRUE(pPage->TryGetMainVarValue(TAppVarKind::avName, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("Night round"));
    ASSERT_TRUE(pPage->TryGetMainVarValue(TAppVarKind::avComment, v));
    EXPECT_EQ(v.AsString(), QStringLiteral("doors\r\nwindows"));
    ASSERT_TRUE(pPage->TryGetMainVarValue(TAppVarKind::avTask, v));
    // This is the document's own task object, compared by pointer, so it is valid only as long as
    // the document keeps it.
    EXPECT_EQ(v.TaskObj(), g_pDbDoc->m_oTasks[0]);
    // A kind the tasks page has no value for gives false even with a focused row.
    EXPECT_FALSE(pPage->TryGetMainVarValue(TAppVarKind::avCtrSn, v));
}

TEST_F(TasksPgTest, TheTabsQuickSearchAndTheWindowsSearchTogether)
{
    for (const char* p : {"Alpha", "Beta", "Gamma"})
        g_pDbDoc->InsertTask(NewTask(p, true, TTaskActionType::tatCreateBackup), -1);
    TfmTasksPg* pPage = OpenPage();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->ToolBarHlpr().SearchPanel(), nullptr) << "the tasks' tool bar has no search panel by default";
    EXPECT_FALSE(pPage->MyActionExecute(TMyActionKind::maQuickSearch));
    // Works on a copy and hands it back through SetToolbarSettings, because that call is what
    // makes the open page rebuild its tool bar.
    TMyToolbarSettings tb = g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiTasks];
    TMyTool search;
    search.m_nType = TMyToolType::mtQuickSearch;
    tb.m_aItems.push_back(search);
    g_pAppSettings->SetToolbarSettings(TMyToolbarId::mtbiTasks, tb);
    // Fetched after the settings change, since the panel did not exist before. The pointer is no
    // longer good once the tool is taken out again below.
    TQuickSearchPanel* pOwn = pPage->ToolBarHlpr().SearchPanel();
    ASSERT_NE(pOwn, nullptr) << "the new tool bar's panel is bound";
    TQuickSearchPanel* pMain = m_pForm->MainToolBarHlpr()->SearchPanel();
    ASSERT_NE(pMain, nullptr);

    // The panels search once the typing pauses.
    const auto rowsBecome = [&](const QStringList& ANames) {
        // Polls the name column until it matches, because the rows are still the old ones right
        // after the last key.
        return WaitIdle([&] { return Column(*pPage, 2) == ANames; });
    };
    QTest::keyClicks(pOwn->Edit(), QStringLiteral("et"));
    EXPECT_TRUE(rowsBecome({"Beta"}));
    EXPECT_EQ(pMain->SearchText(), QStringLiteral("et")) << "the window's panel follows";
    // Now the other direction: typing in the window's panel must filter the page and reach the
    // tab's own panel. All three names contain "a", so all rows come back.
    pMain->Edit()->clear();
    QTest::keyClicks(pMain->Edit(), QStringLiteral("a"));
    EXPECT_TRUE(rowsBecome({"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(pOwn->SearchText(), QStringLiteral("a"));
    // A column chosen in one panel is the other's too.
    pOwn->SetColumnId(int(TTaskColumnId::tciName));
    // SetColumnId alone only sets the panel, so the event a user's choice would raise is called by
    // hand.
    pOwn->OnSelectColumn(pOwn);
    EXPECT_EQ(pPage->ViewData().SearchColId(), TTaskColumnId::tciName);
    EXPECT_EQ(pMain->ColumnId(), int(TTaskColumnId::tciName));
    pOwn->Edit()->clear();
    QTest::keyClicks(pOwn->Edit(), QStringLiteral("mm"));
    EXPECT_TRUE(rowsBecome({"Gamma"}));

    // Without the panel the search ends.
    tb.m_aItems.pop_back();
    g_pAppSettings->SetToolbarSettings(TMyToolbarId::mtbiTasks, tb);
    EXPECT_EQ(pPage->ToolBarHlpr().SearchPanel(), nullptr);
    // The search text goes with the panel. Otherwise the rows would stay filtered by "mm" with no
    // field left in the tab to clear it.
    EXPECT_TRUE(pPage->ViewData().SearchText().isEmpty());
    EXPECT_EQ(pPage->List()->GetItemCount(), 3);
}

} // namespace
