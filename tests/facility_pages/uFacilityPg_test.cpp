// The facility tab in the running main window over a real database: "Facility" opens it on the
// remembered page, the page list selects, collapses (with the names as hints) and grows with big
// icons, a rename reaches the tab's caption, the jumps select the item's facility tab, and a desk
// reader's card (the device emulator on a pseudo-terminal) reaches the created sub-pages after a
// modal window that takes cards had its turn.

#include "FacTabTestUtil.h"
#include "support/gui/SubPageDoubles.h"

#include "facility_pages/uFacilityPg.h"
#include "foundation/uAppSettings.h"
#include "main_window/uDocTabHost.h"
#include "main_window/uFacilityMenus.h"
#include "main_window/uMainActions.h"
#include "main_window/uReaderModeLogic.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDbDoc.h"
#include "support/EmuProcess.h"
#include "ui_kit/uSmartTabs.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>

namespace {

// A modal window that takes cards while it wants them.
class TCardDialog : public QDialog, public ICardTaker
{
public:
    // Counts the offer before answering, so a refused card still raises m_nCards and a test can
    // tell "asked and declined" from "not asked".
    bool PmInsertCard(const TCardNum&) override
    {
        ++m_nCards;
        return m_fWants;
    }
    bool m_fWants = true;
    int m_nCards = 0;
};

// Drives the tab through real mouse clicks and judges it by what its sub-pages record. Install()
// has to run before a facility is opened, because a sub-page is made when its page is first shown
// and a maker set later would miss it.
class FacilityPgTest : public FacTabFixture
{
protected:
    // The facility page with recording sub-pages for information, departments, employees and keys; areas
    // stay an empty frame.
    void Install()
    {
        InstallFacilityPages();
        // An empty maker leaves this page to the placeholder frame, which the first test
        // recognises by its label.
        TfmFacilityPg::SetSubPageMaker(int(TFacPageN::fpAreas), {});
        for (int i = 0; i < 4; ++i)
            TfmFacilityPg::SetSubPageMaker(i, [this, i](TfmFacilityPg&) {
                // Runs when a tab first shows page i, not during Install(). The index is captured
                // by value, since the loop variable is gone by then.
                auto* page = new TRecordingFacPage(m_oLog, i);
                m_aPages[size_t(i)] = page;
                return page;
            });
    }
    void ClickPage(TfmFacilityPg* APage, int ARow, bool ADouble = false)
    {
        QListView* list = APage->lbPages;
        // visualRect() answers in viewport coordinates, so the clicks below go to the viewport and
        // not to the list itself, whose frame would shift them.
        const QPoint pos = list->visualRect(list->model()->index(ARow, 0)).center();
        // A double click starts as a click; the list reads its second press as the double click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos);
        if (ADouble)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pos);
    }
    // The frame is taken off on both sides, which leaves a width that can be compared with exact
    // pixel counts whatever frame the style draws.
    int ListWidth(TfmFacilityPg* APage) const { return APage->lbPages->width() - 2 * APage->lbPages->frameWidth(); }
    int TextWidth(TfmFacilityPg* APage) const
    {
        // Each name as drawn bold, as it shows while its page is out of step.
        QFont bold = APage->lbPages->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        int w = 0;
        // The widest name decides, because the expanded list has to fit all of them.
        for (int i = 0; i < kFacPageCount; ++i)
            w = std::max(w, fm.horizontalAdvance(FacPageName(i)));
        return w;
    }

    // Shared by all recording sub-pages. An entry starts with the page's index, as in "2
    // OnTabClose 1 0", and Take() removes what it returns, so a test calls it to drop earlier
    // calls before the step it checks.
    TSubPageCallLog m_oLog;
    // The page made last for each index, null until its maker has run. A second facility tab
    // overwrites the entry with its own page, and closing a tab does not clear it, so use an entry
    // only while its tab is open.
    std::array<TRecordingFacPage*, kFacPageCount> m_aPages{};
};

