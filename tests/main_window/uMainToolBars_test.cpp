// The main window's tool actions and the building of tool bars from their settings, offscreen.

#include "main_window/uMainToolBars.h"

#include "main_window/uDocPage.h"
#include "foundation/uMyToolTable.h"
#include "main_window/uMainActions.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uMyToolBar.h"
#include "ui_kit/uQuickSearchPanel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

using T = TMyToolType;

// A page that handles Save and records what it was asked.
class TToolTestPage : public TDocPage
{
public:
    // Claims every kind as handled and only records it, so a test can see which main action a tool
    // reached.
    bool MyActionExecute(TMyActionKind AType) override
    {
        m_aExecuted.push_back(AType);
        return true;
    }
    // Enables Copy alone, so Copy and Cut show opposite states after an update.
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override
    {
        AAction->setEnabled(AType == TMyActionKind::maEditCopy);
        return true;
    }

    std::vector<TMyActionKind> m_aExecuted;
};

// The bar is made visible because settings of a hidden bar do not rebuild its buttons. The limits
// keep the quick search panel between 120 and 350 pixels wide unless a test changes them.
TMyToolbarSettings Settings(std::initializer_list<TMyTool> AItems)
{
    TMyToolbarSettings s;
    s.SetVisible(true);
    s.m_aItems = AItems;
    s.m_nSearchPanMin = 120;
    s.m_nSearchPanMax = 350;
    return s;
}

// ADropDown is only a request: the button gets a menu if its type can drop down and SetMyToolMenu
// has supplied one.
TMyTool Tool(T AType, bool ADropDown = false, bool AText = false)
{
    TMyTool t;
    t.m_nType = AType;
    t.SetDropDown(ADropDown);
    t.SetTextButton(AText);
    return t;
}

// The tool type is kept in a dynamic property of the widget. A null widget gives -1; a widget
// without the property gives 0, because an invalid QVariant converts to 0.
int ToolTag(const QWidget* AWidget)
{
    return AWidget ? AWidget->property(c_sToolTypeProperty).toInt() : -1;
}

class MainToolBarsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pActions = std::make_unique<TMainActions>(&m_oOwner);
        // Returns null until a test fills m_pTab, so tests start without a current page.
        m_pActions->OnCurrentTab = [this] { return m_pTab.get(); };
        m_pToolBars = std::make_unique<TMainToolBars>(&m_oOwner, *m_pActions);
        m_pToolBars->InitMyToolActions();
        // The expected width of the stretch label is worked out from these 800 pixels.
        m_oBar.resize(800, 40);
    }
    // What the built tool bar holds: a tool type per button or panel, -1 per stretch label.
    std::vector<int> Kinds()
    {
        m_oBar.UpdateStretchControls();
        std::vector<int> kinds;
        // Items that are neither labels, tools nor panels are coded as 1000 plus their width, so
        // an 8-pixel separator reads 1008 and a 1-pixel divider 1001. The value -2 stands for an
        // item no case expects, so it fails the comparison.
        for (int i = 0; i < m_oBar.ItemCount(); ++i) {
            const QWidget* w = m_oBar.Item(i);
            if (qobject_cast<const QLabel*>(w))
                kinds.push_back(-1);
            else if (qobject_cast<const QToolButton*>(w) || qobject_cast<const TQuickSearchPanel*>(w) ||
                     qobject_cast<const TLastKeyPanel*>(w))
                kinds.push_back(ToolTag(w));
            else
                kinds.push_back(m_oBar.IsButton(i) ? 1000 + w->width() : -2); // separator or divider
        }
        return kinds;
    }

    // Destruction runs from the last member up: the bar with its buttons goes first, then the tab,
    // the tool bars and the actions, and their owner last.
    QWidget m_oOwner;
    std::unique_ptr<TMainActions> m_pActions;
    std::unique_ptr<TMainToolBars> m_pToolBars;
    std::unique_ptr<TDocTabData> m_pTab;
    TMyToolBar m_oBar;
};

