// The date-and-time trigger page and the delay page in the real task dialog, offscreen over a real
// database, with a clock the test sets: a daily trigger started in the past previews the next ten
// dates from today, saves the first of them as its next time, and the scheduler's check timer runs the
// task when the clock reaches it; a cell toggles only on a release over the cell pressed, Space
// toggles the selected cells that are used, only the handlers that should mark the dialog modified;
// the delay's seconds become milliseconds, rounded.

#include "task_pages/uTActDelayPg.h"
#include "task_pages/uTActNotifPg.h"
#include "task_pages/uTTrigDateTimePg.h"
#include "task_pages/uTaskPages.h"

#include "app/uTaskScheduler.h"
#include "model/uTaskActions.h"
#include "task_pages/TaskDlgTestUtil.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uSpinEditDouble.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Runs the dialog with a clock and a main window that the test controls. The current time is read
// from m_dtNow through the provider, so a test moves time by assigning that field, and m_oWnd
// records the notifications shown.
class TTrigDateTimePgTest : public TaskDlgFixture
{
protected:
    void SetUp() override
    {
        TaskDlgFixture::SetUp();
        RegisterTaskPropertyPages();
        // SetNowProvider hands back the provider it replaces. The lambda captures this fixture, so
        // TearDown has to put the old one back before the fixture is destroyed.
        m_fnOldNow = SetNowProvider([this] { return m_dtNow; });
        m_pOldWnd = g_pAppMainWnd;
        g_pAppMainWnd = &m_oWnd;
    }
    void TearDown() override
    {
        // The dialog goes first, while the test's clock and window are still installed.
        m_pDlg.reset();
        g_pAppMainWnd = m_pOldWnd;
        SetNowProvider(m_fnOldNow);
        TaskDlgFixture::TearDown();
    }
    // Needs a dialog that is already shown, and takes trigger 0, so it has to be called before any
    // other trigger is added.
    TfmTTrigDateTimePg& NewTriggerPage()
    {
        m_pDlg->AddTriggerOfType(TTaskTriggerType::tttDateTime);
        auto* pPage = dynamic_cast<TfmTTrigDateTimePg*>(m_pDlg->PageOf(m_pDlg->Data().m_oTriggers[0]));
        EXPECT_NE(pPage, nullptr);
        return *pPage;
    }
    static QString ShortDate(const QDate& ADate) { return QLocale().toString(ADate, QLocale::ShortFormat); }
    // Clicks a grid's cell as the mouse does: pressed on one cell, released on another.
    static void PressRelease(TDtGridView* AGrid, int APressIdx, int AReleaseIdx)
    {
        const int nCols = AGrid->columnCount();
        // Cells are numbered row by row: with seven columns, index 33 is row 4, column 5.
        // visualRect gives viewport coordinates, which is why the mouse events go to the viewport
        // and not to the grid itself.
        auto centre = [&](int AIdx) { return AGrid->visualRect(AGrid->model()->index(AIdx / nCols, AIdx % nCols)).center(); };
        QTest::mousePress(AGrid->viewport(), Qt::LeftButton, {}, centre(APressIdx));
        QTest::mouseRelease(AGrid->viewport(), Qt::LeftButton, {}, centre(AReleaseIdx));
    }

    TDateTime m_dtNow = EncodeDateTime(2026, 5, 4, 12, 0, 0, 0);
    TNowProvider m_fnOldNow;
    TShownRecorder m_oWnd;
    IAppMainWnd* m_pOldWnd = nullptr;
};