TEST_F(FacilityPgTest, FacilityOpensTheDefaultFacilityOnItsRememberedPage)
{
    StartAndOpen();
    Install();
    m_pForm->resize(900, 560);
    ASSERT_FALSE(g_pDbDoc->m_oFacs.empty()) << "a new database holds the default facility";
    // A disabled action ignores trigger(), so its state is refreshed and checked first; otherwise
    // the failure would only show up later as a missing page.
    m_pForm->Actions()->UpdateAll();
    QAction* facility = m_pForm->Actions()->Action(TMyActionKind::maFacility);
    ASSERT_TRUE(facility->isEnabled());
    facility->trigger();
    TfmFacilityPg* page = CurrentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CurrentCaption(), Fac(0)->m_sName);
    EXPECT_EQ(page->CurrPageN(), 0) << "a new facility remembers the information page";
    EXPECT_EQ(page->property("helpContext").toInt(), 204);
    // Only the page on show is made: Init comes first, then the two bar updates, and the other
    // indexes log nothing.
    EXPECT_EQ(m_oLog.Take(), (QStringList{"0 Init", "0 UpdateMainToolBar", "0 UpdateMainStatusBar"}));
    EXPECT_TRUE(page->objectName().startsWith(QStringLiteral("frame_")));
    EXPECT_TRUE(page->Pages().Page(0).m_pPage->objectName().startsWith(QStringLiteral("frame_")));
    EXPECT_NE(page->Pages().Page(0).m_pPage->objectName(), page->objectName()) << "frame names stay unique";
    QStringList names;
    for (int i = 0; i < page->lbPages->model()->rowCount(); ++i)
        names << page->lbPages->model()->index(i, 0).data().toString();
    EXPECT_EQ(names, (QStringList{"Information", "Departments", "Employees", "Keys", "Areas", "Access rights"}));

    // A page not built yet is an empty frame that says so; its page list entry still selects it.
    ClickPage(page, 4);
    EXPECT_EQ(page->CurrPageN(), 4);
    EXPECT_EQ(Fac(0)->m_nCurrPageN, 4) << "remembered in the facility";
    auto* label = page->Pages().Page(4).m_pPage->findChild<QLabel*>(QStringLiteral("labNotAvailable"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().contains(QStringLiteral("\"Areas\""))) << label->text().toStdString();
    ClickPage(page, 2);
    // Drops the Init that page 2 logged when the first click made it, so the check below sees only
    // the second click.
    m_oLog.Take();
    ClickPage(page, 2);
    EXPECT_TRUE(m_oLog.Take("Init").isEmpty()) << "a click on the selected page does nothing";
    EXPECT_EQ(page->CurrPageN(), 2);
    EXPECT_EQ(page->lbPages->currentIndex().row(), 2);
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_tab"));

    // Opened again after closing, the facility shows the page it showed last.
    ASSERT_TRUE(m_pForm->CloseTab(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabFacility), false, true, false));
    // Pages 0 and 2 were made and are both told, in index order, though only 2 was showing. Page 4
    // was shown too, but its placeholder records nothing.
    EXPECT_EQ(m_oLog.Take("OnTabClose"), (QStringList{"0 OnTabClose 1 0", "2 OnTabClose 1 0"}));
    facility->trigger();
    // The page number lives in the facility, not in the closed tab, so it outlasts the tab. The
    // page is looked up afresh because the old pointer belonged to that tab.
    EXPECT_EQ(CurrentPage()->CurrPageN(), 2);
}

TEST_F(FacilityPgTest, WithTheCommonPageEveryFacilityOpensOnTheLastPageClicked)
{
    StartAndOpen();
    Install();
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    // Moves the remembered page from the single facility to the settings, where -1 stands for no
    // page at all.
    g_pAppSettings->m_fCommonFacCP = true;
    g_pAppSettings->SetCurrFacPage(-1);
    m_pForm->OpenFacility(0);
    TfmFacilityPg* north = CurrentPage();
    EXPECT_EQ(north->CurrPageN(), -1) << "no remembered page: none shown";
    // A tab closed before any sub-page was made calls none.
    ASSERT_TRUE(m_pForm->CloseTab(m_pForm->DocTabs()->FindTabByType(TDocTabType::DocTabFacility), false, true, false));
    EXPECT_TRUE(m_oLog.Take().isEmpty());

    m_pForm->OpenFacility(0);
    ClickPage(CurrentPage(), 3);
    EXPECT_EQ(g_pAppSettings->m_nFacCurrPage, 3);
    m_pForm->OpenFacility(1);
    // South was not opened before and has no click of its own, so the 3 can only come from the
    // click made in North.
    EXPECT_EQ(CurrentPage()->CurrPageN(), 3);
    EXPECT_EQ(CurrentCaption(), QStringLiteral("South"));
    // The facility's item in the File menu selects its open tab.
    QMenu* menu = m_pForm->FacilityMenu();
    // The menu is not popped up here, so the signal is sent by hand to have its items prepared as
    // on a real opening.
    Q_EMIT menu->aboutToShow();
    menu->actions().at(0)->trigger();
    EXPECT_EQ(CurrentCaption(), QStringLiteral("North"));
    // The two facilities and the one tab that was there before them; choosing North from the menu
    // adds no second North tab.
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), 3);
}

