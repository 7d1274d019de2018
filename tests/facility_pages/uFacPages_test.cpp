// The sub-pages of a facility tab without the tab's widget: creation on first selection, what reaches
// the created sub-pages (never the others), the window's status bar and tab name, the jumps, the
// remembered page and the page list's measures.

#include "support/gui/SubPageDoubles.h"

#include "facility_pages/uFacPages.h"
#include "foundation/uAppSettings.h"
#include "main_window/uPageListFrame.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives TFacPages with two callbacks and a test host in place of the tab's widget. Sub-page
// events, creation and showing included, go into m_oLog in the order they happen, while calls on
// the window land in m_oHost.m_aCalls; a test can check order within either list but not between
// them. Take() hands over the logged entries and starts the log afresh.
class FacPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stands for the tab's page factory. The returned data carries raw pointers, and m_aFrames
        // keeps the ownership, so a page lives as long as the fixture.
        m_oPages.OnCreatePage = [this](int AP) {
            m_oLog.Add(AP, QStringLiteral("created"));
            TFacTabData data;
            if (AP == int(TFacPageN::fpAreas)) {
                // An empty frame: a page not built yet offers no interface.
                m_aFrames[size_t(AP)] = std::make_unique<QWidget>();
                data.m_pPage = m_aFrames[size_t(AP)].get();
                return data;
            }
            // One object serves as frame and as all three interfaces, so a call is logged under
            // the same page number whichever way it arrives. The last argument is false for the
            // employees page, which makes it refuse cards.
            auto page = std::make_unique<TRecordingFacPage>(m_oLog, AP, AP != int(TFacPageN::fpEmployees));
            data.m_pPage = page.get();
            data.m_iTab = page.get();
            data.m_iCards = page.get();
            data.m_iItems = page.get();
            // The typed pointer has to be kept before the move below empties page.
            m_aRecPages[size_t(AP)] = page.get();
            m_aFrames[size_t(AP)] = std::move(page);
            return data;
        };
        m_oPages.OnShowPage = [this](int AP, bool AShow) {
            m_oLog.Add(AP, AShow ? QStringLiteral("shown") : QStringLiteral("hidden"));
        };
    }

    TFacTestHost m_oHost;
    QWidget m_oTabPage;
    TFacPages m_oPages{m_oHost, &m_oTabPage};
    TSubPageCallLog m_oLog;
    std::array<std::unique_ptr<QWidget>, kFacPageCount> m_aFrames;
    std::array<TRecordingFacPage*, kFacPageCount> m_aRecPages{};
};

TEST_F(FacPagesTest, APageIsCreatedOnItsFirstSelectionAndOnlyShownAfterwards)
{
    m_oPages.SelectPage(2);
    EXPECT_EQ(m_oLog.Take(), (QStringList{"2 created", "2 Init", "2 shown", "2 UpdateMainStatusBar"}));
    EXPECT_EQ(m_oHost.m_aCalls, QStringList{}) << "no page was shown before: nothing to clear";

    m_oPages.SelectPage(0);
    // The new page is created and initialised while the old one is still showing; the old one is
    // then hidden before the new one appears.
    EXPECT_EQ(m_oLog.Take(), (QStringList{"0 created", "0 Init", "2 hidden", "0 shown", "0 UpdateMainStatusBar"}));
    EXPECT_EQ(m_oHost.m_aCalls, QStringList{"count 0/-1"}) << "the count of the page left is cleared";

    m_oHost.m_aCalls.clear();
    m_oPages.SelectPage(2);
    EXPECT_EQ(m_oLog.Take(), (QStringList{"0 hidden", "2 shown", "2 UpdateMainStatusBar"})) << "made once";
    m_oPages.SelectPage(2);
    EXPECT_TRUE(m_oLog.Take().isEmpty()) << "the selected page again: nothing";

    m_oPages.SelectPage(-1);
    EXPECT_EQ(m_oLog.Take(), QStringList{"2 hidden"});
    EXPECT_EQ(m_oPages.CurrPageN(), -1);
    EXPECT_EQ(m_oHost.m_aCalls.last(), QStringLiteral("count 0/-1")) << "no page: the count cleared";

    // A tab in the background touches neither the status bar nor the tool bar.
    m_oHost.m_fFocused = false;
    m_oHost.m_aCalls.clear();
    m_oPages.SelectPage(1);
    // Without focus the page is still created, initialised and shown; what drops out is the
    // UpdateMainStatusBar entry seen earlier.
    EXPECT_EQ(m_oLog.Take(), (QStringList{"1 created", "1 Init", "1 shown"}));
    EXPECT_TRUE(m_oHost.m_aCalls.isEmpty());
    // Page numbers outside the list are never shown.
    m_oPages.SelectPage(6);
    m_oPages.SelectPage(-2);
    // Page 1 stays current: 6 and -2 are ignored, whereas -1 would have deselected it.
    EXPECT_EQ(m_oPages.CurrPageN(), 1);
}

