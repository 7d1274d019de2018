/*
 * Tests the set of main window actions on its own, without the main window. The fixture builds a
 * TMainActions whose OnCurrentTab callback returns the tab record held in m_pCurrent, so a
 * triggered or updated document action travels through that callback to the page of the current
 * tab. That page records each kind it is asked about and answers as its m_fHandles flag says,
 * which lets a test see both what reached the page and what its answer did to the QAction. Tests
 * of icons, of selecting all and of actions with their own handlers install further callbacks on
 * the same object before they use it.
 */
#include "main_window/uMainActions.h"

#include "main_window/uDocPage.h"
#include "support/gui/GuiWait.h"
#include "ui_kit/uDocTabData.h"
#include "ui_kit/uImageList.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// A page that answers the actions it is told to and records the kinds it was asked.
class TActionTestPage : public TDocPage
{
public:
    bool MyActionExecute(TMyActionKind AType) override
    {
        // Recorded before the answer is given, so a kind the page declines still shows up in the
        // list.
        m_aExecuted.push_back(AType);
        return m_fHandles;
    }
    bool MyActionUpdate(TMyActionKind AType, QAction* AAction) override
    {
        m_aUpdated.push_back(AType);
        // When the page declines, the action is left as it came. A disabled state seen after
        // UpdateAll is therefore the work of TMainActions and not of this page.
        if (m_fHandles)
            AAction->setEnabled(true);
        return m_fHandles;
    }

    bool m_fHandles = true;
    std::vector<TMyActionKind> m_aExecuted;
    std::vector<TMyActionKind> m_aUpdated;
};

class MainActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pActions = std::make_unique<TMainActions>(&m_oOwner);
        // The lambda reads m_pCurrent at each call, so a test changes the current tab just by
        // assigning the member.
        m_pActions->OnCurrentTab = [this] { return m_pCurrent; };
    }
    // A record of the given type over a fresh page (the record owns the page).
    TActionTestPage* MakeTab(TDocTabType AType)
    {
        auto* page = new TActionTestPage;
        // Records are only ever added, and growth of the vector moves the unique_ptrs but not the
        // records. Earlier pages and m_pCurrent stay valid until the fixture is destroyed.
        m_oTabs.push_back(std::make_unique<TDocTabData>(AType, nullptr, page, page));
        m_pCurrent = m_oTabs.back().get();
        return page;
    }

    // Members are destroyed in reverse order: the tab records first, then the actions, and last
    // this owner whose address the actions were given.
    QObject m_oOwner;
    std::unique_ptr<TMainActions> m_pActions;
    std::vector<std::unique_ptr<TDocTabData>> m_oTabs;
    TDocTabData* m_pCurrent = nullptr;
};

TEST_F(MainActionsTest, EveryKindHasOneActionCarryingIt)
{
    int documentActions = 0;
    for (int i = 0; i < MyActionKindCount; ++i) {
        const auto kind = static_cast<TMyActionKind>(i);
        QAction* action = m_pActions->Action(kind);
        // Ordinal 37 has no action, so Action returns null for it. Code that walks all ordinals
        // has to allow for that, as the caption test does with its if.
        if (i == 37) {
            EXPECT_EQ(action, nullptr) << "the unused ordinal";
            continue;
        }
        ASSERT_NE(action, nullptr) << i;
        EXPECT_EQ(TMainActions::KindOf(action), kind);
        EXPECT_TRUE(action->objectName().startsWith("act")) << i;
        // The bool adds 0 or 1, so the sum is the number of document actions.
        documentActions += TMainActions::IsDocumentAction(kind);
    }
    EXPECT_EQ(documentActions, 58);
    // Object names do not always repeat the name of the kind: maAddTask belongs to actNewTask.
    EXPECT_EQ(m_pActions->Action(TMyActionKind::maAddTask)->objectName(), "actNewTask");
    EXPECT_EQ(m_pActions->Action(TMyActionKind::maTab9)->objectName(), "actTab9");
}

