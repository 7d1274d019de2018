// The page base and the page host: a page made on the base answers "not handled" to every operation
// it does not take over; a page made through its maker gets the window as its host, and the status it
// reports reaches the window's status bar while its tab is the current one.

#include "main_window/uDocPage.h"

#include "MainWndTestUtil.h"
#include "app/uAppVars.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uMainStatusBar.h"
#include "main_window/uPageMakers.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

TEST(DocPage, TheBaseAnswersNotHandledAndItsHostIsDetached)
{
    TDocPage oPage;
    oPage.setWindowTitle(QStringLiteral("Plain"));
    oPage.Init({});
    TDocStatusInfo rInfo;
    QAction oAction(QStringLiteral("a"), nullptr);
    QMenu oMenu;
    TAppVarValue rValue;
    EXPECT_EQ(oPage.GetTabName(), QStringLiteral("Plain"));
    EXPECT_FALSE(oPage.GetModifiedFlag());
    EXPECT_FALSE(oPage.GetStatusInfo(rInfo));
    EXPECT_FALSE(oPage.MyActionExecute(TMyActionKind::maEditCopy));
    EXPECT_FALSE(oPage.MyActionUpdate(TMyActionKind::maEditCopy, &oAction));
    EXPECT_FALSE(oPage.UpdateMyToolMenu(TMyToolType::mtCvtUpdateFW, &oMenu));
    EXPECT_FALSE(oPage.TryGetMainVarValue(TAppVarKind::avComment, rValue));
    EXPECT_EQ(&oPage.Host(), &DetachedPageHost());
    EXPECT_FALSE(DetachedPageHost().AutoAppExit());
    EXPECT_EQ(DetachedPageHost().AddTab(TDocTabType::DocTabTasks, {}, false, true), -1);
    EXPECT_EQ(DetachedPageHost().DialogParent(&oPage), &oPage);
}

// A page whose status the test sets, as a page with work in progress would.
class TStatusPage : public TDocPage
{
public:
    explicit TStatusPage(IPageHost& AHost) : TDocPage(AHost) { setWindowTitle(QStringLiteral("Work")); }
    bool GetStatusInfo(TDocStatusInfo& VInfo) override
    {
        if (m_nTotal == 0)
            return false;
        VInfo = {QStringLiteral("Working"), m_nCurrent, m_nTotal};
        return true;
    }
    void Report(int32_t ACurrent, int32_t ATotal)
    {
        m_nCurrent = ACurrent;
        m_nTotal = ATotal;
        StatusChanged();
    }
    int32_t m_nCurrent = 0;
    int32_t m_nTotal = 0;
};

class DocPageInTheWindow : public MainWndFixture
{
protected:
    void TearDown() override
    {
        SetPageMaker(TDocTabType::DocTabTasks, {});
        MainWndFixture::TearDown();
    }
};

TEST_F(DocPageInTheWindow, TheCurrentPagesStatusShowsInTheStatusBar)
{
    TStatusPage* pPage = nullptr;
    SetPageMaker(TDocTabType::DocTabTasks, [&pPage](IPageHost& AHost) {
        pPage = new TStatusPage(AHost);
        return pPage;
    });
    StartAndOpen();
    m_pForm->OpenTasks();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(&pPage->Host(), &m_pForm->PageHost());
    TMainStatusBar* pBar = m_pForm->StatusBar();
    const QString sReady = QStringLiteral("Ready");

    pPage->Report(1, 4);
    ASSERT_TRUE(WaitIdle([&] { return pBar->Text() == QStringLiteral("Working"); })) << pBar->Text().toStdString();
    EXPECT_FLOAT_EQ(pBar->Progress(), 0.25f);
    pPage->Report(3, 4);
    EXPECT_TRUE(WaitIdle([&] { return pBar->Progress() == 0.75f; }));

    // Another tab current: its page has no status; back on the page, its status shows again.
    m_pForm->OpenConnectTab();
    EXPECT_TRUE(WaitIdle([&] { return pBar->Text() == sReady && pBar->Progress() < 0.0f; }))
        << pBar->Text().toStdString();
    m_pForm->OpenTasks();
    EXPECT_TRUE(WaitIdle([&] { return pBar->Text() == QStringLiteral("Working"); }));

    // The work ended: "Ready" without progress.
    pPage->Report(0, 0);
    EXPECT_TRUE(WaitIdle([&] { return pBar->Text() == sReady && pBar->Progress() < 0.0f; }))
        << pBar->Text().toStdString();
}

} // namespace