TEST_F(FacPagesTest, TheWindowsCallsReachOnlyCreatedSubPagesAndTheCurrentOnesOnlyIt)
{
    // A tab closed before any page was made calls no sub-page.
    m_oPages.OnTabClose(true, false);
    m_oPages.OnAppSettingsChange();
    m_oPages.OnDbChange();
    EXPECT_FALSE(m_oPages.MyActionExecute(TMyActionKind::maEditAdd)) << "no page: not handled";
    EXPECT_TRUE(m_oLog.Take().isEmpty());

    // Created in the order 3, 1, 4, so that the page order expected at the end cannot be mistaken
    // for the order of creation.
    m_oPages.SelectPage(3);
    m_oPages.SelectPage(1);
    m_oPages.SelectPage(4); // the empty frame
    m_oLog.Take();
    // Pages 1 and 3 exist by now and could log an action, but the action goes to the current page
    // and is not passed on.
    EXPECT_FALSE(m_oPages.MyActionExecute(TMyActionKind::maEditAdd)) << "an empty frame handles nothing";
    m_oPages.SelectPage(3);
    m_oLog.Take();
    EXPECT_TRUE(m_oPages.MyActionExecute(TMyActionKind::maEditAdd));
    EXPECT_TRUE(m_oPages.MyActionUpdate(TMyActionKind::maEditAdd, nullptr));
    EXPECT_EQ(m_oLog.Take(), (QStringList{QStringLiteral("3 MyActionExecute %1").arg(int(TMyActionKind::maEditAdd)),
                                          QStringLiteral("3 MyActionUpdate %1").arg(int(TMyActionKind::maEditAdd))}));

    // Unlike an action, a close or a database change also reaches page 1, which is hidden at this
    // point.
    m_oPages.OnTabClose(true, true);
    m_oPages.OnDbChange();
    EXPECT_EQ(m_oLog.Take(), (QStringList{"1 OnTabClose 1 1", "3 OnTabClose 1 1", "1 OnDbChange", "3 OnDbChange"}))
        << "in page order, the empty frame left out";
}

TEST_F(FacPagesTest, ANameChangeRenamesTheTabAndEveryChangeReachesTheCreatedSubPages)
{
    m_oPages.SelectPage(0);
    m_oPages.SelectPage(2);
    m_oLog.Take();
    m_oHost.m_aCalls.clear();
    // The name flag decides the renaming, with or without other flags beside it. The empty set
    // still goes to both pages.
    const struct
    {
        TFacUFlags m_nFlags;
        bool m_fRenamed;
    } cases[] = {
        {{TFacUFlag::facufName}, true},
        {{TFacUFlag::facufDescription}, false},
        {{TFacUFlag::facufEmpList, TFacUFlag::facufKeyList}, false},
        {{TFacUFlag::facufName, TFacUFlag::facufAreaList}, true},
        {{}, false},
    };
    for (const auto& c : cases) {
        m_oPages.FacilityChanged(c.m_nFlags);
        const QString flags = QString::number(c.m_nFlags.ToBits());
        EXPECT_EQ(m_oLog.Take(), (QStringList{"0 FacUpdate " + flags, "2 FacUpdate " + flags}));
        EXPECT_EQ(m_oHost.m_aCalls, c.m_fRenamed ? QStringList{"tab changed 1"} : QStringList{}) << flags.toStdString();
        m_oHost.m_aCalls.clear();
    }
}

TEST_F(FacPagesTest, ACardReachesEveryCreatedSubPageHiddenOnesTooAndNoOther)
{
    TCardNum card;
    card.SetEmMarine(12, 3456);
    EXPECT_FALSE(m_oPages.InsertCard(card)) << "no sub-page yet: nobody takes it";
    EXPECT_TRUE(m_oLog.Take().isEmpty());

    m_oPages.SelectPage(2); // takes no cards
    EXPECT_FALSE(m_oPages.InsertCard(card));
    m_oPages.SelectPage(3);
    m_oPages.SelectPage(4); // the empty frame
    m_oLog.Take();
    EXPECT_TRUE(m_oPages.InsertCard(card)) << "the keys page, hidden, takes it";
    const QString c = card.ToString();
    // Page 2 refuses the card and page 3 still gets it, so a refusal does not end the round; one
    // taker is enough for a true result.
    EXPECT_EQ(m_oLog.Take(), (QStringList{"2 Card " + c, "3 Card " + c}));
}

