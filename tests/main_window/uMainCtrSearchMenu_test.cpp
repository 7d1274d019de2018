// The main window's controller-search menu: which device type it ticks for the selected converters'
// scan types, the "Search for controllers" tool dropping it from the main tool bar, and a choice in it
// changing the selected converters' scan types.

#include "MainWndTestUtil.h"

#include "foundation/uAppSettings.h"
#include "main_window/connection_page/ConnectPg.h"
#include "main_window/uMainActions.h"
#include "main_window/uMainMenus.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"
#include "ui_kit/uTableCtrl.h"

#include <QMenu>
#include <QToolButton>

namespace {

using SD = TCvtScanDevice;
using TItem = TMainMenus::TCtrSearchTypeItem;

TEST(CtrSearchMenu, TickedDeviceTypeFollowsTheScanTypes)
{
    // Each row pairs a set of scan types with the one menu item that stands for it: an empty set
    // gives None, and both types together give All and not two ticks.
    const struct
    {
        TCvtScanDevices nTypes;
        TItem nTicked;
    } aCases[] = {
        {{}, TItem::None},
        {{SD::csdNetController}, TItem::NetControllers},
        {{SD::csdELock}, TItem::ELocks},
        {{SD::csdNetController, SD::csdELock}, TItem::All},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(TMainMenus::CheckedCtrSearchType(c.nTypes), c.nTicked) << c.nTypes.ToBits();
}

// Returns the captions in menu order. Comparing the whole list also proves that nothing else is
// ticked.
QStringList CheckedTexts(QMenu* AMenu)
{
    QStringList a;
    for (QAction* p : AMenu->actions())
        if (p->isChecked())
            a << p->text();
    return a;
}

// findChild goes by object name and looks through nested children too; it returns null when there
// is no such menu, so callers check the result.
QMenu* SubMenu(QMenu* AMenu, const char* AName)
{
    return AMenu->findChild<QMenu*>(QString::fromLatin1(AName));
}

TEST_F(MainWndFixture, CtrSearchToolDropsTheMenuAndItsChoiceChangesTheSelectedConverter)
{
    StartAndOpen();
    TfmConnectPg* pPage = m_pForm->ConnectPage();
    ASSERT_NE(pPage, nullptr);
    // The converter starts with network controllers as its only scan type and the Auto method.
    // These are the two ticks expected when the menu first opens.
    TCvtInfo* pCvt = g_pDbDoc->Devs().NewCvtInfo(TCvtModel::CvtModelQ814IP, 41, QStringLiteral("Yard"), QString(),
                                                 true, false, false, TCvtFwType::cvtfwUnknown, -1, -1, 0, 0,
                                                 TCvtMode::CvtModeNormal, TCvtScanDevices{SD::csdNetController},
                                                 TCtrScanMethod::ctrsmAuto);
    g_pDbDoc->Devs().NewPortInfo(TPortType::ptServer, QStringLiteral("10.0.0.9:1000"), -1, true, false, false, -1,
                                 pCvt);
    pCvt->UpdateCurrentPort();
    pPage->SelectTable(TfmConnectPg::TTableId::tiDevs, false);
    int nRow = -1;
    // The row is searched for by the converter's pointer, since its place in the view need not
    // follow the order of creation. The search repeats until the table has taken in the new
    // converter.
    ASSERT_TRUE(WaitIdle([&] {
        for (int i = 0; i < pPage->DevViewData().GetCount(); ++i)
            if (pPage->DevViewData().GetRec(i).Cvt() == pCvt)
                nRow = i;
        return nRow >= 0;
    }));
    // The menu works on the selected converters, so without this selection there would be nothing
    // to tick or change.
    pPage->lvDevices()->SelectRows({nRow}, nRow);

    // The tool added to the main tool bar as a user does through "Customize Toolbar".
    TMyToolbarSettings oBar = g_pAppSettings->m_aToolBars[TMyToolbarId::mtbiMain];
    TMyTool oTool;
    oTool.m_nType = TMyToolType::mtCtrSearch;
    oTool.m_nFlags.Include(TMyToolFlag::mtfDropDown);
    oBar.m_aItems.insert(oBar.m_aItems.begin(), oTool);
    g_pAppSettings->SetToolbarSettings(TMyToolbarId::mtbiMain, oBar);
    m_pForm->UpdateMainToolBar();
    const int nTool = TMyToolBarHlpr::FindToolByType(m_pForm->MainToolBar(), TMyToolType::mtCtrSearch);
    auto* pButton = qobject_cast<QToolButton*>(m_pForm->MainToolBar()->Item(nTool));
    ASSERT_NE(pButton, nullptr);
    QMenu* pMenu = m_pForm->Menus()->CtrSearchMenu();
    // The button and Menus() share one menu object, so what is checked on pMenu below holds for
    // the menu the button drops.
    EXPECT_EQ(pButton->menu(), pMenu);

    // The tool's action drops the menu; its device types tick the converter's scan type.
    m_pForm->Actions()->Action(TMyActionKind::maCtrSearch)->trigger();
    // The menu is waited for because its ticks are read only once it is on screen.
    ASSERT_TRUE(WaitFor([&] { return pMenu->isVisible(); }));
    QMenu* pTypes = SubMenu(pMenu, "miCtrSearchTypes");
    QMenu* pMethods = SubMenu(pMenu, "miCtrSearchMethods");
    ASSERT_TRUE(pTypes && pMethods);
    EXPECT_EQ(pTypes->actions().size(), 3);
    EXPECT_EQ(pMethods->actions().size(), 3);
    EXPECT_EQ(CheckedTexts(pTypes), QStringList{QStringLiteral("Network controllers")});
    EXPECT_EQ(CheckedTexts(pMethods), QStringList{QStringLiteral("Auto")});
    auto* pSettings = pMenu->findChild<QAction*>(QStringLiteral("miCtrSearchSettings"));
    ASSERT_NE(pSettings, nullptr);
    EXPECT_TRUE(pSettings->isEnabled());
    QAction* pELocks = nullptr;
    for (QAction* p : pTypes->actions())
        if (p->text() == QStringLiteral("Electronic locks"))
            pELocks = p;
    ASSERT_NE(pELocks, nullptr);
    pMenu->hide();
    pELocks->trigger();
    // The choice replaces the set and does not add to it: {csdNetController} becomes {csdELock},
    // not both.
    EXPECT_EQ(pCvt->m_nCtrsScanTypes, TCvtScanDevices{SD::csdELock});

    // Shown again, the menu ticks the new type.
    pMenu->popup(QPoint(10, 10));
    // pTypes is still the pointer found at the first opening, so the submenu must be kept and its
    // ticks refreshed, not built anew.
    ASSERT_TRUE(WaitFor([&] { return pMenu->isVisible(); }));
    EXPECT_EQ(CheckedTexts(pTypes), QStringList{QStringLiteral("Electronic locks")});
    pMenu->hide();
    m_pForm->close();
}

} // namespace
