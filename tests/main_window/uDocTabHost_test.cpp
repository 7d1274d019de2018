/*
 * Checks how the tab host opens, orders, saves and closes document tabs, using a real tab bar in a
 * shown window and small test pages. The host works through callbacks set by the fixture: one
 * makes the page, and the others collect idle flags, tell whether to ask before saving and count
 * failed saves. Answers to save questions are queued before the call that asks them, and TearDown
 * compares the number asked with the number used up. The tests then read the result from the
 * captions, the order of use and the pages' own counters.
 */
#include "main_window/uDocTabHost.h"

#include "main_window/uDocPage.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uSmartTabs.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// A page that records what the host asks of it and can be told to fail.
class TTestDocPage : public TDocPage
{
public:
    explicit TTestDocPage(TDocTabType AType) : m_nType(AType)
    {
        // A real control that can take the focus, for the test that returns to a tab. The page
        // owns it as its Qt parent.
        m_pEdit = new QLineEdit(this);
        (new QVBoxLayout(this))->addWidget(m_pEdit);
    }
    // The host calls this while it adds the tab, so m_fThrowOnInit has to be set as soon as the
    // page is made. The fixture's OnCreatePage does that.
    void Init(TDocTabParam) override
    {
        if (m_fThrowOnInit)
            throw std::runtime_error("cannot show it");
    }
    QString GetTabName() override { return m_sName; }
    bool GetModifiedFlag() override { return m_fModified; }
    bool GetStatusInfo(TDocStatusInfo&) override { return false; }
    void Save() override
    {
        // Throws before the counter and the modified flag are touched, so a page whose save failed
        // still counts as modified.
        if (m_fSaveFails)
            throw std::runtime_error("disk full");
        ++m_nSaves;
        m_fModified = false;
    }
    void OnTabOpen(bool AAuto) override { m_sLog << QStringLiteral("open %1").arg(AAuto); }
    // The page saves itself on closing, and only if it is asked to and has changes. An exception
    // from Save() passes straight on to the host, which then has to keep the tab.
    void OnTabClose(bool ASave, bool) override
    {
        if (ASave && m_fModified)
            Save();
        m_sLog << QStringLiteral("close %1").arg(ASave);
    }

    TDocTabType m_nType;
    QString m_sName = QStringLiteral("page");
    bool m_fModified = false;
    bool m_fSaveFails = false;
    bool m_fThrowOnInit = false;
    int m_nSaves = 0;
    QStringList m_sLog;
    QLineEdit* m_pEdit = nullptr;
};