TEST_F(FacPagesTest, AJumpSelectsTheItemsPageExpandsItsParentsAndAsksThePageForItsRow)
{
    TFacility fac; // no database: memory only
    TDepartment* top = fac.NewDepartment(QStringLiteral("Top"), QString(), true, nullptr, nullptr, -1);
    TDepartment* mid = fac.NewDepartment(QStringLiteral("Mid"), QString(), true, top, nullptr, -1);
    TDepartment* low = fac.NewDepartment(QStringLiteral("Low"), QString(), false, mid, nullptr, -1);
    TArea* area = fac.NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);

    // This very call creates the page, which has no findable item yet, hence false. The page
    // change and the expanding have happened all the same, so false does not mean that nothing
    // changed.
    EXPECT_FALSE(m_oPages.Goto(low)) << "the page has no row for it";
    EXPECT_EQ(m_oPages.CurrPageN(), int(TFacPageN::fpDepartments));
    EXPECT_FALSE(top->m_fCollapsed);
    EXPECT_FALSE(mid->m_fCollapsed) << "its parents are expanded first";
    // Possible only after the first jump, since the slot is null until page 1 exists.
    m_aRecPages[1]->m_pFindable = low;
    EXPECT_TRUE(m_oPages.Goto(low));

    EXPECT_FALSE(m_oPages.Goto(area)) << "an empty frame finds nothing";
    EXPECT_EQ(m_oPages.CurrPageN(), int(TFacPageN::fpAreas));
    EXPECT_FALSE(m_oPages.Goto(static_cast<TFacKey*>(nullptr)));
    EXPECT_EQ(m_oPages.CurrPageN(), int(TFacPageN::fpAreas)) << "no item: nothing changes";

    // Null pointers are enough here: the static type picks the page, and the item itself is not
    // looked at.
    EXPECT_EQ(TFacPages::ItemPage(static_cast<TDepartment*>(nullptr)), 1);
    EXPECT_EQ(TFacPages::ItemPage(static_cast<TEmployee*>(nullptr)), 2);
    EXPECT_EQ(TFacPages::ItemPage(static_cast<TFacKey*>(nullptr)), 3);
    EXPECT_EQ(TFacPages::ItemPage(static_cast<TArea*>(nullptr)), 4);
    EXPECT_EQ(TFacPages::ItemPage(static_cast<TAccessRight*>(nullptr)), 5);
}

TEST(FacPagesRules, TheRememberedPageIsTheFacilitysOwnOrTheCommonOne)
{
    // Both sources are checked for range: a common page of 9 and a facility page of 200 lie past
    // the last page and give 0. The facility's own number is unsigned, so -1, no page, can come
    // from the common setting only.
    const struct
    {
        bool m_fCommon;
        int32_t m_nCommonPage;
        uint8_t m_nFacPage;
        int m_nOpens;
    } cases[] = {
        {false, 4, 3, 3}, {true, 4, 3, 4}, {true, -1, 3, -1}, {true, 9, 3, 0}, {false, 4, 200, 0},
    };
    for (const auto& c : cases) {
        TAppSettings s(false);
        TFacility fac;
        s.m_fCommonFacCP = c.m_fCommon;
        s.m_nFacCurrPage = c.m_nCommonPage;
        fac.m_nCurrPageN = c.m_nFacPage;
        EXPECT_EQ(TFacPages::RememberedPage(s, fac), c.m_nOpens) << c.m_fCommon << " " << c.m_nCommonPage;
    }

    // A click remembers the page where the page is read from.
    TAppSettings s(false);
    TFacility north, south;
    TFacPages::RememberPage(s, north, 5);
    EXPECT_EQ(north.m_nCurrPageN, 5);
    EXPECT_EQ(TFacPages::RememberedPage(s, south), 0) << "each facility its own";
    s.m_fCommonFacCP = true;
    TFacPages::RememberPage(s, north, 1);
    // With the common setting on, the 1 went into the settings, and North's own 5 is left for when
    // it is switched off again.
    EXPECT_EQ(north.m_nCurrPageN, 5);
    EXPECT_EQ(TFacPages::RememberedPage(s, south), 1) << "one page for all";
}

TEST(FacPagesRules, ThePageListIs20PixelsWideCollapsedElseTheTextWidthAnd28WithBigIconsSixteenMore)
{
    // Big icons add 16 to the width in both states: 20 + 16 = 36 collapsed, 100 + 28 + 16 = 144
    // expanded. The text width of 100 counts only when expanded, and hints go with the collapsed
    // state, whatever the icon size.
    const struct
    {
        bool m_fCollapsed;
        bool m_fBig;
        int m_nWidth;
        int m_nHeight;
        bool m_fHints;
    } cases[] = {
        {true, false, 20, 16, true},
        {true, true, 36, 32, true},
        {false, false, 100 + 28, 16, false},
        {false, true, 100 + 28 + 16, 32, false},
    };
    for (const auto& c : cases) {
        const TPageListGeometry g = PageListGeometry(c.m_fCollapsed, c.m_fBig, 100);
        EXPECT_EQ(g.m_nWidth, c.m_nWidth) << c.m_fCollapsed << c.m_fBig;
        EXPECT_EQ(g.m_nItemHeight, c.m_nHeight);
        EXPECT_EQ(g.m_fHints, c.m_fHints);
    }
}

} // namespace