TEST_F(MainActionsTest, EveryActionHasItsCaptionAndHint)
{
    for (int i = 0; i < MyActionKindCount; ++i) {
        if (QAction* action = m_pActions->Action(static_cast<TMyActionKind>(i))) {
            EXPECT_FALSE(action->text().isEmpty()) << action->objectName().toStdString();
            EXPECT_FALSE(action->toolTip().isEmpty()) << action->objectName().toStdString();
            EXPECT_EQ(action->statusTip(), action->toolTip()) << action->objectName().toStdString();
        }
    }
    // A null hint means that only the caption is compared; the loop above has already required
    // some hint. Captions are compared with their & mnemonic marks in place.
    const struct
    {
        TMyActionKind m_nKind;
        const char* m_sCaption;
        const char* m_sHint;
    } cases[] = {
        {TMyActionKind::maTasks, "Tasks", nullptr},
        {TMyActionKind::maFacility, "Facility", nullptr},
        {TMyActionKind::maAppExit, "E&xit", nullptr},
        {TMyActionKind::maFileSaveAll, "Sa&ve All", nullptr},
        {TMyActionKind::maCvtAdd, "Add a converter...", nullptr},
        {TMyActionKind::maAppMsgPanel, "Panel \"Program Messages\"", nullptr},
        {TMyActionKind::maOpenItems, "Open", "Open selected items"},
        {TMyActionKind::maCtrPowerOn, "Power On", "Power On (Electro-control)"},
        {TMyActionKind::maExtTools, "External Tools...", "Show window \"External Tools\""},
        {TMyActionKind::maTab3, "Tab 3", "Go to tab 3"},
        {TMyActionKind::maCtrTabOpenToExit, "Open to exit", "Open the door to exit"},
    };
    for (const auto& c : cases) {
        QAction* action = m_pActions->Action(c.m_nKind);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.m_sCaption));
        if (c.m_sHint) {
            EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.m_sHint));
        }
    }
}

TEST_F(MainActionsTest, WithoutATabDocumentActionsAreDisabledAndPrimaryCheckboxReadsDisabled)
{
    // m_pCurrent is still null here, so this update finds no tab.
    m_pActions->UpdateAll();
    for (int i = 0; i < MyActionKindCount; ++i) {
        const auto kind = static_cast<TMyActionKind>(i);
        if (TMainActions::IsDocumentAction(kind)) {
            EXPECT_FALSE(m_pActions->Action(kind)->isEnabled()) << i;
        }
    }
    QAction* primary = m_pActions->Action(TMyActionKind::maPrimaryCheckbox);
    EXPECT_FALSE(primary->isEnabled());
    EXPECT_EQ(primary->text(), "Disabled");
    EXPECT_FALSE(m_pActions->Action(TMyActionKind::maCtrEvacuationOn)->isEnabled());

    // Executing one does nothing and reaches no page.
    m_pActions->Action(TMyActionKind::maEditCopy)->trigger();
}

TEST_F(MainActionsTest, DocumentActionsFollowTheCurrentPage)
{
    TActionTestPage* page = MakeTab(TDocTabType::DocTabConverter);
    QAction* copy = m_pActions->Action(TMyActionKind::maEditCopy);
    m_pActions->UpdateAll();
    EXPECT_TRUE(copy->isEnabled());
    copy->trigger();
    ASSERT_EQ(page->m_aExecuted.size(), 1u);
    EXPECT_EQ(page->m_aExecuted[0], TMyActionKind::maEditCopy);

    // The action was enabled a moment ago, so a page that declines must get it switched off again
    // and not merely left alone.
    page->m_fHandles = false;
    m_pActions->UpdateAll();
    EXPECT_FALSE(copy->isEnabled()) << "a page that does not answer leaves it disabled";
    m_pCurrent = nullptr;
    // The page would enable the action again if it were asked. That it stays disabled shows that
    // the missing tab alone decides.
    page->m_fHandles = true;
    m_pActions->UpdateAll();
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(MainActionsTest, SelectAllIsEnabledOnlyOverAList)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* list = new QListWidget(&window);
    layout->addWidget(edit);
    layout->addWidget(list);
    window.show();
    // A widget gets the keyboard focus only in an active window, and activation arrives through
    // the event loop, hence the wait for hasFocus below.
    window.activateWindow();
    QAction* selectAll = m_pActions->Action(TMyActionKind::maSelectAll);
    int fallbacks = 0;
    m_pActions->OnSelectAllInActiveControl = [&] { ++fallbacks; };

    struct Case
    {
        QWidget* focus;
        bool enabled;
    };
    // The list comes last on purpose: it leaves the action enabled, and triggering a disabled
    // QAction does nothing.
    for (const Case& c : {Case{edit, false}, Case{list, true}}) {
        c.focus->setFocus();
        ASSERT_TRUE(WaitFor([&] { return c.focus->hasFocus(); }));
        m_pActions->UpdateAll();
        EXPECT_EQ(selectAll->isEnabled(), c.enabled);
    }
    // There is no current tab yet, so the call ends in the fallback. Once a page handles the
    // action, the count stays at 1.
    selectAll->trigger();
    EXPECT_EQ(fallbacks, 1);

    TActionTestPage* page = MakeTab(TDocTabType::DocTabConnect);
    selectAll->trigger();
    EXPECT_EQ(fallbacks, 1) << "the page handled it first";
    EXPECT_EQ(page->m_aExecuted.back(), TMyActionKind::maSelectAll);
}