// Owns the window, the host and a record of the pages made. Each test gets its own set, with the
// questions and their answers kept outside the fixture.
class DocTabHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pWindow = std::make_unique<QWidget>();
        m_pWindow->resize(800, 500);
        auto* layout = new QVBoxLayout(m_pWindow.get());
        m_pBar = new TSmartTabBar(m_pWindow.get());
        m_pPanel = new QWidget(m_pBar);
        auto* barLayout = new QVBoxLayout(m_pBar);
        barLayout->addWidget(m_pPanel);
        layout->addWidget(m_pBar);
        // The host gets plain pointers to the bar and the panel, which belong to the window.
        m_pHost = std::make_unique<TDocTabHost>(m_pBar, m_pPanel);
        // Stands in for the program's page makers. Each page is recorded in order of creation, and
        // the failure flag is set before the host can call Init().
        m_pHost->OnCreatePage = [this](TDocTabType AType) -> QWidget* {
            auto* page = new TTestDocPage(AType);
            page->m_fThrowOnInit = m_fNextInitThrows;
            m_oPages.push_back(page);
            return page;
        };
        // Flags are added up, so a test sets m_nIdle to 0 just before the step it wants to
        // measure.
        m_pHost->OnIdleFlags = [this](uint32_t AFlags) { m_nIdle |= AFlags; };
        m_pHost->OnCanConfirmSaveClosing = [this] { return m_fConfirm; };
        SetShowUnanswered(false);
        // A failed save arrives here and not as an exception from the closing call, so the tests
        // check the return value together with this counter.
        m_pHost->OnSaveError = [this](const std::exception_ptr&) { ++m_nSaveErrors; };
        m_pWindow->show();
    }
    void TearDown() override
    {
        // The host goes first, because it works on the bar and the panel that the window is about
        // to delete.
        m_pHost.reset();
        m_pWindow.reset();
        // Questions asked must equal answers used: with two queued and none left, two were asked.
        // A question nobody queued an answer for makes the left side larger and fails the test.
        EXPECT_EQ(int(AskedTexts().size()), m_nQueued - PendingAnswers()) << "an unexpected question";
        // The queue outlives the fixture while m_nQueued starts at 0 again, so leftovers would
        // upset the next test's count.
        ResetNextAnswers();
    }

    // Queues the answers of the next save questions.
    void Answer(const std::vector<TMsgBoxResult>& AAnswers)
    {
        for (TMsgBoxResult answer : AAnswers)
            SetNextAnswer(answer);
        m_nQueued += int(AAnswers.size());
    }
    // Whether each save question asked since the last ForgetAsked offered "No to All".
    std::vector<bool> NoToAllOffered() const
    {
        std::vector<bool> result;
        for (size_t i = m_nAskedBase; i < AskedButtons().size(); ++i)
            result.push_back(AskedButtons()[i] == TMsgBoxButtons::YesNoNoToAllCancel);
        return result;
    }
    // Moves the starting point instead of erasing the record, because TearDown still needs the
    // full number of questions.
    void ForgetAsked() { m_nAskedBase = AskedButtons().size(); }

    // Opens a tab and returns its page.
    TTestDocPage* Open(TDocTabType AType, const QString& AName, bool ASelect = true)
    {
        // The page is named only after the tab exists, so the caption has to be refreshed by hand.
        // If Init() throws, the exception leaves from here, and the name and caption steps are not
        // reached.
        m_pHost->AddTab(AType, {}, false, ASelect);
        m_oPages.back()->m_sName = AName;
        m_pHost->UpdateTabCaption(m_pHost->FindByPage(m_oPages.back())->m_pTab);
        return m_oPages.back();
    }
    // The captions in bar order.
    QStringList Captions() const
    {
        QStringList result;
        for (int i = 0; i < m_pHost->TabCount(); ++i)
            result << m_pHost->GetTabData(i)->m_pTab->Caption();
        return result;
    }
    QString Current() const
    {
        const TDocTabData* record = m_pHost->CurrTabData();
        return record ? record->m_pTab->Caption() : QString();
    }
    QStringList RecentOrder() const
    {
        // Runs from the least recently used tab to the most recently used one, so after normal use
        // the current tab is last.
        QStringList result;
        for (const TSmartTab* tab : m_pHost->RecentTabs())
            result << tab->Caption();
        return result;
    }

    std::unique_ptr<QWidget> m_pWindow;
    TSmartTabBar* m_pBar = nullptr;
    QWidget* m_pPanel = nullptr;
    std::unique_ptr<TDocTabHost> m_pHost;
    // An entry turns null when its page is deleted but keeps its place, so the index stays the
    // order of creation even after tabs have been closed or inserted in between.
    std::vector<QPointer<TTestDocPage>> m_oPages;
    int m_nQueued = 0;
    size_t m_nAskedBase = 0;
    uint32_t m_nIdle = 0;
    int m_nSaveErrors = 0;
    bool m_fConfirm = true;
    bool m_fNextInitThrows = false;
};