TEST_F(TTrigDateTimePgTest, ADailyTriggerStartedInThePastRunsAtTheFirstPreviewedTime)
{
    TfmTaskDlg& d = Show(true);
    TfmTTrigDateTimePg& pg = NewTriggerPage();
    EXPECT_EQ(pg.dtpDTDate->date(), QDate(2026, 5, 4)) << "a new trigger starts now";
    EXPECT_FALSE(pg.labDtNextTime->isVisible()) << "no repetition, no preview";
    EXPECT_FALSE(pg.cbRepeatMode->isEnabled());
    // Clears whatever adding the trigger did to the modified state, so the enabled Apply button
    // below comes from the date and time edits.
    d.SetModified(false);
    pg.dtpDTDate->setDate(QDate(2026, 3, 1));
    pg.dtpDTTime->setTime(QTime(8, 0));
    EXPECT_TRUE(d.btnApply->isEnabled());
    pg.chkRepeat->click();
    EXPECT_TRUE(pg.labDtNextTime->isVisible());
    EXPECT_EQ(pg.cbRepeatMode->currentText(), "By day");
    QStringList aDates;
    for (int i = 0; i < 10; ++i)
        aDates << ShortDate(QDate(2026, 5, 5).addDays(i));
    EXPECT_EQ(pg.labDtNextTime->text(), "Next time: " + aDates.join(", ") + ", ...");

    // The new task needs an action besides its trigger, and a notification is one whose run m_oWnd
    // can record.
    d.AddActionOfType(TTaskActionType::tatShowNotification);
    auto* pNotif = dynamic_cast<TfmTActNotifPg*>(d.PageOf(d.Data().m_oActions[0]));
    ASSERT_NE(pNotif, nullptr);
    pNotif->cbNotifType->setCurrentIndex(1);
    QTest::keyClicks(pNotif->edtNotifTitle, "Daily");
    d.btnOk->click();
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
    auto* pSaved = dynamic_cast<TDateTimeTaskTrigger*>(m_pDoc->m_oTasks[0]->m_oTriggers[0]);
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(pSaved->m_dtNextTime, EncodeDateTime(2026, 5, 5, 8, 0, 0, 0)) << "the first date of the preview";
    // One day before the next time by rule, not the time of a real run: the task has not run yet.
    EXPECT_EQ(pSaved->m_dtLastTime, EncodeDateTime(2026, 5, 4, 8, 0, 0, 0));

    TTaskScheduler scheduler;
    scheduler.SetEnabled(true);
    // Noon is still 20 hours before the next time, so handling the pending events must not start
    // the task.
    ProcessQueued();
    EXPECT_TRUE(m_oWnd.m_aShown.isEmpty()) << "not before its time";
    // Moves the clock alone. Nobody tells the scheduler, which has to notice at its next check,
    // hence the wait below.
    m_dtNow = pSaved->m_dtNextTime;
    EXPECT_TRUE(WaitFor([&] { return !m_oWnd.m_aShown.isEmpty(); })) << "the check timer runs the task";
    EXPECT_EQ(m_oWnd.m_aShown, QStringList{"Daily"});
    // The run moves the stored time on by one interval, so the same clock value does not make the
    // task due again.
    EXPECT_EQ(pSaved->m_dtNextTime, EncodeDateTime(2026, 5, 6, 8, 0, 0, 0));
}

