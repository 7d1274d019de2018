// The tasks and facility tabs of the running main window on a real database: the actions stay disabled
// while no page exists, the openers select an open tab instead of opening another, "Facility" takes
// the facility last opened and resets a stale "lastFacId", the jumps into a facility ask its page,
// and the facility menus follow the document's facility list.

#include "main_window/uDocPage.h"
#include "MainWndTestUtil.h"

#include "app/uApp.h"
#include "app/uAppVars.h"
#include "foundation/uAppSettings.h"
#include "foundation/uKeyNum.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uFacPageLink.h"
#include "main_window/uFacilityMenus.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenuBar.h"
#include "main_window/uPageMakers.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uSmartTabs.h"

#include <QAction>
#include <QMenu>

namespace {

// What the test pages saw.
struct TFacPageLog
{
    QStringList m_aCalls;
};

class TTasksTestPage : public TDocPage
{
public:
    // What the page answers for the controller serial number variable (empty: it does not answer).
    static inline QString s_sCtrSn;

    QString GetTabName() override { return QStringLiteral("Tasks"); }
    bool TryGetMainVarValue(TAppVarKind AVar, TAppVarValue& VValue) override
    {
        if (AVar != TAppVarKind::avCtrSn || s_sCtrSn.isEmpty())
            return false;
        VValue.SetStr(AVar, s_sCtrSn);
        return true;
    }
};

// A facility page: it shows the facility it was given and finds only that facility's items.
class TFacTestPage : public TDocPage, public IFacPageLink
{
public:
    explicit TFacTestPage(TFacPageLog& ALog) : m_rLog(ALog) {}
    void Init(TDocTabParam AParam) override { m_pFac = std::get<TFacility*>(AParam); }
    QString GetTabName() override { return m_pFac->m_sName; }
    TFacility* LinkFacility() const override { return m_pFac; }
    bool GotoArea(TArea* AArea) override { return Found(QStringLiteral("area"), AArea->m_pFacility); }
    bool GotoEmployee(TEmployee* AEmployee) override
    {
        return Found(QStringLiteral("employee"), AEmployee->m_pFacility);
    }
    bool GotoKey(TFacKey* AKey) override { return Found(QStringLiteral("key"), AKey->m_pFacility); }

private:
    bool Found(const QString& AWhat, const TFacility* AOwner)
    {
        m_rLog.m_aCalls << AWhat + QStringLiteral(" in ") + m_pFac->m_sName;
        return AOwner == m_pFac;
    }
    TFacPageLog& m_rLog;
    TFacility* m_pFac = nullptr;
};

class MainWndFacTabsTest : public MainWndFixture
{
protected:
    void TearDown() override
    {
        SetPageMaker(TDocTabType::DocTabTasks, {});
        SetPageMaker(TDocTabType::DocTabFacility, {});
        SetFacilitiesDlg({});
        TTasksTestPage::s_sCtrSn.clear();
        MainWndFixture::TearDown();
    }
    void RegisterPages()
    {
        SetPageMaker(TDocTabType::DocTabTasks, [](IPageHost&) { return new TTasksTestPage; });
        SetPageMaker(TDocTabType::DocTabFacility, [this](IPageHost&) { return new TFacTestPage(m_oLog); });
    }
    // The document's facilities replaced by these, stored in the database.
    void MakeFacilities(const QStringList& ANames)
    {
        g_pDbDoc->ClearFacilities();
        for (const QString& name : ANames)
            g_pDbDoc->NewFacility(name, QString(), -1);
    }
    TFacility* Fac(int AIdx) const { return g_pDbDoc->m_oFacs[size_t(AIdx)].get(); }
    QAction* Action(TMyActionKind AKind) const { return m_pForm->Actions()->Action(AKind); }
    bool Enabled(TMyActionKind AKind) const
    {
        m_pForm->Actions()->UpdateAll();
        return Action(AKind)->isEnabled();
    }
    int TabCount(TDocTabType AType) const
    {
        int n = 0;
        for (const auto& tab : m_pForm->DocTabs()->DocTabs())
            n += tab->m_nType == AType ? 1 : 0;
        return n;
    }
    QString CurrentTabName() const
    {
        TDocTabData* tab = m_pForm->DocTabs()->CurrTabData();
        return tab && tab->m_iTab ? tab->m_iTab->GetTabName() : QString();
    }
    // The facility items of a menu as it shows when opened.
    QStringList FacilityItems(QMenu* AMenu) const
    {
        Q_EMIT AMenu->aboutToShow();
        QStringList items;
        for (QAction* item : AMenu->actions()) {
            if (item->isSeparator())
                break;
            items << item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        }
        return items;
    }