// Names follow the order of creation and positions follow the selection. B is made third while
// conn is selected, so it stands at position 1 but is called frame_3.
TEST_F(DocTabHostTest, FramesAreNamedOnceAndNewTabsFollowTheSelectedTab)
{
    Open(TDocTabType::DocTabConnect, "conn");
    Open(TDocTabType::DocTabConverter, "A");
    m_pHost->SelectTab(0);
    Open(TDocTabType::DocTabController, "B");
    EXPECT_EQ(Captions(), QStringList({"conn", "B", "A"}));
    EXPECT_EQ(m_oPages[0]->objectName(), "frame_1");
    EXPECT_EQ(m_oPages[2]->objectName(), "frame_3");
    // The icon index is the type's value less one.
    EXPECT_EQ(m_pHost->GetTabData(1)->m_pTab->ImageIndex(), int(TDocTabType::DocTabController) - 1);

    // After B is closed two tabs are left, but the next name is frame_4 and not frame_3: the
    // number counts pages made, not pages open.
    ASSERT_TRUE(m_pHost->CloseTab(1, true, true, false));
    Open(TDocTabType::DocTabTasks, "C");
    EXPECT_EQ(m_oPages.back()->objectName(), "frame_4") << "names are never reused";
    // The undefined type gives -1 and no tab.
    EXPECT_EQ(m_pHost->AddTab(TDocTabType::DocTabUndef, {}, false, true), -1);
}

TEST_F(DocTabHostTest, WithoutASelectedTabNewTabsAreAppendedAndLeastRecent)
{
    Open(TDocTabType::DocTabConverter, "A", false);
    Open(TDocTabType::DocTabConverter, "B", false);
    EXPECT_EQ(Captions(), QStringList({"A", "B"}));
    EXPECT_EQ(Current(), "A") << "the bar selects its first tab by itself";

    Open(TDocTabType::DocTabConverter, "C", false);
    // C goes in directly after A, which is current, and so pushes B to the end, although C was not
    // selected itself.
    EXPECT_EQ(Captions(), QStringList({"A", "C", "B"}));
    EXPECT_EQ(RecentOrder().front(), "C") << "a tab opened unselected is the least recent";
    EXPECT_EQ(Current(), "A");
    EXPECT_TRUE(m_oPages[0]->isVisible());
    EXPECT_FALSE(m_oPages[2]->isVisible());
}

// The order of use is A, B, C with C current. "Next" goes back through it to B and A, then wraps
// from the least recent to the most recent, C. While the selection mode is on the order stays
// frozen; otherwise each step would move the visited tab to the end and the walk would swing
// between two tabs.
TEST_F(DocTabHostTest, NextTabWithCtrlHeldWalksTheOrderOfUse)
{
    Open(TDocTabType::DocTabConverter, "A");
    Open(TDocTabType::DocTabConverter, "B");
    Open(TDocTabType::DocTabConverter, "C");
    EXPECT_EQ(RecentOrder(), QStringList({"A", "B", "C"}));

    m_pHost->SetTabSelMode(true);
    QStringList walked;
    for (int i = 0; i < 3; ++i) {
        m_pHost->SelectNextTab(true);
        walked << Current();
    }
    EXPECT_EQ(walked, QStringList({"B", "A", "C"}));
    EXPECT_EQ(RecentOrder(), QStringList({"A", "B", "C"})) << "not reordered while Ctrl is held";

    // Two more steps lead from C through B to A. Leaving the mode then counts as one use of A,
    // which moves to the end: B, C, A.
    m_pHost->SelectNextTab(true);
    m_pHost->SelectNextTab(true);
    ASSERT_EQ(Current(), "A");
    m_pHost->SetTabSelMode(false);
    EXPECT_EQ(RecentOrder(), QStringList({"B", "C", "A"}));
    // With the mode off a single step goes from A to C, the one used before it, and the order
    // changes at once to B, A, C.
    m_pHost->SelectNextTab(true);
    EXPECT_EQ(Current(), "C");
    EXPECT_EQ(RecentOrder(), QStringList({"B", "A", "C"}));
    m_pHost->SelectPrevTab(true);
    EXPECT_EQ(Current(), "B") << "previous wraps from the most recent to the least recent";
}

