/*
 * Runs the tab, close, save and exit actions against a real TDocTabHost with three pages. SetUp
 * binds the actions to the host and opens conn, A and B, which leaves B current. The pages count
 * their saves and the closes that lose changes, and TearDown fails a test in which a question was
 * asked.
 */
#include "main_window/uMainTabActions.h"

#include "main_window/uDocPage.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainActions.h"
#include "ui_kit/uNextAnswer.h"
#include "ui_kit/uSmartTabs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QVBoxLayout>

namespace {

class TTabActionPage : public TDocPage
{
public:
    QString GetTabName() override { return m_sName; }
    bool GetModifiedFlag() override { return m_fModified; }
    void Save() override
    {
        ++m_nSaves;
        m_fModified = false;
    }
    // A saving close clears the modified flag first, so only a close that loses changes is
    // counted. The counter belongs to the fixture and can be read after the tab is gone.
    void OnTabClose(bool ASave, bool) override
    {
        if (ASave && m_fModified)
            Save();
        if (m_pClosedUnsaved && m_fModified)
            ++*m_pClosedUnsaved;
    }

    QString m_sName;
    bool m_fModified = false;
    int m_nSaves = 0;
    int* m_pClosedUnsaved = nullptr;
};

class MainTabActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pBar = new TSmartTabBar(&m_oWindow);
        auto* panel = new QWidget(m_pBar);
        (new QVBoxLayout(m_pBar))->addWidget(panel);
        m_pHost = std::make_unique<TDocTabHost>(m_pBar, panel);
        // Must be set before the first AddTab. Pages are kept in creation order: m_oPages[1] is A
        // and m_oPages[2] is B.
        m_pHost->OnCreatePage = [this](TDocTabType) {
            auto* page = new TTabActionPage;
            page->m_pClosedUnsaved = &m_nClosedUnsaved;
            m_oPages.push_back(page);
            return page;
        };
        SetShowUnanswered(false);
        m_pHost->OnCanConfirmSaveClosing = [] { return false; };
        m_pActions = std::make_unique<TMainActions>(&m_oWindow);
        m_pActions->OnCurrentTab = [this] { return m_pHost->CurrTabData(); };
        // The setting is read through a callback, so a test can switch m_fRecentUse between two
        // triggers.
        BindMainTabActions(*m_pActions, *m_pHost, {[this] { return m_fRecentUse; }, [this] { ++m_nExits; }});
        m_oWindow.show();
        // The page list is empty only in the first pass, so conn becomes the connection tab. A
        // page gets its name after AddTab has made it, so the caption is refreshed here.
        for (const char* name : {"conn", "A", "B"}) {
            m_pHost->AddTab(m_oPages.empty() ? TDocTabType::DocTabConnect : TDocTabType::DocTabConverter, {}, false, true);
            m_oPages.back()->m_sName = QString::fromLatin1(name);
            m_pHost->UpdateTabCaption(m_pHost->CurrTabData()->m_pTab);
        }
    }
    void TearDown() override
    {
        EXPECT_TRUE(AskedTexts().isEmpty()) << "no question expected";
        ResetNextAnswers();
    }
    QString Current() const { return m_pHost->CurrTabData()->m_pTab->Caption(); }
    QAction* Act(TMyActionKind AKind) const { return m_pActions->Action(AKind); }

    QWidget m_oWindow;
    TSmartTabBar* m_pBar = nullptr;
    // Members are destroyed in reverse order: the actions go before the host their callbacks use,
    // and the window that owns the bar goes last.
    std::unique_ptr<TDocTabHost> m_pHost;
    std::unique_ptr<TMainActions> m_pActions;
    std::vector<TTabActionPage*> m_oPages;
    bool m_fRecentUse = true;
    int m_nExits = 0;
    int m_nClosedUnsaved = 0;
};

TEST_F(MainTabActionsTest, TabActionsSelectAsTheSettingSays)
{
    // Tabs in bar order: conn, A, B (each opened after the selected one); used conn, A, B.
    Act(TMyActionKind::maTab1)->trigger();
    EXPECT_EQ(Current(), "conn");
    Act(TMyActionKind::maTab9)->trigger();
    EXPECT_EQ(Current(), "conn") << "no ninth tab";
    // Selecting conn made the order of use conn, B, A, so B is next; bar order would give A.
    Act(TMyActionKind::maNextTab)->trigger();
    EXPECT_EQ(Current(), "B") << "the tab used before the connection tab";
    m_fRecentUse = false;
    Act(TMyActionKind::maNextTab)->trigger();
    EXPECT_EQ(Current(), "conn") << "bar order wraps";
}

TEST_F(MainTabActionsTest, CloseAndSaveActionsFollowTheCurrentTab)
{
    m_pActions->UpdateAll();
    EXPECT_TRUE(Act(TMyActionKind::maFileClose)->isEnabled());
    EXPECT_TRUE(Act(TMyActionKind::maFileCloseAll)->isEnabled());
    EXPECT_FALSE(Act(TMyActionKind::maFileSaveAll)->isEnabled());
    // A is modified while B is current, so the action has to look beyond the current page.
    m_oPages[1]->m_fModified = true;
    m_pActions->UpdateAll();
    EXPECT_TRUE(Act(TMyActionKind::maFileSaveAll)->isEnabled());
    Act(TMyActionKind::maFileSaveAll)->trigger();
    EXPECT_EQ(m_oPages[1]->m_nSaves, 1);

    Act(TMyActionKind::maTab1)->trigger();
    m_pActions->UpdateAll();
    EXPECT_FALSE(Act(TMyActionKind::maFileClose)->isEnabled()) << "the connection tab";
    Act(TMyActionKind::maFileClose)->trigger();
    EXPECT_EQ(m_pHost->TabCount(), 3);
}

TEST_F(MainTabActionsTest, ExitWithoutSavingClosesEveryDocumentUnsaved)
{
    // A save on the way out would clear both flags and leave m_nClosedUnsaved at 0.
    m_oPages[1]->m_fModified = m_oPages[2]->m_fModified = true;
    Act(TMyActionKind::maAppExitWS)->trigger();
    EXPECT_EQ(m_pHost->TabCount(), 1);
    EXPECT_EQ(m_nClosedUnsaved, 2);
    EXPECT_EQ(m_nExits, 1);
}

} // namespace