    TFacPageLog m_oLog;
};

TEST_F(MainWndFacTabsTest, WithoutPagesTheActionsAndMenuItemsStayDisabled)
{
    StartAndOpen();
    MakeFacilities({QStringLiteral("North")});
    EXPECT_FALSE(Enabled(TMyActionKind::maTasks));
    EXPECT_FALSE(Enabled(TMyActionKind::maFacility));
    EXPECT_EQ(FacilityItems(m_pForm->FacilityMenu()), QStringList{QStringLiteral("North (disabled)")});
    EXPECT_FALSE(m_pForm->FacilitiesAction()->isEnabled());
    // Triggered anyway (a hot key), nothing opens and nothing breaks.
    m_pForm->OpenTasks();
    m_pForm->OpenFacilityTab();
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), 1);
    EXPECT_FALSE(m_pForm->GotoArea(Fac(0)->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1)));

    RegisterPages();
    EXPECT_TRUE(Enabled(TMyActionKind::maTasks));
    EXPECT_TRUE(Enabled(TMyActionKind::maFacility));
    EXPECT_EQ(FacilityItems(m_pForm->FacilityMenu()), QStringList{QStringLiteral("North")});
}

TEST_F(MainWndFacTabsTest, TasksOpensOnceAndIsSelectedAgain)
{
    StartAndOpen();
    RegisterPages();
    Action(TMyActionKind::maTasks)->trigger();
    ASSERT_EQ(TabCount(TDocTabType::DocTabTasks), 1);
    EXPECT_EQ(m_pForm->DocTabs()->CurrTabData()->m_nType, TDocTabType::DocTabTasks);
    m_pForm->OpenConnectTab();
    ASSERT_EQ(m_pForm->DocTabs()->CurrTabData()->m_nType, TDocTabType::DocTabConnect);
    Action(TMyActionKind::maTasks)->trigger();
    EXPECT_EQ(TabCount(TDocTabType::DocTabTasks), 1);
    EXPECT_EQ(m_pForm->DocTabs()->CurrTabData()->m_nType, TDocTabType::DocTabTasks);
    // The tab is there: the action stays enabled even when the page maker goes.
    SetPageMaker(TDocTabType::DocTabTasks, {});
    EXPECT_TRUE(Enabled(TMyActionKind::maTasks));
}