TEST_F(DocTabHostTest, NextAndPrevFollowTheBarOrderWithoutRecentUse)
{
    Open(TDocTabType::DocTabConverter, "A");
    Open(TDocTabType::DocTabConverter, "B");
    Open(TDocTabType::DocTabConverter, "C");
    struct Step
    {
        bool next;
        const char* expected;
    };
    // Starts with C current, the last tab in the bar. Next wraps to A and goes on to B; previous
    // returns to A and then wraps to C.
    const Step steps[] = {{true, "A"}, {true, "B"}, {false, "A"}, {false, "C"}};
    for (const Step& step : steps) {
        step.next ? m_pHost->SelectNextTab(false) : m_pHost->SelectPrevTab(false);
        EXPECT_EQ(Current(), step.expected);
    }
}

TEST_F(DocTabHostTest, ClosingAModifiedTabAsksAndSavesAsAnswered)
{
    struct Case
    {
        bool confirm;
        std::vector<TMsgBoxResult> answers;
        bool closed;
        int saves;
    };
    const Case cases[] = {
        {true, {TMsgBoxResult::Yes}, true, 1},
        {true, {TMsgBoxResult::No}, true, 0},
        {true, {TMsgBoxResult::Cancel}, false, 0},
        {false, {}, true, 1}, // "Do not ask": saved without a question
    };
    for (const Case& c : cases) {
        // A guarded pointer, so that the deletion of the page can be seen from here as null.
        QPointer<TTestDocPage> page = Open(TDocTabType::DocTabFacility, "F");
        page->m_fModified = true;
        m_fConfirm = c.confirm;
        Answer(c.answers);
        // The new tab follows the selected one and is therefore the last, at count - 1. The
        // cancelled case leaves its tab open, so the case after it starts with one tab and closes
        // index 1.
        const int count = m_pHost->TabCount();
        EXPECT_EQ(m_pHost->CloseTab(count - 1, true, true, false), c.closed);
        EXPECT_EQ(m_pHost->TabCount(), c.closed ? count - 1 : count);
        if (c.closed) {
            // The page may be deleted after CloseTab() has returned, so the test waits for it
            // instead of checking at once.
            EXPECT_TRUE(WaitFor([&] { return page == nullptr; })) << "the frame is freed with its tab";
            EXPECT_EQ(m_pHost->FindByPage(page), nullptr);
        } else {
            // After Cancel nothing may have happened to the page: no save, and its changes still
            // marked.
            EXPECT_EQ(page->m_nSaves, c.saves);
            EXPECT_TRUE(page->m_fModified);
        }
        EXPECT_EQ(PendingAnswers(), 0);
    }
}

TEST_F(DocTabHostTest, CloseAllAsksEveryModifiedTabUnlessNoToAll)
{
    Open(TDocTabType::DocTabConnect, "conn");
    TTestDocPage* a = Open(TDocTabType::DocTabConverter, "A");
    TTestDocPage* b = Open(TDocTabType::DocTabConverter, "B");
    a->m_fModified = b->m_fModified = true;

    // One answer for each modified tab, used in the order of the questions. A plain No settles
    // only the tab it was asked for.
    Answer({TMsgBoxResult::No, TMsgBoxResult::Yes});
    EXPECT_TRUE(m_pHost->CloseAllDocTabButConnect(true, nullptr));
    EXPECT_EQ(NoToAllOffered(), std::vector<bool>({true, true})) << "No for the first still asks for the second";
    EXPECT_EQ(Captions(), QStringList({"conn"}));

    a = Open(TDocTabType::DocTabConverter, "A");
    b = Open(TDocTabType::DocTabConverter, "B");
    a->m_fModified = b->m_fModified = true;
    ForgetAsked();
    // A single answer for two modified tabs: after No to All the other one closes without a
    // question. A second question would also be caught by the count in TearDown.
    Answer({TMsgBoxResult::NoToAll});
    EXPECT_TRUE(m_pHost->CloseAllDocTabButConnect(true, nullptr));
    EXPECT_EQ(NoToAllOffered().size(), 1u);
    EXPECT_EQ(Captions(), QStringList({"conn"}));

    a = Open(TDocTabType::DocTabConverter, "A");
    b = Open(TDocTabType::DocTabConverter, "B");
    b->m_fModified = true;
    ForgetAsked();
    // Cancel gives up the whole operation. A had nothing to save, and it stays open too.
    Answer({TMsgBoxResult::Cancel});
    EXPECT_FALSE(m_pHost->CloseAllDocTabButConnect(true, nullptr));
    EXPECT_EQ(NoToAllOffered(), std::vector<bool>({false})) << "one modified tab: no No to All";
    EXPECT_EQ(Captions(), QStringList({"conn", "A", "B"}));

    m_pHost->SelectTab(1);
    Answer({TMsgBoxResult::Yes});
    // The second argument names a tab to keep besides the connection tab. B is still modified
    // after the Cancel above, so it is asked for once more and closes after Yes.
    EXPECT_TRUE(m_pHost->CloseAllDocTabButConnect(true, m_pHost->GetTabData(1)->m_pTab));
    EXPECT_EQ(Captions(), QStringList({"conn", "A"}));
}