TEST_F(MainActionsTest, OpenToEnterOfTheControllerTabNeverReachesTheConnectionPage)
{
    QAction* enter = m_pActions->Action(TMyActionKind::maCtrTabOpenToEnter);
    TActionTestPage* connect = MakeTab(TDocTabType::DocTabConnect);
    // Enabled by hand so that the later check can tell an untouched action from a disabled one,
    // and so that trigger has an effect.
    enter->setEnabled(true);
    m_pActions->MyActionUpdate(enter);
    enter->trigger();
    EXPECT_TRUE(connect->m_aExecuted.empty());
    EXPECT_TRUE(connect->m_aUpdated.empty());
    EXPECT_TRUE(enter->isEnabled()) << "other tabs leave the action unchanged";

    TActionTestPage* controller = MakeTab(TDocTabType::DocTabController);
    // MakeTab has made the controller tab current. The page is asked for maOpenToEnter and
    // maOpenToExit, not for the maCtrTab kinds that were triggered, so the kind is translated on
    // the way.
    enter->trigger();
    m_pActions->Action(TMyActionKind::maCtrTabOpenToExit)->trigger();
    EXPECT_EQ(controller->m_aExecuted,
              std::vector<TMyActionKind>({TMyActionKind::maOpenToEnter, TMyActionKind::maOpenToExit}));
}

TEST_F(MainActionsTest, AnIconIsLoadedOnceIntoBothLists)
{
    QStringList loaded;
    // Stands in for the icon theme: it notes name and size of each request and returns a filled
    // square of that size.
    m_pActions->OnLoadIcon = [&](const QString& AName, int ASize) {
        loaded << QStringLiteral("%1@%2").arg(AName).arg(ASize);
        QPixmap pixmap(ASize, ASize);
        pixmap.fill(Qt::red);
        return QIcon(pixmap);
    };
    const int save = m_pActions->GetActIconIndex(TMyActionKind::maFileSave);
    const int saveAll = m_pActions->GetActIconIndex(TMyActionKind::maFileSaveAll);
    EXPECT_EQ(m_pActions->GetActIconIndex(TMyActionKind::maFileSave), save);
    // Two actions in two sizes make four loads, the small one first each time. The repeated call
    // for maFileSave adds none and returns the index it gave before.
    EXPECT_EQ(loaded, QStringList({"rSave@16", "rSave@32", "rSaveAll@16", "rSaveAll@32"}));
    EXPECT_NE(save, saveAll);
    EXPECT_EQ(m_pActions->SmallImages().Count(), 2);
    EXPECT_EQ(m_pActions->BigImages().Count(), 2);
    // An action without an icon gets -1 in place of an index.
    EXPECT_EQ(m_pActions->GetActIconIndex(TMyActionKind::maExpandAll), -1);
}

TEST_F(MainActionsTest, OwnActionsRunTheirHandlersAndMissingOnesStayDisabled)
{
    QAction* debugLog = m_pActions->Action(TMyActionKind::maDebugLog);
    bool on = false;
    // The first handler runs on trigger and flips the flag; the second runs on update and copies
    // the flag to the check mark. The check mark is therefore tested only after both trigger and
    // UpdateAll.
    m_pActions->SetOwnAction(
        TMyActionKind::maDebugLog, [&](QAction*) { on = !on; },
        [&](QAction* AAction) {
            AAction->setCheckable(true);
            AAction->setChecked(on);
        });
    debugLog->trigger();
    m_pActions->UpdateAll();
    EXPECT_TRUE(debugLog->isChecked());
    EXPECT_FALSE(m_pActions->Action(TMyActionKind::maWebCam)->isEnabled()) << "nothing installed behind it yet";
}

} // namespace