TEST_F(FacilityPgTest, ADoubleClickCollapsesTheListWhoseNamesThenShowAsHints)
{
    StartAndOpen();
    Install();
    m_pForm->OpenFacility(0);
    TfmFacilityPg* page = CurrentPage();
    const int text = TextWidth(page);
    // The expanded list is 28 pixels wider than its longest name, and big icons add 16: a 100
    // pixel name gives 128 or 144. The starting icon size is left to the settings, hence the
    // condition.
    EXPECT_EQ(ListWidth(page), text + 28 + (g_pAppSettings->m_fFacPLBigIcons ? 16 : 0));
    g_pAppSettings->SetFacPLBigIcons(false);
    EXPECT_EQ(ListWidth(page), text + 28);

    const struct
    {
        bool m_fBig;
        int m_nWidth;
    } cases[] = {{false, 20}, {true, 36}};
    // Each round ends with the list expanded again, which the double click of the next round
    // relies on.
    for (const auto& c : cases) {
        g_pAppSettings->SetFacPLBigIcons(c.m_fBig);
        ClickPage(page, 1, true);
        ASSERT_TRUE(g_pAppSettings->m_fFacPLCollapsed);
        EXPECT_EQ(ListWidth(page), c.m_nWidth);
        EXPECT_TRUE(page->PageListHints());
        // Measured only after the collapse, because icon size and list width both change where the
        // row lies.
        const QRect row = page->lbPages->visualRect(page->lbPages->model()->index(3, 0));
        EXPECT_EQ(row.height(), c.m_fBig ? 32 : 16);
        QTest::mouseMove(page->lbPages->viewport(), row.center());
        EXPECT_TRUE(WaitIdle([&] { return page->PageListHoverItem() == 3; }));
        EXPECT_EQ(page->lbPages->toolTip(), QStringLiteral("Keys"));
        // The menu offers "Expand" while collapsed.
        Q_EMIT page->menuPages->aboutToShow();
        EXPECT_FALSE(page->miPagesCollapse->isVisible());
        EXPECT_TRUE(page->miPagesExpand->isVisible());
        EXPECT_EQ(page->miPagesBigIcons->isChecked(), c.m_fBig);
        page->miPagesExpand->trigger();
        EXPECT_FALSE(g_pAppSettings->m_fFacPLCollapsed);
        EXPECT_EQ(ListWidth(page), text + 28 + (c.m_fBig ? 16 : 0));
        EXPECT_FALSE(page->PageListHints());
        EXPECT_TRUE(page->lbPages->toolTip().isEmpty()) << "no hints while the names show";
    }
    KeepScreenshot(m_pForm.get(), QStringLiteral("facility_tab_big_icons"));
}

TEST_F(FacilityPgTest, ARenameReachesTheCaptionOtherChangesOnlyTheCreatedSubPages)
{
    StartAndOpen();
    Install();
    MakeFacilities({QStringLiteral("North")});
    m_pForm->OpenFacility(0);
    // Makes page 2 beside page 0, so exactly these two are expected to hear of the changes below.
    ClickPage(CurrentPage(), 2);
    m_oLog.Take();
    TFacility* fac = Fac(0);
    fac->SetProperties(QStringLiteral("North Gate"), QString(), 0, false);
    EXPECT_EQ(CurrentCaption(), QStringLiteral("North Gate"));
    // The window title may follow the caption with a delay, so it is waited for only if it is not
    // right at once.
    EXPECT_TRUE(m_pForm->windowTitle().endsWith(QStringLiteral("North Gate")) ||
                WaitIdle([this] { return m_pForm->windowTitle().endsWith(QStringLiteral("North Gate")); }));
    // The log holds the flags as a number. Comparing the whole entry proves that a rename reports
    // the name flag and no other.
    const QString flags = QString::number(TFacUFlags{TFacUFlag::facufName}.ToBits());
    EXPECT_EQ(m_oLog.Take("FacUpdate"), (QStringList{"0 FacUpdate " + flags, "2 FacUpdate " + flags}));
    fac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Berg"), QString(), 0, nullptr, nullptr, nullptr, false,
                     QString(), QString(), QString(), QString());
    const QStringList calls = m_oLog.Take("FacUpdate");
    // Stops the test before calls[0] and calls[1] are read from a shorter list. Only the receivers
    // are compared here, not the flags.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("0 FacUpdate")) &&
                calls[1].startsWith(QStringLiteral("2 FacUpdate")));
    EXPECT_EQ(CurrentCaption(), QStringLiteral("North Gate"));
}