TEST_F(TTrigDateTimePgTest, CellsToggleOnAReleaseOverThePressedCellAndOnlyTheNamedHandlersMarkModified)
{
    TfmTaskDlg& d = Show(true);
    TfmTTrigDateTimePg& pg = NewTriggerPage();
    pg.chkRepeat->click();
    d.SetModified(false);
    pg.rbDaysDoms->click();
    EXPECT_EQ(pg.Data().m_nByDaysMode, TByDaysMode::bdmDaysOfMonth);
    TDtGridView* pDoms = pg.Grid(TDtGrid::Doms);
    EXPECT_TRUE(pDoms->isEnabled());
    EXPECT_FALSE(pg.edtDaysPeriod->isEnabled());

    PressRelease(pDoms, 0, 1);
    EXPECT_EQ(pg.Data().m_nDoms, 0x7FFFFFFFu) << "released over another cell: nothing";
    PressRelease(pDoms, 1, 1);
    EXPECT_EQ(pg.Data().m_nDoms, 0x7FFFFFFDu) << "day 2 toggled";
    // Cell 33 lies in the last row, past day 31 in cell 30.
    PressRelease(pDoms, 33, 33);
    EXPECT_EQ(pg.Data().m_nDoms, 0x7FFFFFFDu) << "an unused cell";

    // Space over the whole last row toggles 29 to 31 only.
    pDoms->setCurrentCell(4, 0);
    pDoms->setRangeSelected(QTableWidgetSelectionRange(4, 0, 4, 6), true);
    QTest::keyClick(pDoms, Qt::Key_Space);
    // Bits 28 to 30 were set and are now cleared: 0x7FFFFFFD - 0x70000000 = 0x0FFFFFFD.
    EXPECT_EQ(pg.Data().m_nDoms, 0x0FFFFFFDu);
    pg.chkDomReverse->click();
    pg.edtDaysPeriod->setValue(3);
    EXPECT_FALSE(d.btnApply->isEnabled()) << "cells, radios, spin edits and boxes do not mark the dialog modified";

    pg.MenuMask(TDtMaskItem::CheckOdd);
    // The menu replaces the whole mask, so nothing of the earlier toggles is left: bits 0, 2 and
    // so on up to 30 are days 1, 3 and so on up to 31.
    EXPECT_EQ(pg.Data().m_nDoms, 0x55555555u);
    EXPECT_TRUE(d.btnApply->isEnabled()) << "the menu does";

    // Month mode: 25 January, the weekday counted from the end of the month.
    pg.cbRepeatMode->setCurrentIndex(2);
    EXPECT_EQ(pg.pcDtRepeat->currentIndex(), 2);
    pg.dtpDTDate->setDate(QDate(2026, 1, 25));
    // Button 3 is the weekday counted from the end, as the m_nDayMode check after reopening shows.
    pg.rgMonthsDay->button(3)->click();
    EXPECT_EQ(pg.labMonthDayModeHint->text(), "2 " + QLocale().dayName(7, QLocale::ShortFormat));
    pg.rbMonthsByYear->click();
    // The even months are set while the months of the year are chosen, and switching back to the
    // period must keep them: 0xAAA is bits 1, 3 and so on up to 11, February to December.
    pg.MenuMask(TDtMaskItem::CheckEven);
    pg.rbMonthsPeriod->click();
    d.SetCurrPage(0);
    d.AddActionOfType(TTaskActionType::tatCreateBackup);
    d.btnOk->click();
    Reopen();
    // Looked up after Reopen, so the checks read what the database kept and not the objects the
    // dialog wrote.
    const auto* pSaved = dynamic_cast<TDateTimeTaskTrigger*>(m_pDoc->m_oTasks[0]->m_oTriggers[0]);
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(pSaved->m_nRepeatMode, TDtRepeatMode::dtrmByMonths);
    EXPECT_EQ(pSaved->m_nRepeatSubMode, uint8_t(TByMonthsMode::bmmInterval));
    EXPECT_EQ(pSaved->m_nItems, 0xAAAu) << "the month mask is saved in period mode";
    EXPECT_EQ(pSaved->m_nDayMode, TDtDayMode::dtdmDowInMonthR);
}

TEST_F(TTrigDateTimePgTest, TheDelaysSecondsBecomeMillisecondsRounded)
{
    TfmTaskDlg& d = Show(true);
    d.AddActionOfType(TTaskActionType::tatDelay);
    auto* pAction = static_cast<TDelayTaskAction*>(d.Data().m_oActions[0]);
    auto* pPage = dynamic_cast<TfmTActDelayPg*>(d.PageOf(pAction));
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->edtDelay->Value(), 10.0) << "a new delay waits ten seconds";
    // As a double, 32.3 times 1000 falls just short of 32300, so cutting off the fraction would
    // give 32299. The last two texts are not numbers: after "0.1" the action holds 100 and must
    // still hold it, so these rows depend on their place in the list.
    const struct
    {
        const char* text;
        uint32_t ms;
    } cases[] = {{"2.5", 2500}, {"999999", 999999000}, {"32.3", 32300}, {"0.1", 100}, {"x", 100}, {"", 100}};
    for (const auto& c : cases) {
        pPage->edtDelay->Edit()->setText(QString::fromLatin1(c.text));
        // Leaving the page is what carries the text into the action; the loop then goes back to
        // the delay's page, ready for the next row.
        d.SetCurrPage(0);
        EXPECT_EQ(pAction->m_nMilliseconds, c.ms) << c.text;
        d.SetCurrPage(d.Data().RowOfAction(pAction));
    }
    EXPECT_TRUE(d.btnApply->isEnabled());
}

} // namespace
