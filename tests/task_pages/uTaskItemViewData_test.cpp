// The task dialog's trigger and action tables: detail texts, the selection mirror and the reordering
// by a drop, over a table list view that Qt's model checker watches.

#include "task_pages/uTaskItemViewData.h"

#include "foundation/uAppSettings.h"
#include "foundation/uDateTimeFormat.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uTaskActions.h"
#include "ui_kit/uTableCtrl.h"

#include <QAbstractItemModelTester>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Checks the texts and the row order of the task dialog's tables, first as plain functions and
// then through a live list view. EventTrigger builds a controller event trigger whose key, name
// and description are always filled, so that the condition mask alone decides which of them appear
// in the text. The reordering tests use actions named by their original position, which turns a
// list's order into a short string such as "2413". The fixture at the end joins the list, its view
// data and the view, and shows that selection lives in the items and follows them when they move.
std::unique_ptr<TCtrEventTaskTrigger> EventTrigger(TCtrTaskTrigger::TCtrSelType ASel, uint64_t AEvents, uint8_t ADir,
                                                   uint8_t AConditions)
{
    auto p = std::make_unique<TCtrEventTaskTrigger>();
    p->m_nType = TTaskTriggerType::tttCtrEvent;
    p->m_nSelType = ASel;
    p->m_nEvents = AEvents;
    p->m_nDirectMask = ADir;
    p->m_nConditions = AConditions;
    p->m_rKeyNum = TKeyNum(0x4F2A91);
    p->m_sUsername = QStringLiteral("Ann Lee");
    p->m_sDescription = QStringLiteral("night shift");
    return p;
}

// One bit per event type, so that a case can combine several with a bitwise or.
uint64_t Bit(TCtrEventType AType)
{
    return CtrEventTypeToBit(AType);
}

TEST(TaskTriggerDetail, ControllerEventPartsInOrder)
{
    using S = TCtrTaskTrigger::TCtrSelType;
    // Must be the same number that EventTrigger stores.
    const QString sKey = TKeyNum(0x4F2A91).ToHexHL();
    const QString sOneEvent = CtrEventTypeToStr(TCtrEventType::ceKeyOpen);
    // Bit 63 belongs to no event type the lists offer.
    const uint64_t nForeign = uint64_t(1) << 63;
    struct TCase
    {
        S nSel;
        // No bit adds no text, one known bit adds the event's name, and anything else reads
        // "Multiple events", even a single bit that has no name.
        uint64_t nEvents;
        // 1 reads "In" and 2 reads "Out"; 3 means both and, like 0, adds nothing.
        uint8_t nDir;
        // Only conditions whose bit is set are printed, although EventTrigger fills in all the
        // values.
        uint8_t nCond;
        QString sExpected;
    } cases[] = {
        {S::cstAllCtrs, Bit(TCtrEventType::ceKeyOpen), 1, TCtrEventTaskTrigger::CondKeyNum,
         "<All controllers>; " + sOneEvent + "; In; Key: " + sKey},
        {S::cstNone, 0, 3, 0, "<No controller selected>"},
        {S::cstAllCtrs, Bit(TCtrEventType::ceKeyOpen) | Bit(TCtrEventType::ceOpen), 3, 0,
         "<All controllers>; Multiple events"},
        {S::cstAllCtrs, nForeign, 2, 0, "<All controllers>; Multiple events; Out"},
        {S::cstAllCtrs, 0, 0, TCtrEventTaskTrigger::CondUsername | TCtrEventTaskTrigger::CondDescription,
         "<All controllers>; Employee: Ann Lee; Description: night shift"},
    };
    for (const TCase& c : cases) {
        auto p = EventTrigger(c.nSel, c.nEvents, c.nDir, c.nCond);
        // Without a key format the number is expected in its ToHexHL form.
        EXPECT_EQ(TaskTriggerDetail(*p, nullptr), c.sExpected) << c.sExpected.toStdString();
    }
}

TEST(TaskTriggerDetail, KeyNumberInTheGivenFormat)
{
    TKeyFormatList oFmts;
    oFmts.LoadDefaultFormats();
    // The first format is used next, so an empty list has to stop the test here.
    ASSERT_GT(oFmts.Count(), 0);
    const TKeyFormat* pFmt = oFmts[0];
    // No events and both directions leave only the controller and key parts in the text.
    auto p = EventTrigger(TCtrTaskTrigger::TCtrSelType::cstAllCtrs, 0, 3, TCtrEventTaskTrigger::CondKeyNum);
    EXPECT_EQ(TaskTriggerDetail(*p, pFmt), "<All controllers>; Key: " + p->m_rKeyNum.FormatNum(pFmt));
}