TEST_F(MainToolBarsTest, ToolActionsCopyTheirMainActionAndAreCaptionedFromTheHandbook)
{
    // Walks the whole tool table, so a type added to it later is checked too.
    for (int i = 0; i < MyToolTypeCount; ++i) {
        const auto type = static_cast<T>(i);
        const TMyToolInfo& info = MyToolInfo(type);
        QAction* tool = m_pToolBars->ToolAction(type);
        // Types without a main action, and panels, which are widgets of their own, must have no
        // tool action.
        if (!info.m_nAction || info.Has(mtcPanel)) {
            EXPECT_EQ(tool, nullptr) << i;
            continue;
        }
        ASSERT_NE(tool, nullptr) << i;
        EXPECT_EQ(TMainActions::KindOf(tool), *info.m_nAction) << i;
    }
    EXPECT_EQ(m_pToolBars->ToolAction(T::mtSave)->text(), QStringLiteral("Save"));
    EXPECT_EQ(m_pToolBars->ToolAction(T::mtSettings)->text(), QStringLiteral("Settings"));
    // The names of tool and main action differ in these two pairs, so the expected kinds are
    // written out.
    EXPECT_EQ(TMainActions::KindOf(m_pToolBars->ToolAction(T::mtHelp)), TMyActionKind::maHelpContents);
    EXPECT_EQ(TMainActions::KindOf(m_pToolBars->ToolAction(T::mtCtrUpdateFW)), TMyActionKind::maCtrSetFirmware);

    // Runs and updates as its main action: through the current page.
    auto* page = new TToolTestPage;
    m_pTab = std::make_unique<TDocTabData>(TDocTabType::DocTabTasks, nullptr, page, page);
    // The enabled state comes from the page's MyActionUpdate, which is asked during UpdateAll; the
    // tool actions have to show the same result.
    m_pActions->UpdateAll();
    EXPECT_TRUE(m_pToolBars->ToolAction(T::mtEditCopy)->isEnabled());
    EXPECT_FALSE(m_pToolBars->ToolAction(T::mtEditCut)->isEnabled());
    m_pToolBars->ToolAction(T::mtEditCopy)->trigger();
    EXPECT_EQ(page->m_aExecuted, std::vector<TMyActionKind>{TMyActionKind::maEditCopy});
    m_pTab.reset();
    m_pActions->UpdateAll();
    EXPECT_FALSE(m_pToolBars->ToolAction(T::mtEditCopy)->isEnabled()) << "no page, no copy";
}