TEST_F(FacilityPgTest, GotoEmployeeSelectsTheEmployeesFacilityTabAndRow)
{
    StartAndOpen();
    Install();
    MakeFacilities({QStringLiteral("North"), QStringLiteral("South")});
    TEmployee* ann = Fac(1)->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Berg"), QString(), 0, nullptr, nullptr,
                                         nullptr, false, QString(), QString(), QString(), QString());
    m_pForm->OpenFacility(0);
    m_pForm->OpenFacility(1);
    // Puts North in front again, so the jump itself has to bring South forward.
    m_pForm->OpenFacility(0);
    // The jump switches tab and page even when it ends in false; the result only tells whether the
    // row was found.
    EXPECT_FALSE(m_pForm->GotoEmployee(ann)) << "the page has no row for Ann yet";
    EXPECT_EQ(CurrentCaption(), QStringLiteral("South"));
    EXPECT_EQ(CurrentPage()->CurrPageN(), 2);
    // This is South's employee page: North has shown only its information page, so no other tab
    // has filled this entry.
    m_aPages[2]->m_pFindable = ann;
    m_pForm->OpenFacility(0);
    EXPECT_TRUE(m_pForm->GotoEmployee(ann));
    EXPECT_EQ(CurrentCaption(), QStringLiteral("South"));
    EXPECT_EQ(m_pForm->DocTabs()->TabCount(), 3);
}

TEST_F(FacilityPgTest, ADeskReadersCardReachesTheCreatedSubPagesAfterAModalWindowThatTakesCards)
{
    TEmuProcess reader;
    ASSERT_TRUE(reader.Start(QStringLiteral("deskreader"), {QStringLiteral("--rd-code"), QStringLiteral("0x811"),
                                                            QStringLiteral("--rd-proto"), QStringLiteral("mif")}))
        << reader.Error().toStdString();
    StartAndOpen();
    Install();
    m_pForm->OpenFacility(0);
    // Page 3 is made before page 1, which leaves 0, 1 and 3 in existence with only 1 visible. The
    // log expected below runs by index and not by order of creation.
    ClickPage(CurrentPage(), 3);
    ClickPage(CurrentPage(), 1);
    m_oLog.Take();

    // The reader has to be in the settings before the mode action is triggered, since that action
    // starts the reading.
    ChooseDeskReader(*g_pAppSettings, TPortType::ptComPort, reader.Endpoint());
    m_pForm->Actions()->Action(TMyActionKind::maRdModeAdd)->trigger();
    ASSERT_TRUE(WaitFor([this] { return m_pForm->CardsRead() > 0; })) << reader.Log().toStdString();
    // The test does not choose the card number, so the expected entries are built from the one the
    // window received.
    const QString card = m_pForm->CardNum().ToString();
    EXPECT_EQ(m_oLog.Take("Card"), (QStringList{"0 Card " + card, "1 Card " + card, "3 Card " + card}))
        << "every created sub-page, the hidden ones too; the others were never made";

    // A modal window that takes cards has them first.
    TCardDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    // show() returns at once, unlike exec(), so the test keeps control and waits until the dialog
    // really is the active modal window.
    dialog.show();
    ASSERT_TRUE(WaitIdle([&] { return QApplication::activeModalWidget() == &dialog; }));
    EXPECT_TRUE(m_pForm->DeliverCard());
    EXPECT_EQ(dialog.m_nCards, 1);
    EXPECT_TRUE(m_oLog.Take("Card").isEmpty());
    dialog.m_fWants = false;
    // The second offer still goes to the dialog first, which raises its count to 2, and its
    // refusal passes the card on to the three sub-pages.
    EXPECT_TRUE(m_pForm->DeliverCard()) << "declined: the page's sub-pages take it";
    EXPECT_EQ(dialog.m_nCards, 2);
    EXPECT_EQ(m_oLog.Take("Card").size(), 3);
    dialog.hide();
}

} // namespace