TEST(TaskTriggerDetail, GroupControllerDateAndStart)
{
    // Declared before the trigger that is given its address, so it is destroyed after it.
    TCtrGroup oGroup;
    oGroup.m_sName = QStringLiteral("Gates");
    auto pConn = NewTaskTrigger(TTaskTriggerType::tttCtrConnectLost);
    static_cast<TCtrTaskTrigger&>(*pConn).SetSelection(TCtrTaskTrigger::TCtrSelType::cstGroup, &oGroup, nullptr);
    EXPECT_EQ(TaskTriggerDetail(*pConn, nullptr), "Group: Gates");

    auto pDt = NewTaskTrigger(TTaskTriggerType::tttDateTime);
    // 4 March 2026, 05:06:07. The expected text comes from DateTimeToStr as well, so the test does
    // not depend on the date format in use.
    const TDateTime dt = EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);
    static_cast<TDateTimeTaskTrigger&>(*pDt).m_dtDateTime = dt;
    EXPECT_EQ(TaskTriggerDetail(*pDt, nullptr), DateTimeToStr(dt));

    EXPECT_EQ(TaskTriggerDetail(*NewTaskTrigger(TTaskTriggerType::tttAppStartedAndReady), nullptr), QString());
    EXPECT_EQ(TaskTriggerTypeName(TTaskTriggerType::tttAppStartedAndReady), "Application started and ready");
}