TEST_F(MainWndFacTabsTest, FacilityTakesTheLastOpenedAndResetsAStaleId)
{
    StartAndOpen();
    RegisterPages();
    int nDlgRuns = 0;
    const IPageHost* pDlgHost = nullptr;
    SetFacilitiesDlg([&](IPageHost& AHost) {
        ++nDlgRuns;
        pDlgHost = &AHost;
    });
    const int64_t kStale = 987654;
    const struct
    {
        const char* m_sCase;
        QStringList m_aFacs;
        int m_nLastFac; // position whose id is stored, -1: none, -2: the stale id
        QString m_sOpened; // empty: no facility tab
        int m_nLastAfter; // position whose id is stored afterwards, -1: 0
        int m_nDlgRuns;
    } cases[] = {
        {"none stored: the first", {"North", "South"}, -1, "North", 0, 0},
        {"the last opened", {"North", "South"}, 1, "South", 1, 0},
        {"a stale id: the first", {"North", "South"}, -2, "North", 0, 0},
        {"a stale id and no facility: reset, the dialog", {}, -2, QString(), -1, 1},
        {"no facility: the dialog", {}, -1, QString(), -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_sCase);
        ASSERT_TRUE(m_pForm->DocTabs()->CloseAllDocTabButConnect(false, nullptr));
        MakeFacilities(c.m_aFacs);
        g_pAppSettings->SetLastFacId(c.m_nLastFac == -2 ? kStale : c.m_nLastFac >= 0 ? Fac(c.m_nLastFac)->m_nDbRecId : 0);
        nDlgRuns = 0;
        Action(TMyActionKind::maFacility)->trigger();
        if (c.m_sOpened.isEmpty()) {
            EXPECT_EQ(TabCount(TDocTabType::DocTabFacility), 0);
        } else {
            EXPECT_EQ(TabCount(TDocTabType::DocTabFacility), 1);
            EXPECT_EQ(CurrentTabName(), c.m_sOpened);
        }
        EXPECT_EQ(g_pAppSettings->m_nLastFacId, c.m_nLastAfter >= 0 ? Fac(c.m_nLastAfter)->m_nDbRecId : 0);
        EXPECT_EQ(nDlgRuns, c.m_nDlgRuns);
        if (c.m_nDlgRuns != 0) {
            EXPECT_EQ(pDlgHost, &m_pForm->PageHost()) << "the dialog talks to the window that opened it";
        }
    }
    // The ids are the database's: a stored facility has one.
    MakeFacilities({QStringLiteral("North")});
    EXPECT_NE(Fac(0)->m_nDbRecId, 0);
}

TEST_F(MainWndFacTabsTest, AnOpenFacilityIsSelectedNotOpenedTwice)
{
    StartAndOpen();
    RegisterPages();
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    TDocTabHost& tabs = *m_pForm->DocTabs();
    const int nNorth = m_pForm->OpenFacility(0);
    ASSERT_GE(nNorth, 0);
    m_pForm->OpenConnectTab();
    // Inserted right after the selected (connection) tab, before North.
    const int nSouth = m_pForm->OpenFacility(Fac(1));
    EXPECT_EQ(nSouth, 1);
    EXPECT_EQ(m_pForm->FindFacilityTab(Fac(0)), 2);
    EXPECT_EQ(m_pForm->OpenFacility(Fac(0)), 2);
    EXPECT_EQ(CurrentTabName(), QStringLiteral("North"));
    EXPECT_EQ(TabCount(TDocTabType::DocTabFacility), 2);
    EXPECT_EQ(g_pAppSettings->m_nLastFacId, Fac(0)->m_nDbRecId);
    // Positions outside the list open nothing.
    EXPECT_EQ(m_pForm->OpenFacility(2), -1);
    EXPECT_EQ(m_pForm->OpenFacility(-1), -1);
    EXPECT_EQ(tabs.TabCount(), 3);
}