TEST_F(DocTabHostTest, APageThatCannotSaveKeepsItsTabAndStopsCloseAll)
{
    Open(TDocTabType::DocTabConnect, "conn");
    TTestDocPage* a = Open(TDocTabType::DocTabConverter, "A");
    TTestDocPage* b = Open(TDocTabType::DocTabConverter, "B");
    b->m_fModified = true;
    b->m_fSaveFails = true;
    // With questions switched off the close goes straight to saving, which is the step that fails
    // here.
    m_fConfirm = false;

    EXPECT_FALSE(m_pHost->CloseAllDocTabButConnect(true, nullptr));
    EXPECT_EQ(m_nSaveErrors, 1);
    EXPECT_EQ(Captions(), QStringList({"conn", "A", "B"})) << "the close stopped at the failing page";
    EXPECT_TRUE(b->m_fModified);
    EXPECT_TRUE(a != nullptr);

    EXPECT_FALSE(m_pHost->CloseTab(2, true, true, false));
    EXPECT_EQ(m_nSaveErrors, 2);
    // Without saving, the page's OnTabClose() skips Save(), so nothing can throw and the changes
    // are dropped.
    EXPECT_TRUE(m_pHost->CloseTab(2, false, false, false)) << "closing without saving still works";
}

// The connection tab can never be closed from the menu, so it does not count as something to
// close. "All but the selected" therefore needs a further tab that is neither the selected one nor
// the connection tab.
TEST_F(DocTabHostTest, TabMenuEnablingRules)
{
    Open(TDocTabType::DocTabConnect, "conn");
    TTestDocPage* a = Open(TDocTabType::DocTabConverter, "A");
    EXPECT_TRUE(m_pHost->CanCloseSelected());
    EXPECT_FALSE(m_pHost->CanCloseAllButSelected()) << "only the connection tab and the selected one";
    EXPECT_TRUE(m_pHost->CanCloseAll());
    EXPECT_FALSE(m_pHost->CanSaveSelected());
    // The flag is changed on the page without telling the host, so the checks below show that the
    // host asks the page each time.
    a->m_fModified = true;
    EXPECT_TRUE(m_pHost->CanSaveSelected());
    EXPECT_TRUE(m_pHost->AnyDocModified());

    // With the connection tab selected, A becomes the other tab that can be closed, so the two
    // answers swap.
    m_pHost->SelectTab(0);
    EXPECT_FALSE(m_pHost->CanCloseSelected());
    EXPECT_FALSE(m_pHost->CanCloseCurrent());
    EXPECT_TRUE(m_pHost->CanCloseAllButSelected());
    EXPECT_TRUE(m_pHost->CanFileCloseAll());

    Open(TDocTabType::DocTabConverter, "B");
    EXPECT_TRUE(m_pHost->CanCloseAllButSelected());
}