TEST_F(MainToolBarsTest, ItemsBecomeButtonsSeparatorsStretchLabelsAndPanels)
{
    struct TCase
    {
        const char* m_sName;
        TMyToolbarSettings m_oSettings;
        std::vector<int> m_aKinds;
    };
    const int save = int(T::mtSave);
    const int copy = int(T::mtEditCopy);
    const TCase cases[] = {
        {"two spaces give one label before the button", Settings({Tool(T::mtSpace), Tool(T::mtSpace), Tool(T::mtSave)}),
         {-1, save}},
        {"a trailing space gives none", Settings({Tool(T::mtSave), Tool(T::mtSpace)}), {save}},
        {"a separator is 8 pixels", Settings({Tool(T::mtSave), Tool(T::mtSeparator), Tool(T::mtEditCopy)}),
         {save, 1008, copy}},
        {"a break first changes nothing", Settings({Tool(T::mtBreak), Tool(T::mtSave)}), {save}},
        {"unknown tool types are skipped",
         Settings({Tool(static_cast<T>(37)), Tool(static_cast<T>(200)), Tool(T::mtSave)}), {save}},
        {"a panel followed by an inner break gets a 1-pixel divider",
         Settings({Tool(T::mtQuickSearch), Tool(T::mtBreak), Tool(T::mtSave)}),
         {int(T::mtQuickSearch), 1001, save}},
        {"a break at the end needs no divider", Settings({Tool(T::mtCtrLastKey), Tool(T::mtBreak)}),
         {int(T::mtCtrLastKey)}},
    };
    // The same bar is used for all cases, so each build also has to clear away the items of the
    // case before it.
    for (const TCase& c : cases) {
        m_pToolBars->SetToolbarSettings(&m_oBar, c.m_oSettings);
        EXPECT_EQ(Kinds(), c.m_aKinds) << c.m_sName;
    }
    // The divider carries the row break; a break after a button marks that button.
    m_pToolBars->SetToolbarSettings(&m_oBar, Settings({Tool(T::mtQuickSearch), Tool(T::mtBreak), Tool(T::mtSave)}));
    // The items are the panel (0), the divider (1) and Save (2).
    EXPECT_TRUE(m_oBar.Wraps(1));
    m_pToolBars->SetToolbarSettings(&m_oBar, Settings({Tool(T::mtSave), Tool(T::mtBreak), Tool(T::mtEditCopy)}));
    // No divider is added here: Save is item 0 and Copy is item 1.
    EXPECT_TRUE(m_oBar.Wraps(0));
    EXPECT_FALSE(m_oBar.Wraps(1));
}