TEST(TaskActionDetail, TextsByKind)
{
    // Delays are written with the locale's decimal sign, so the expected texts are put together
    // with it.
    const QString sDec = QLocale().decimalPoint();
    auto prog = std::make_unique<TProgTaskAction>();
    prog->m_sProg = QStringLiteral("/usr/bin/notify");
    auto progArgs = std::make_unique<TProgTaskAction>();
    progArgs->m_sProg = QStringLiteral("/usr/bin/notify");
    progArgs->m_sArguments = QStringLiteral("-u low");
    auto tg = std::make_unique<TSendTgTaskAction>();
    tg->m_sTo = QStringLiteral("1001,1002");
    tg->m_sMessage = QStringLiteral("Door open");
    auto mail = std::make_unique<TEMailTaskAction>();
    mail->m_sSubject = QStringLiteral("Alarm");
    // Left as constructed: a new delay action lasts 10 seconds.
    auto delay10 = std::make_unique<TDelayTaskAction>();
    auto delay15 = std::make_unique<TDelayTaskAction>();
    // 1500 milliseconds are shown as seconds with two decimals, 1.50 where the decimal sign is a
    // point.
    delay15->m_nMilliseconds = 1500;
    auto backup = NewTaskAction(TTaskActionType::tatCreateBackup);
    struct TCase
    {
        // Borrowed; the unique_ptr variables above own the actions until the test ends.
        const TTaskAction* pAction;
        QString sExpected;
    } cases[] = {
        {prog.get(), "/usr/bin/notify"},
        {progArgs.get(), "/usr/bin/notify -u low"},
        {tg.get(), "1001,1002<<Door open"},
        {mail.get(), "Alarm"},
        {delay10.get(), "10" + sDec + "00 s"},
        {delay15.get(), "1" + sDec + "50 s"},
        {backup.get(), ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TaskActionDetail(*c.pAction), c.sExpected) << c.sExpected.toStdString();
}

// Five actions named by their program "1" .. "5".
TTaskActionList Numbered(int ACount)
{
    // Counting from 1 makes each name the item's original row number; ACount decides how many
    // there are.
    TTaskActionList oList;
    for (int i = 1; i <= ACount; ++i) {
        auto p = std::make_unique<TProgTaskAction>();
        p->m_sProg = QString::number(i);
        oList.Insert(-1, std::move(p));
    }
    return oList;
}

// Joins the program names in list order. The cast holds only for lists made by Numbered, and
// single-digit names keep the result readable.
QString Order(const TTaskActionList& AList)
{
    QString s;
    for (const auto& p : AList)
        s += static_cast<const TProgTaskAction&>(*p).m_sProg;
    return s;
}

TEST(MoveSelectedItems, DropsInFrontOfTheTargetRow)
{
    // Selected items leave their places and go in front of the target row in their old order. With
    // 1 and 3 selected and row 4 as target, 2, 4, 5 remain and the two land before 4, giving
    // 21345. When the order would not change, the result is false, as for 1 and 2 dropped in front
    // of 3.
    struct TCase
    {
        std::vector<int> aSelected; // rows from 1
        int nDropRow;               // from 1; 0: below the last row
        QString sExpected;
        bool fMoved;
    } cases[] = {
        {{1, 3}, 4, "21345", true},
        {{4, 5}, 1, "45123", true},
        {{2}, 0, "13452", true},
        {{1, 2}, 3, "12345", false},
        {{5}, 0, "12345", false},
        {{}, 2, "12345", false},
    };
    for (const TCase& c : cases) {
        TTaskActionList oList = Numbered(5);
        for (int n : c.aSelected)
            oList[n - 1]->SetSelected(true);
        const TTaskAction* pFirst = oList[0];
        // Rows count from 1 in the table and from 0 in the call, so 0 becomes -1, which means
        // below the last row.
        EXPECT_EQ(MoveSelectedItems(oList, c.nDropRow - 1), c.fMoved);
        EXPECT_EQ(Order(oList), c.sExpected);
        EXPECT_EQ(oList.Count(), 5);
        bool fStillThere = false;
        // Compares addresses, not names: a move has to keep the same objects, because others may
        // hold pointers to them.
        for (const auto& p : oList)
            fStillThere = fStillThere || p.get() == pFirst;
        EXPECT_TRUE(fStillThere) << "no item is freed by a move";
    }
}

class TaskItemViewDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings are a global pointer; the old one is kept and put back in TearDown so that
        // later tests do not see this fixture's object.
        m_pOldSettings = g_pAppSettings;
        g_pAppSettings = &m_oSettings;
        m_oList = Numbered(4);
        m_pData = std::make_unique<TTaskActViewData>(m_oList);
        m_pView = std::make_unique<TListView>();
        // The rows are rebuilt first and the selection is then set again from the items' own
        // flags, since row numbers may have changed.
        m_pData->OnUpdateAllView = [this](TVirtualListViewData*) {
            m_pView->UpdateView();
            m_pData->RestoreSelect(m_pView.get());
        };
        m_pView->SetViewData(m_pData.get());
        // Fatal mode ends the program at the first broken model rule, even if no expectation looks
        // at it.
        m_pTester = std::make_unique<QAbstractItemModelTester>(m_pView->model(),
                                                               QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override
    {
        // The tester watches the view's model and goes first. The view goes next, while the view
        // data it uses still exists.
        m_pTester.reset();
        m_pView.reset();
        g_pAppSettings = m_pOldSettings;
    }

    TAppSettings m_oSettings{true};
    TAppSettings* m_pOldSettings = nullptr;
    // Declared before m_pData, which is built over it, and therefore destroyed after it.
    TTaskActionList m_oList;
    std::unique_ptr<TTaskActViewData> m_pData;
    std::unique_ptr<TListView> m_pView;
    std::unique_ptr<QAbstractItemModelTester> m_pTester;
};

TEST_F(TaskItemViewDataTest, RowsShowIndexKindAndDetail)
{
    ASSERT_EQ(m_pView->GetItemCount(), 4);
    // Row 2 counted from 0 is the third action: the first "3" is its number in the table, the last
    // one its program name.
    const TListItem& rItem = m_pView->FetchRow(2);
    QStringList aCells{rItem.Caption};
    aCells << rItem.SubItems;
    EXPECT_EQ(aCells, (QStringList{"3", TaskActionTypeToStr(TTaskActionType::tatRunProg), "3"}));
}

TEST_F(TaskItemViewDataTest, SelectionMirrorsIntoTheItemsAndBack)
{
    // Rows 1 and 3 from 0 are the actions named 2 and 4.
    m_pView->SelectRows({1, 3}, 1);
    EXPECT_EQ(m_pData->SelectedCount(), 2);
    EXPECT_TRUE(m_oList[1]->Selected());
    EXPECT_TRUE(m_oList[3]->Selected());
    // A drop reorders the items; the rebuilt view selects them where they are now.
    ASSERT_TRUE(MoveSelectedItems(m_oList, 0));
    // Runs the OnUpdateAllView handler from SetUp, which brings the view in line with the
    // reordered list.
    m_pData->UpdateAllView();
    EXPECT_EQ(Order(m_oList), "2413");
    // The selection has followed the items from rows 1 and 3 to rows 0 and 1.
    EXPECT_TRUE(m_pView->IsRowSelected(0));
    EXPECT_TRUE(m_pView->IsRowSelected(1));
    EXPECT_FALSE(m_pView->IsRowSelected(2));
    // Clearing the view's selection must clear the items' flags too, or the next rebuild would
    // bring it back.
    m_pView->SelectRows({}, -1);
    EXPECT_EQ(m_pData->SelectedCount(), 0);
}

} // namespace