// The connection page's changes do not make AnyDocModified() true, but Save All still saves them.
// With both pages modified, each is saved once.
TEST_F(DocTabHostTest, TheConnectionTabsModifiedStateLeavesSaveAllAlone)
{
    TTestDocPage* conn = Open(TDocTabType::DocTabConnect, "conn");
    TTestDocPage* a = Open(TDocTabType::DocTabConverter, "A");
    conn->m_fModified = true;
    EXPECT_FALSE(m_pHost->AnyDocModified());
    a->m_fModified = true;
    m_pHost->DoSaveAll();
    EXPECT_EQ(a->m_nSaves, 1);
    EXPECT_EQ(conn->m_nSaves, 1) << "Save All saves every modified page";
    // Save works on the current tab, A, which Save All has just left unmodified, so its counter
    // stays at 1.
    m_pHost->DoSave();
    EXPECT_EQ(a->m_nSaves, 1) << "Save skips an unmodified page";
}

TEST_F(DocTabHostTest, MiddleClickClosesAnyTabButTheConnectionTab)
{
    Open(TDocTabType::DocTabConnect, "conn");
    Open(TDocTabType::DocTabConverter, "A");
    // The tab rectangles are read right after this, so the bar has to be laid out first. An empty
    // rectangle would make the clicks below miss their tabs.
    m_pBar->Relayout();
    const QRect connRect = m_pHost->GetTabData(0)->m_pTab->DisplayRect();
    const QRect aRect = m_pHost->GetTabData(1)->m_pTab->DisplayRect();
    ASSERT_FALSE(connRect.isEmpty());

    m_pHost->TabBarMouseDown(Qt::MiddleButton, Qt::NoModifier, connRect.center().x(), connRect.center().y());
    // A middle click with Shift held must do nothing, even on a tab that can be closed.
    m_pHost->TabBarMouseDown(Qt::MiddleButton, Qt::ShiftModifier, aRect.center().x(), aRect.center().y());
    EXPECT_EQ(m_pHost->TabCount(), 2);
    m_pHost->TabBarMouseDown(Qt::MiddleButton, Qt::NoModifier, aRect.center().x(), aRect.center().y());
    EXPECT_EQ(Captions(), QStringList({"conn"}));
    EXPECT_EQ(Current(), "conn") << "closing the current tab selects the one before it";
}

// The bar holds conn, A and B at 0, 1 and 2. Both searches include the start index: forward from 2
// finds 2, backward from 1 finds 1. A start past the end finds nothing, and -1 makes the backward
// search begin at the last tab.
TEST_F(DocTabHostTest, FindTabByTypeLimits)
{
    Open(TDocTabType::DocTabConnect, "conn");
    Open(TDocTabType::DocTabConverter, "A");
    Open(TDocTabType::DocTabConverter, "B");
    struct Case
    {
        bool reverse;
        TDocTabType type;
        int start;
        int expected;
    };
    const Case cases[] = {
        {false, TDocTabType::DocTabConverter, 0, 1}, {false, TDocTabType::DocTabConverter, 2, 2},
        {false, TDocTabType::DocTabConverter, 3, -1}, {false, TDocTabType::DocTabTasks, 0, -1},
        {true, TDocTabType::DocTabConverter, -1, 2}, {true, TDocTabType::DocTabConverter, 1, 1},
        {true, TDocTabType::DocTabConnect, -1, 0},
    };
    for (const Case& c : cases) {
        const int found = c.reverse ? m_pHost->RFindTabByType(c.type, c.start) : m_pHost->FindTabByType(c.type, c.start);
        EXPECT_EQ(found, c.expected) << "reverse " << c.reverse << " start " << c.start;
    }
}