TEST_F(MainWndFacTabsTest, JumpsOpenTheItemsFacilityAndAskItsPage)
{
    StartAndOpen();
    RegisterPages();
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    TFacility* pSouth = Fac(1);
    TArea* pArea = pSouth->NewArea(QStringLiteral("Hall"), QString(), false, nullptr, -1);
    TEmployee* pEmp = pSouth->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Berg"), QString(), 0, nullptr, nullptr,
                                          nullptr, false, QString(), QString(), QString(), QString());
    TFacKey* pKey = pSouth->NewKey(TKeyNum(0x123456ull), false, TKeyType::ktUndef, pEmp, nullptr, false, QString(), 0, -1);
    ASSERT_TRUE(pArea && pEmp && pKey);
    m_pForm->OpenFacility(0);

    EXPECT_TRUE(m_pForm->GotoArea(pArea));
    EXPECT_EQ(CurrentTabName(), QStringLiteral("South"));
    EXPECT_TRUE(m_pForm->GotoEmployee(pEmp));
    EXPECT_TRUE(m_pForm->GotoFacKey(pKey));
    EXPECT_EQ(TabCount(TDocTabType::DocTabFacility), 2);
    EXPECT_EQ(m_oLog.m_aCalls, (QStringList{QStringLiteral("area in South"), QStringLiteral("employee in South"),
                                            QStringLiteral("key in South")}));
    EXPECT_EQ(g_pAppSettings->m_nLastFacId, pSouth->m_nDbRecId);
    EXPECT_FALSE(m_pForm->GotoArea(nullptr));
}

TEST_F(MainWndFacTabsTest, FacilityMenusFollowTheFacilityList)
{
    StartAndOpen();
    RegisterPages();
    MakeFacilities({QStringLiteral("North"), QStringLiteral("R&D")});
    QMenu* pMenu = m_pForm->FacilityMenu();
    EXPECT_EQ(FacilityItems(pMenu), (QStringList{QStringLiteral("North"), QStringLiteral("R&&D")}));
    const QList<QAction*> items = pMenu->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], m_pForm->FacilitiesAction());
    EXPECT_TRUE(m_pForm->FacilityMenus()->IsFilled(pMenu));

    items[1]->trigger();
    EXPECT_EQ(CurrentTabName(), QStringLiteral("R&D"));

    // A new facility: the document reports the changed list, the menu is built anew when it opens.
    g_pDbDoc->NewFacility(QStringLiteral("East"), QString(), 0);
    EXPECT_FALSE(m_pForm->FacilityMenus()->IsFilled(pMenu));
    EXPECT_EQ(FacilityItems(pMenu),
              (QStringList{QStringLiteral("East"), QStringLiteral("North"), QStringLiteral("R&&D")}));
    // The tool's drop-down is one of the facility menus too.
    QMenu* pToolMenu = m_pForm->findChild<QMenu*>(QStringLiteral("menuFacility"));
    ASSERT_NE(pToolMenu, nullptr);
    EXPECT_EQ(FacilityItems(pToolMenu).size(), 3);
    // The main menu's "F&acility" sits in File, after "Tasks" and "Facility".
    QMenu* pFile = m_pForm->MenuBar()->actions().first()->menu();
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->actions().at(0), Action(TMyActionKind::maTasks));
    EXPECT_EQ(pFile->actions().at(1), Action(TMyActionKind::maFacility));
    EXPECT_EQ(pFile->actions().at(2)->menu(), pMenu);
}

TEST_F(MainWndFacTabsTest, ApplicationVariablesAskTheCurrentTab)
{
    StartAndOpen();
    RegisterPages();
    TTasksTestPage::s_sCtrSn = QStringLiteral("4711");
    const QString sTemplate = QStringLiteral("[") + TAppVarMngr::GetAppVarTitle(TAppVarKind::avCtrSn) +
                              QStringLiteral("]");
    TAppVarMngr mngr;
    // The connection tab is current and has nothing focused: no answer.
    EXPECT_EQ(mngr.ExpandAppVariables(sTemplate), QStringLiteral("[]"));
    m_pForm->OpenTasks();
    EXPECT_EQ(mngr.ExpandAppVariables(sTemplate), QStringLiteral("[4711]"));
    TAppVarValue value;
    EXPECT_TRUE(m_pForm->TryGetMainVarValue(TAppVarKind::avCtrSn, value));
    EXPECT_EQ(value.AsString(), QStringLiteral("4711"));
    // Only the current tab is asked.
    m_pForm->OpenConnectTab();
    EXPECT_EQ(mngr.ExpandAppVariables(sTemplate), QStringLiteral("[]"));
}

} // namespace