TEST_F(MainToolBarsTest, DropDownsTextButtonsAndCheckTools)
{
    QMenu settingsMenu;
    m_pToolBars->SetMyToolMenu(T::mtSettings, &settingsMenu);
    EXPECT_EQ(m_pToolBars->GetMyToolMenu(T::mtSettings), &settingsMenu);
    EXPECT_EQ(m_pToolBars->GetMyToolMenu(T::mtSave), nullptr);
    // Settings appears twice with different flags, which shows that the menu and the caption style
    // belong to the single button and not to the tool action both buttons share.
    m_pToolBars->SetToolbarSettings(&m_oBar, Settings({Tool(T::mtSettings, true, true), Tool(T::mtSettings),
                                                       Tool(T::mtExtTools, true), Tool(T::mtSave, true)}));
    ASSERT_EQ(m_oBar.ItemCount(), 4);
    auto* dropping = qobject_cast<QToolButton*>(m_oBar.Item(0));
    auto* plain = qobject_cast<QToolButton*>(m_oBar.Item(1));
    auto* noMenu = qobject_cast<QToolButton*>(m_oBar.Item(2));
    auto* cannot = qobject_cast<QToolButton*>(m_oBar.Item(3));
    EXPECT_EQ(dropping->menu(), &settingsMenu);
    EXPECT_EQ(dropping->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(dropping->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(plain->menu(), nullptr) << "without the drop-down flag the tool has no menu";
    EXPECT_EQ(plain->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(noMenu->menu(), nullptr) << "a missing menu leaves a plain button";
    EXPECT_EQ(cannot->menu(), nullptr) << "Save cannot drop down";

    // The same text button as above, now with captions and big icons on for the whole bar: its
    // caption moves from beside the icon to below it.
    TMyToolbarSettings captions = Settings({Tool(T::mtSettings, false, true)});
    captions.SetShowCaptions(true);
    captions.SetBigIcons(true);
    m_pToolBars->SetToolbarSettings(&m_oBar, captions);
    EXPECT_EQ(qobject_cast<QToolButton*>(m_oBar.Item(0))->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(m_oBar.ImageSize(), QSize(32, 32));

    // The expected value is read from the main action, so this holds whether or not that action is
    // checkable.
    m_pToolBars->SetToolbarSettings(&m_oBar, Settings({Tool(T::mtCtrAlarmMode)}));
    EXPECT_TRUE(qobject_cast<QToolButton*>(m_oBar.Item(0))->isCheckable() ==
                m_pActions->Action(TMyActionKind::maCtrAlarmMode)->isCheckable());
}

TEST_F(MainToolBarsTest, AHiddenToolBarKeepsItsButtonsUntilShownAndRebuilt)
{
    // The bar must really be shown first, otherwise isVisible() would be false below whatever the
    // settings did.
    m_oBar.show();
    m_pToolBars->SetToolbarSettings(&m_oBar, Settings({Tool(T::mtSave), Tool(T::mtEditCopy)}));
    QWidget* firstButton = m_oBar.Item(0);
    TMyToolbarSettings hidden = Settings({Tool(T::mtEditCut)});
    hidden.SetVisible(false);
    // Hidden settings only hide the bar: Save and Copy stay, and Cut is not built until the same
    // settings arrive as visible.
    m_pToolBars->SetToolbarSettings(&m_oBar, hidden);
    EXPECT_FALSE(m_oBar.isVisible());
    EXPECT_EQ(m_oBar.ItemCount(), 2);
    // Comparing the pointer proves that the old button was kept, not replaced by an equal one.
    EXPECT_EQ(m_oBar.Item(0), firstButton);
    hidden.SetVisible(true);
    m_pToolBars->SetToolbarSettings(&m_oBar, hidden);
    EXPECT_TRUE(m_oBar.isVisible());
    EXPECT_EQ(Kinds(), std::vector<int>{int(T::mtEditCut)});
}

TEST_F(MainToolBarsTest, TheQuickSearchPanelStopsAtItsMaximumAndTheRestGoesToTheStretchLabel)
{
    m_oBar.show();
    // The name has to be set before the build, because the panel's own name is put together from
    // "panSearch" and the bar's name.
    m_oBar.setObjectName(QStringLiteral("tbTest"));
    // Lets the layout caused by show() run first, so that a higher count below comes from the new
    // settings.
    ProcessQueued();
    const int before = m_oBar.LayoutCount();
    m_pToolBars->SetToolbarSettings(&m_oBar, Settings({Tool(T::mtSave), Tool(T::mtQuickSearch), Tool(T::mtSpace),
                                                       Tool(T::mtEditCopy)}));
    // The layout runs later from the event loop; widths read before it would be out of date.
    ASSERT_TRUE(WaitFor([&] { return m_oBar.LayoutCount() > before; }));
    auto* panel = qobject_cast<TQuickSearchPanel*>(m_oBar.Item(1));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), QStringLiteral("panSearchtbTest"));
    EXPECT_EQ(panel->width(), 350);
    // With buttons 30 pixels wide, for example, the label would get 800 - 30 - 350 - 30 = 390.
    EXPECT_EQ(m_oBar.Item(2)->width(), 800 - m_oBar.Item(0)->width() - 350 - m_oBar.Item(3)->width());
    EXPECT_EQ(TMainToolBars::FindToolByType(&m_oBar, T::mtQuickSearch), 1);
    EXPECT_EQ(TMainToolBars::FindToolByType(&m_oBar, T::mtQuickSearch, 2), -1);

    // Limits the wrong way round make a fixed width at the minimum.
    TMyToolbarSettings reversed = Settings({Tool(T::mtQuickSearch), Tool(T::mtSpace), Tool(T::mtSave)});
    reversed.m_nSearchPanMin = 300;
    reversed.m_nSearchPanMax = 200;
    m_pToolBars->SetToolbarSettings(&m_oBar, reversed);
    // Counted after the settings are applied, so the wait ends only with a layout that follows
    // them.
    const int layouts = m_oBar.LayoutCount();
    ASSERT_TRUE(WaitFor([&] { return m_oBar.LayoutCount() > layouts; }));
    EXPECT_EQ(m_oBar.Item(0)->width(), 300);
    // The panel takes 300 of the 800 pixels, so the label has to grow into what Save leaves of the
    // other 500.
    EXPECT_GT(m_oBar.Item(1)->width(), 8);
}

} // namespace