TEST_F(DocTabHostTest, ChangesReportedByAFrameWithoutATabAreIgnored)
{
    TTestDocPage* a = Open(TDocTabType::DocTabController, "A");
    TTestDocPage* b = Open(TDocTabType::DocTabFacility, "B");
    TDocTabData* recordA = m_pHost->FindByPage(a);
    a->m_sName = "A2";
    a->m_fModified = true;
    // Opening the tabs has raised flags of its own, so the sum starts again here.
    m_nIdle = 0;
    m_pHost->CallTabChange(a, true, true, true);
    EXPECT_EQ(recordA->m_pTab->DisplayCaption(), "A2*");
    // A is in the background, so the report marks the tab and the key format but leaves the status
    // text flag out. That flag is for the current tab only, as the next steps show with A and B.
    EXPECT_EQ(m_nIdle, TDocTabHost::ifTabModified | TDocTabHost::ifKeyFormat);

    m_nIdle = 0;
    m_pHost->DocTabStatusChange(recordA);
    EXPECT_EQ(m_nIdle, 0u) << "A is not current";
    m_pHost->DocTabStatusChange(m_pHost->FindByPage(b));
    EXPECT_EQ(m_nIdle, TDocTabHost::ifStatusText);

    // A widget the host never made has no tab record, so the report must end without raising a
    // flag.
    QWidget stranger;
    m_nIdle = 0;
    m_pHost->CallTabChange(&stranger, true, true, true);
    EXPECT_EQ(m_nIdle, 0u);
}

TEST_F(DocTabHostTest, TheWindowCaptionNamesTheCurrentTab)
{
    // Without a current tab the caption is the program's name alone.
    EXPECT_EQ(MainWindowCaption("Brelvane", nullptr), "Brelvane");
    TTestDocPage* facility = Open(TDocTabType::DocTabFacility, "Office");
    facility->m_fModified = true;
    EXPECT_EQ(MainWindowCaption("Brelvane", m_pHost->CurrTabData()), "Brelvane - Office") << "only controller tabs mark changes";
    TTestDocPage* controller = Open(TDocTabType::DocTabController, "Door 1");
    EXPECT_EQ(MainWindowCaption("Brelvane", m_pHost->CurrTabData()), "Brelvane - Door 1");
    controller->m_fModified = true;
    // The window caption puts a space before the star, unlike the tab's own caption, where it
    // follows the name directly.
    EXPECT_EQ(MainWindowCaption("Brelvane", m_pHost->CurrTabData()), "Brelvane - Door 1 *");
}

TEST_F(DocTabHostTest, AFailingPageLeavesNoHalfMadeTab)
{
    Open(TDocTabType::DocTabConnect, "conn");
    m_fNextInitThrows = true;
    // Calls AddTab() directly, because the exception is expected to reach the caller. The host
    // must first have undone its part: the tab, its record and its place in the order of use all
    // have to go, and the page is deleted.
    EXPECT_THROW(m_pHost->AddTab(TDocTabType::DocTabConverter, {}, false, true), std::runtime_error);
    EXPECT_EQ(m_pHost->TabCount(), 1);
    EXPECT_EQ(m_pHost->DocTabs().size(), 1u);
    EXPECT_EQ(m_pHost->RecentTabs().size(), 1u);
    EXPECT_TRUE(WaitFor([&] { return m_oPages.back() == nullptr; }));
}

TEST_F(DocTabHostTest, ReturningToATabRefocusesItsControlUnlessItIsGone)
{
    // A control only gets the keyboard focus in the active window, so the window is activated
    // before the first wait.
    m_pWindow->activateWindow();
    TTestDocPage* a = Open(TDocTabType::DocTabConverter, "A");
    a->m_pEdit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return a->m_pEdit->hasFocus(); }));
    TTestDocPage* b = Open(TDocTabType::DocTabConverter, "B");
    // The control that had the focus is remembered when its tab is left, here by opening B, and
    // gets the focus back on return.
    EXPECT_EQ(m_pHost->FindByPage(a)->m_hActiveCtrl, a->m_pEdit);
    m_pHost->SelectTab(0);
    EXPECT_TRUE(WaitFor([&] { return a->m_pEdit->hasFocus(); }));

    b->m_pEdit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return b->m_pEdit->hasFocus(); }));
    m_pHost->SelectTab(1);
    m_pHost->SelectTab(0);
    // Deleted while A is current, after the host has left B, so the control it would return to no
    // longer exists when B is selected again.
    delete b->m_pEdit;
    m_pHost->SelectTab(1); // the remembered control is gone: nothing to focus, no crash
    EXPECT_EQ(Current(), "B");
}

} // namespace
