// The controller-event trigger page and the connection trigger page in the real task dialog, offscreen
// over a real database with nested controller groups, controllers, and facilities with keys and
// employees: the controller box's rows and the row a stored choice shows (none for a choice no row
// holds, which is saved unchanged), the event tree's group checks, "Check all" and "Uncheck All", the
// direction, the key box with its extra row and the key-number dialog, the drop-down lists, and tasks
// made on the pages that run for the controllers they name and no others.

#include "task_pages/uTTrigCtrEventPg.h"
#include "task_pages/uTTrigCtrPg.h"

#include "app/uTaskScheduler.h"
#include "foundation/uCtrTypes.h"
#include "foundation/uKeyFormat.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uTaskActions.h"
#include "settings_dialogs/uKeyNumDlg.h"
#include "support/gui/ConfirmingHost.h"
#include "task_pages/TaskDlgTestUtil.h"
#include "task_pages/uTActNotifPg.h"
#include "task_pages/uTaskItemListView.h"
#include "task_pages/uTaskPages.h"
#include "ui_kit/ToolEdit.h"
#include "ui_kit/uDropDownComboBox.h"
#include "ui_kit/uValidateMaskEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using Sel = TCtrTaskTrigger::TCtrSelType;

// Collects the rows in their order, so one comparison covers texts, count and sorting.
QStringList Items(const QComboBox* ABox)
{
    QStringList a;
    for (int i = 0; i < ABox->count(); ++i)
        a << ABox->itemText(i);
    return a;
}

// The user picks a row of a box.
void Pick(QComboBox* ABox, int ARow)
{
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // emitted by hand. The index is set first, because handlers of activated expect the box to
    // show the new row already.
    ABox->setCurrentIndex(ARow);
    ABox->activated(ARow);
}

// Picks by text. findText returns -1 for a text no row has; the ASSERT then leaves this helper but
// not the calling test.
void Pick(QComboBox* ABox, const QString& AText)
{
    const int n = ABox->findText(AText);
    ASSERT_GE(n, 0) << AText.toStdString();
    Pick(ABox, n);
}

// Prepares a document with nested controller groups, four controllers and a facility with keys and
// employees. A test opens a dialog with ShowNew, ShowWith or EventPage and then works on
// m_pTrigger, which points into that dialog's data and changes with the next dialog.
class TTrigCtrPagesTest : public TaskDlgFixture
{
protected:
    void SetUp() override
    {
        TaskDlgFixture::SetUp();
        Reopen(); // the new database's built-in key formats load on the next opening
        RegisterTaskPropertyPages();
        // The main window is a global pointer, so the old one is kept for TearDown. Meanwhile
        // m_oWnd takes its place and collects the titles of shown popups in m_aShown.
        m_pOldWnd = g_pAppMainWnd;
        g_pAppMainWnd = &m_oWnd;
        ASSERT_TRUE(m_pDoc->SearchKeyFormatByName(QStringLiteral("Dallas"), m_pDallas));
        ASSERT_TRUE(m_pDoc->SearchKeyFormatByName(QStringLiteral("Decimal"), m_pDecimal));
        // View and edit format differ, so a test can tell which one wrote a text: 0x123456 reads
        // 00 00 00 12 34 56 in Dallas and 1193046 in Decimal.
        m_pDoc->SetKeyViewFormat(m_pDallas);
        m_pDoc->SetKeyEditFormat(m_pDecimal);
        // A format that can read numbers but not write them: the key box cannot show numbers in it.
        m_pDoc->AddKeyFormat(QStringLiteral("Reader only"), QString(), QString(), QString(), QString(),
                             QStringLiteral("(\\d{1,})"), QStringLiteral("d[0]"), QString(), QString(), QString());

        // Groups made out of name order, each level is shown sorted.
        TDbDocDevices& devs = m_pDoc->Devs();
        m_pSouth = devs.NewCtrGroup(QStringLiteral("South"), QString(), false, nullptr, -1);
        m_pNorth = devs.NewCtrGroup(QStringLiteral("North"), QString(), false, nullptr, -1);
        m_pYard = devs.NewCtrGroup(QStringLiteral("Yard"), QString(), false, m_pSouth, -1);
        m_pAnnex = devs.NewCtrGroup(QStringLiteral("Annex"), QString(), false, m_pSouth, -1);
        m_pGate = NewCtr(11, QStringLiteral("Gate"));
        m_pAlpha = NewCtr(12, QStringLiteral("alpha door"));
        m_pZed = NewCtr(13, QStringLiteral("Zed"));
        m_pBack = NewCtr(14, QStringLiteral("Back door"));
        // Gate ends up in South\Annex and Zed in North, while the other two controllers stay
        // without a group. The scheduler tests rely on this: Gate is inside South through a
        // subgroup, Zed is outside it.
        m_pAnnex->AddCtr(m_pGate);
        m_pNorth->AddCtr(m_pZed);

        // The default facility is built anew with a single key whose number does not occur in
        // Site. If 0x777777 shows up in the key box, the list came from the default facility.
        m_pDoc->ClearFacilities();
        TFacility* pDef = m_pDoc->NewFacility(TDbDoc::DefFacilityName(), QString(), -1);
        pDef->NewKey(TKeyNum(0x777777), false, TKeyType::ktSimple, nullptr, nullptr, false, QStringLiteral("Default"),
                     0, -1);
        m_pSite = m_pDoc->NewFacility(QStringLiteral("Site"), QString(), -1);
        // The last names mix capital and small initials. The name list must put abramov before
        // Borisova, although a comparison by character code would put it last.
        TEmployee* pPetrov = NewEmployee(QStringLiteral("Ivan"), QStringLiteral("Petrov"));
        NewEmployee(QStringLiteral("Oleg"), QStringLiteral("abramov"));
        NewEmployee(QStringLiteral("Anna"), QStringLiteral("Borisova"));
        // The keys are added out of numeric order. Two of them share the description Spare and two
        // have none, which the description list has to cope with.
        m_pSite->NewKey(TKeyNum(0x4F2A91), false, TKeyType::ktSimple, pPetrov, nullptr, false,
                        QStringLiteral("Main gate"), 0, -1);
        m_pSite->NewKey(TKeyNum(0x0500), false, TKeyType::ktSimple, nullptr, nullptr, false, QStringLiteral("Spare"), 0,
                        -1);
        m_pSite->NewKey(TKeyNum(0x0A01), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
        m_pSite->NewKey(TKeyNum(0x0B01), false, TKeyType::ktSimple, nullptr, nullptr, false, QStringLiteral("Spare"), 0,
                        -1);
        m_pSite->NewKey(TKeyNum(0x2000), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
        // The event page takes its keys, names and descriptions from the facility with this record
        // id, so it has to be set before a page is opened.
        m_oSettings.m_nLastFacId = m_pSite->m_nDbRecId;
    }
    void TearDown() override
    {
        // The dialog holds the address of m_oHost. Its pointer lives in the base class and would
        // be destroyed after the members of this class, so it is reset here while the host and the
        // window still exist.
        m_pDlg.reset();
        g_pAppMainWnd = m_pOldWnd;
        TaskDlgFixture::TearDown();
    }

    TCtrInfo* NewCtr(int32_t ASn, const QString& AName)
    {
        return m_pDoc->NewCtrInfo(MakeCtrId(0x25, ASn, 0), ASn, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                  nullptr, AName, QString());
    }
    TEmployee* NewEmployee(const QString& AFirst, const QString& ALast)
    {
        return m_pSite->NewEmployee(AFirst, ALast, QString(), 0, nullptr, nullptr, nullptr, false, QString(), QString(),
                                    QString(), QString());
    }
    // Makes a trigger that no dialog owns yet. AType must be one of the controller types, because
    // the static_cast is not checked. Callers give a group for cstGroup, a controller for cstCtr
    // and null otherwise.
    static std::unique_ptr<TTaskTrigger> CtrTrigger(TTaskTriggerType AType, Sel ASel, TCtrGroup* AGroup, TCtrInfo* ACtr)
    {
        auto p = NewTaskTrigger(AType);
        p->m_nType = AType;
        static_cast<TCtrTaskTrigger*>(p.get())->SetSelection(ASel, AGroup, ACtr);
        return p;
    }
    // The dialog in create mode (the new task starts enabled), with the trigger given if any.
    TfmTaskDlg& ShowNew(std::unique_ptr<TTaskTrigger> ATrigger = {})
    {
        // A dialog from an earlier call is destroyed here, and its data with it, so pages and
        // triggers obtained from it must not be used after this line.
        m_pDlg = std::make_unique<TfmTaskDlg>(nullptr, &m_oHost);
        m_pDlg->Data().m_fCreateMode = true;
        m_pDlg->Data().m_nParams = {TTaskDlgData::TParamId::piEnabled};
        m_pDlg->Data().m_fEnabled = true;
        // Insert takes over the trigger and returns a plain pointer to it, which is what the tests
        // keep. Without a trigger m_pTrigger is left as it was, and the test has to set it itself.
        if (ATrigger)
            m_pTrigger = m_pDlg->Data().m_oTriggers.Insert(-1, std::move(ATrigger));
        m_pDlg->show();
        ProcessQueued();
        return *m_pDlg;
    }
    // The dialog on the page of the trigger given.
    TfmTaskDlg& ShowWith(std::unique_ptr<TTaskTrigger> ATrigger)
    {
        // The row can be looked up only after this call, since ShowNew sets m_pTrigger. ATrigger
        // must not be null here, or the lookup would use a pointer from an earlier dialog.
        ShowNew(std::move(ATrigger));
        m_pDlg->SetCurrPage(m_pDlg->Data().RowOfTrigger(m_pTrigger));
        return *m_pDlg;
    }
    // Without an argument it opens a new event trigger for all controllers. A trigger passed in
    // has to be of type tttCtrEvent, as the page of another type fails the cast. The page belongs
    // to the dialog, so the reference ends with m_pDlg.
    TfmTTrigCtrEventPg& EventPage(std::unique_ptr<TTaskTrigger> ATrigger = {})
    {
        if (!ATrigger)
            ATrigger = CtrTrigger(TTaskTriggerType::tttCtrEvent, Sel::cstAllCtrs, nullptr, nullptr);
        ShowWith(std::move(ATrigger));
        auto* pPage = dynamic_cast<TfmTTrigCtrEventPg*>(m_pDlg->PageOf(m_pTrigger));
        EXPECT_NE(pPage, nullptr);
        return *pPage;
    }
    // Reads what SaveAndValidatePage has written to the trigger, whereas the page's Data() holds
    // the state not yet saved. The cast is unchecked, so m_pTrigger must be an event trigger.
    TCtrEventTaskTrigger& EventTrigger() const { return *static_cast<TCtrEventTaskTrigger*>(m_pTrigger); }
    // The tree node captioned AText.
    static QTreeWidgetItem* Node(const TfmTTrigCtrEventPg& APage, const QString& AText)
    {
        // The events lie below their groups, and without MatchRecursive the search would stop at
        // the top rows. A caption that does not occur gives null.
        const auto found = APage.tvEvents->findItems(AText, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static uint64_t Bit(TCtrEventType AType) { return CtrEventTypeToBit(AType); }
    // Adds a popup notification titled ATitle, as a user fills in its page.
    void AddPopupAction(const QString& ATitle)
    {
        // The new action is looked up at index 0, so the helper works for the first action of a
        // task.
        m_pDlg->AddActionOfType(TTaskActionType::tatShowNotification);
        auto* pNotif = dynamic_cast<TfmTActNotifPg*>(m_pDlg->PageOf(m_pDlg->Data().m_oActions[0]));
        ASSERT_NE(pNotif, nullptr);
        pNotif->cbNotifType->setCurrentIndex(1);
        // Typed keys emit textEdited and set the edit's modified flag, which setText does not do,
        // so the page sees the title as a user's entry.
        QTest::keyClicks(pNotif->edtNotifTitle, ATitle);
    }
    TTask* StoredTask(const QString& AName) const
    {
        // The task belongs to the document, so the pointer has to be fetched again after Reopen.
        // An unknown name gives null.
        const int n = m_pDoc->m_oTasks.FindByTaskName(AName);
        return n >= 0 ? m_pDoc->m_oTasks[n] : nullptr;
    }
    static TCtrEvent Event(TCtrEventType AType)
    {
        // The direction is fixed to entry, so two events made here differ in their type alone.
        TCtrEvent e;
        e.m_nEvType = AType;
        e.SetDirect(TPassageDirection::pdIn);
        return e;
    }

    ConfirmingHost m_oHost;
    TKeyFormat* m_pDallas = nullptr;
    TKeyFormat* m_pDecimal = nullptr;
    TCtrGroup* m_pSouth = nullptr;
    TCtrGroup* m_pNorth = nullptr;
    TCtrGroup* m_pYard = nullptr;
    TCtrGroup* m_pAnnex = nullptr;
    TCtrInfo* m_pGate = nullptr;
    TCtrInfo* m_pAlpha = nullptr;
    TCtrInfo* m_pZed = nullptr;
    TCtrInfo* m_pBack = nullptr;
    TFacility* m_pSite = nullptr;
    TTaskTrigger* m_pTrigger = nullptr;
    TShownRecorder m_oWnd;
    IAppMainWnd* m_pOldWnd = nullptr;
};

// After "<Any>" come the groups, with each subgroup right behind its parent and written as a path,
// then the controllers. Capitals sort before small letters here, so "alpha door" follows "Zed".
// Row 1 is a group and row 5 the first controller, which the picture check uses.
const QStringList c_aCtrRows{"<Any>",     "North", "South", "South\\Annex", "South\\Yard",
                             "Back door", "Gate",  "Zed",   "alpha door"};

// In each case the untouched page is saved first and rows are picked afterwards. The order
// matters, because a pick replaces a choice that no row can show and that could not be selected
// again.
TEST_F(TTrigCtrPagesTest, TheControllerBoxShowsTheStoredChoiceAndSavesWhatNoRowHoldsUnchanged)
{
    // The triggers keep its address, so it has to outlive the dialogs that own them.
    TCtrInfo orphan(nullptr); // a controller the document no longer holds
    const struct
    {
        TTaskTriggerType m_nType;
        Sel m_nSel;
        TCtrGroup* m_pGroup;
        TCtrInfo* m_pCtr;
        QString m_sShown; // empty: no row
    } aCases[] = {
        {TTaskTriggerType::tttCtrConnectLost, Sel::cstAllCtrs, nullptr, nullptr, "<Any>"},
        {TTaskTriggerType::tttCtrConnectLost, Sel::cstGroup, m_pAnnex, nullptr, "South\\Annex"},
        {TTaskTriggerType::tttCtrConnectRestore, Sel::cstCtr, nullptr, m_pAlpha, "alpha door"},
        {TTaskTriggerType::tttCtrConnectRestore, Sel::cstNone, nullptr, nullptr, ""},
        {TTaskTriggerType::tttCtrConnectLost, Sel::cstCtr, nullptr, &orphan, ""},
        {TTaskTriggerType::tttCtrEvent, Sel::cstGroup, m_pNorth, nullptr, "North"},
        {TTaskTriggerType::tttCtrEvent, Sel::cstCtr, nullptr, &orphan, ""},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_sShown.toStdString() + " " + std::to_string(int(c.m_nType)));
        TfmTaskDlg& d = ShowWith(CtrTrigger(c.m_nType, c.m_nSel, c.m_pGroup, c.m_pCtr));
        // Exactly one of the two casts succeeds. The ASSERTs make sure that it is the one for the
        // trigger's type before either pointer is used.
        auto* pEventPage = dynamic_cast<TfmTTrigCtrEventPg*>(d.PageOf(m_pTrigger));
        auto* pCtrPage = dynamic_cast<TfmTTrigCtrPg*>(d.PageOf(m_pTrigger));
        ASSERT_EQ(pEventPage != nullptr, c.m_nType == TTaskTriggerType::tttCtrEvent);
        ASSERT_EQ(pCtrPage != nullptr, c.m_nType != TTaskTriggerType::tttCtrEvent);
        TCtrSelBox* pBox = pEventPage != nullptr ? pEventPage->cbCtrEvCtr : pCtrPage->cbCtr;
        EXPECT_EQ(Items(pBox), c_aCtrRows);
        EXPECT_TRUE(pBox->itemIcon(0).isNull()) << "\"<Any>\" has no picture";
        EXPECT_FALSE(pBox->itemIcon(1).isNull());
        // QIcon has no comparison of its own, so both pictures are rendered to images. Row 1 is
        // the group North, row 5 the controller Back door.
        EXPECT_NE(pBox->itemIcon(1).pixmap(16).toImage(), pBox->itemIcon(5).pixmap(16).toImage())
            << "groups and controllers have pictures of their own";
        // A box without a current row returns an empty text, which is what the empty m_sShown
        // compares with.
        EXPECT_EQ(pBox->currentText(), c.m_sShown);
        // An event page refuses to save without events, so they are all checked first.
        // CheckAllEvents does not mark the dialog modified, which the check of btnApply below
        // depends on.
        if (pEventPage != nullptr)
            pEventPage->CheckAllEvents(true);
        ASSERT_TRUE(d.PageOf(m_pTrigger)->SaveAndValidatePage());
        // Saving writes into the same trigger object, so this reference also shows the results of
        // the picks further down.
        const auto& t = *static_cast<TCtrTaskTrigger*>(m_pTrigger);
        EXPECT_EQ(t.m_nSelType, c.m_nSel) << "saved as it was";
        EXPECT_EQ(t.SelGroup(), c.m_pGroup);
        EXPECT_EQ(t.SelCtr(), c.m_pCtr);
        EXPECT_FALSE(d.btnApply->isEnabled());

        // A row picked is taken at once and marks the dialog modified.
        Pick(pBox, "Gate");
        EXPECT_TRUE(d.btnApply->isEnabled());
        ASSERT_TRUE(d.PageOf(m_pTrigger)->SaveAndValidatePage());
        EXPECT_EQ(t.m_nSelType, Sel::cstCtr);
        EXPECT_EQ(t.SelCtr(), m_pGate);
        Pick(pBox, "South");
        ASSERT_TRUE(d.PageOf(m_pTrigger)->SaveAndValidatePage());
        EXPECT_EQ(t.SelGroup(), m_pSouth);
        Pick(pBox, 0);
        ASSERT_TRUE(d.PageOf(m_pTrigger)->SaveAndValidatePage());
        EXPECT_EQ(t.m_nSelType, Sel::cstAllCtrs);
        // The last dialog would otherwise live until TearDown and hold a trigger that points to
        // orphan after its end.
        m_pDlg.reset();
    }
}

TEST_F(TTrigCtrPagesTest, WithoutGroupsAndControllersTheBoxHoldsOnlyAny)
{
    // Deleting index 0 twice removes South and North, since the list moves up after the first
    // call. Annex and Yard have to disappear together with their parent.
    m_pDoc->Devs().DeleteCtrGroup(0);
    m_pDoc->Devs().DeleteCtrGroup(0);
    // Takes the front element each time, because the list shrinks while it is emptied. The ASSERT
    // ends the test if a removal fails; the loop would not finish otherwise.
    while (!m_pDoc->m_oCtrs.empty())
        ASSERT_GE(m_pDoc->RemoveCtrInfo(m_pDoc->m_oCtrs.front()), 0);
    ShowWith(CtrTrigger(TTaskTriggerType::tttCtrConnectLost, Sel::cstAllCtrs, nullptr, nullptr));
    auto* pPage = dynamic_cast<TfmTTrigCtrPg*>(m_pDlg->PageOf(m_pTrigger));
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Items(pPage->cbCtr), QStringList{"<Any>"});
    EXPECT_EQ(pPage->cbCtr->currentIndex(), 0);
}

// Changes one node at a time and compares the mask and the group checks after it. The steps build
// on each other, so a row inserted into aSteps changes the masks expected after it.
TEST_F(TTrigCtrPagesTest, AGroupIsCheckedExactlyWhenAllItsEventsAre)
{
    TfmTTrigCtrEventPg& pg = EventPage();
    TfmTaskDlg& d = *m_pDlg;
    // One of the four top rows, "Unknown event", is itself an event; the other three are the
    // groups Passage, Modes and Service.
    EXPECT_EQ(pg.tvEvents->topLevelItemCount(), 4);
    EXPECT_EQ(pg.tvEvents->topLevelItem(0)->text(0), "Unknown event");
    EXPECT_EQ(Node(pg, "Passage")->childCount(), 21);
    EXPECT_EQ(Node(pg, "Passage")->child(2)->text(0), "The key is found, the door is open");
    EXPECT_EQ(Node(pg, "Modes")->childCount(), 6);
    EXPECT_EQ(Node(pg, "Service")->childCount(), 3);
    EXPECT_TRUE(Node(pg, "Service")->isExpanded());

    // The expected masks are put together from single events rather than taken from the tree, so a
    // wrong assignment of events to a group is noticed.
    const uint64_t nModes = Bit(TCtrEventType::ceElectroState) | Bit(TCtrEventType::ceModeState) |
                            Bit(TCtrEventType::ceFireState) | Bit(TCtrEventType::ceSecurityState) |
                            Bit(TCtrEventType::ceHotel40) | Bit(TCtrEventType::ceHotel41);
    const uint64_t nService =
        Bit(TCtrEventType::ceReboot) | Bit(TCtrEventType::ceLostPower) | Bit(TCtrEventType::cePowerAppered);
    const uint64_t nKeyOpen = Bit(TCtrEventType::ceKeyOpen);
    const struct
    {
        const char* m_sNode;
        bool m_fCheck;
        uint64_t m_nMask;     // after the step
        bool m_fModesChecked; // the group nodes after the step
        bool m_fServiceChecked;
    } aSteps[] = {
        {"Restart controller", true, Bit(TCtrEventType::ceReboot), false, false},
        {"Lost power", true, Bit(TCtrEventType::ceReboot) | Bit(TCtrEventType::ceLostPower), false, false},
        {"Power has appeared", true, nService, false, true}, // the last unchecked event checks its group
        {"Lost power", false, nService & ~Bit(TCtrEventType::ceLostPower), false, false},
        {"Service", true, nService, false, true},
        {"Modes", true, nService | nModes, true, true},
        {"Hotel (Cards)", false, nService | (nModes & ~Bit(TCtrEventType::ceHotel41)), false, true},
        {"Modes", true, nService | nModes, true, true}, // a group shown unchecked checks all its events
        {"Modes", false, nService, false, true},
        {"Service", false, 0, false, false},
        {"The key is found, the door is open", true, nKeyOpen, false, false},
        {"Unknown event", true, nKeyOpen | 1, false, false},
    };
    // For example, after "Restart controller" and "Lost power" two of the three service bits are
    // set and the group stays unchecked. "Power has appeared" adds the third and checks it.
    // Removing "Lost power" unchecks the group again, but the other two bits stay.
    for (const auto& step : aSteps) {
        SCOPED_TRACE(step.m_sNode);
        // Without this reset the button enabled by the first step would satisfy the check in the
        // later ones.
        d.SetModified(false);
        QTreeWidgetItem* pNode = Node(pg, QString::fromUtf8(step.m_sNode));
        ASSERT_NE(pNode, nullptr);
        // Setting the state emits itemChanged as a click does, so the page's own handling runs. It
        // has to bring the other nodes in line: a group after a change to its events, or the
        // events after a change to their group.
        pNode->setCheckState(0, step.m_fCheck ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(pg.Data().m_nCtrEvents, step.m_nMask);
        EXPECT_EQ(Node(pg, "Modes")->checkState(0), step.m_fModesChecked ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(Node(pg, "Service")->checkState(0), step.m_fServiceChecked ? Qt::Checked : Qt::Unchecked);
        EXPECT_TRUE(d.btnApply->isEnabled()) << "a check changed by the user marks the dialog modified";
    }
    // Compares the tree node by node with the rule that works on a mask alone. After the last step
    // the mask is nKeyOpen | 1, where bit 0 belongs to "Unknown event".
    for (int i = 0; i < int(TCtrEvTree::Nodes().size()); ++i)
        EXPECT_EQ(pg.EventNode(i)->checkState(0) == Qt::Checked, TCtrEvTree::NodeChecked(i, nKeyOpen | 1)) << i;
    ASSERT_TRUE(pg.SaveAndValidatePage());
    EXPECT_EQ(EventTrigger().m_nEvents, nKeyOpen | 1);
}

TEST_F(TTrigCtrPagesTest, CheckAllSavesEverySixtyFourBitsAndUncheckAllIsRefused)
{
    TfmTTrigCtrEventPg& pg = EventPage();
    TfmTaskDlg& d = *m_pDlg;
    d.SetModified(false);
    const auto actions = pg.menuCtrEvents->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Check all");
    EXPECT_EQ(actions[1]->text(), "Uncheck All");
    actions[0]->trigger();
    // The tree has 1 + 21 + 6 + 3 = 31 events, fewer than the mask has bits, so a mask gathered
    // from the checked nodes would fall short of this value.
    EXPECT_EQ(pg.Data().m_nCtrEvents, ~uint64_t(0));
    for (int i = 0; i < int(TCtrEvTree::Nodes().size()); ++i)
        EXPECT_EQ(pg.EventNode(i)->checkState(0), Qt::Checked) << i;
    EXPECT_FALSE(d.btnApply->isEnabled()) << "the menu does not mark the dialog modified";

    AddPopupAction(QStringLiteral("All"));
    d.btnOk->click();
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
    // The dialog goes before the database is opened again, because its data refers to objects of
    // the document as it was.
    m_pDlg.reset();
    Reopen();
    ASSERT_EQ(m_pDoc->m_oTasks.Count(), 1);
    const auto* pStored = dynamic_cast<const TCtrEventTaskTrigger*>(m_pDoc->m_oTasks[0]->m_oTriggers[0]);
    ASSERT_NE(pStored, nullptr);
    EXPECT_EQ(pStored->m_nEvents, 0xFFFFFFFFFFFFFFFFull) << "bits without nodes included, read back from the file";

    TfmTTrigCtrEventPg& again = EventPage();
    // A new trigger starts with an empty mask. Checking everything first makes sure that the 0
    // expected below comes from "Uncheck All".
    again.CheckAllEvents(true);
    again.menuCtrEvents->actions()[1]->trigger();
    EXPECT_EQ(again.Data().m_nCtrEvents, 0u);
    EXPECT_EQ(again.EventNode(0)->checkState(0), Qt::Unchecked);
    // Leaves the trigger's page, so the checks below can tell that the refused DoApply brings it
    // back and puts the focus on the tree.
    m_pDlg->SetCurrPage(0);
    // Counts from here, since the list may already hold messages from earlier in the test.
    const int nAsked = int(AskedTexts().size());
    EXPECT_FALSE(m_pDlg->DoApply());
    ASSERT_EQ(int(AskedTexts().size()), nAsked + 1);
    EXPECT_EQ(AskedTexts().last(), "Need to select the events.");
    EXPECT_EQ(m_pDlg->CurrentSheet(), m_pDlg->SheetOf(m_pTrigger)) << "the page shows itself";
    EXPECT_EQ(m_pDlg->focusWidget(), again.tvEvents);
    EXPECT_EQ(m_pDoc->m_oTasks.Count(), 1) << "nothing written";
}

// The stored mask has bit 1 for entry and bit 2 for exit. Neither bit and both bits show the same
// button, and saving writes 3 for it, so a stored 0 becomes 3 even if nobody touched the page.
TEST_F(TTrigCtrPagesTest, DirectionsZeroAndThreeShowAnyAndAreSavedAsThree)
{
    const struct
    {
        uint8_t m_nStored;
        const char* m_sShown;
        uint8_t m_nSaved;
    } aCases[] = {{0, "Any", 3}, {1, "Entry", 1}, {2, "Exit", 2}, {3, "Any", 3}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_nStored);
        auto pTrigger = CtrTrigger(TTaskTriggerType::tttCtrEvent, Sel::cstAllCtrs, nullptr, nullptr);
        auto* pEv = static_cast<TCtrEventTaskTrigger*>(pTrigger.get());
        pEv->m_nDirectMask = c.m_nStored;
        pEv->m_nEvents = Bit(TCtrEventType::ceKeyOpen);
        TfmTTrigCtrEventPg& pg = EventPage(std::move(pTrigger));
        EXPECT_EQ(pg.rgDirectButtons->checkedButton()->text(), c.m_sShown);
        ASSERT_TRUE(pg.SaveAndValidatePage());
        EXPECT_EQ(EventTrigger().m_nDirectMask, c.m_nSaved);
    }
    TfmTTrigCtrEventPg& pg = EventPage(); // a new trigger
    // Cleared so that the enabled button below can come from nothing but the click.
    m_pDlg->SetModified(false);
    pg.rgDirectButtons->button(TTTrigCtrEventPgData::drExit)->click();
    EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
    pg.CheckAllEvents(true);
    ASSERT_TRUE(pg.SaveAndValidatePage());
    EXPECT_EQ(EventTrigger().m_nDirectMask, 2);
}

TEST_F(TTrigCtrPagesTest, AKeyNotAmongTheFacilityKeysIsAnExtraRowThatPickingAFacilityKeyRemoves)
{
    // The five keys of Site in ascending order, written in Dallas format as six bytes in
    // hexadecimal: 0x0500 reads 00 00 00 00 05 00.
    const QStringList aSiteKeys{"00 00 00 00 05 00", "00 00 00 00 0A 01", "00 00 00 00 0B 01", "00 00 00 00 20 00",
                                "00 00 00 4F 2A 91"};
    // 0x0A01 is the second facility key and selects row 1. 0x123456 is none of the five, so it is
    // added behind them as row 5. An empty number gets no row of its own and leaves the box
    // without a selection.
    const struct
    {
        TKeyNum m_rStored;
        QStringList m_aRows;
        int m_nSelected;
    } aCases[] = {
        {TKeyNum(0x0A01), aSiteKeys, 1},
        {TKeyNum(0x123456), aSiteKeys + QStringList{"00 00 00 12 34 56"}, 5},
        {TKeyNum(), aSiteKeys, -1},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_nSelected);
        auto pTrigger = CtrTrigger(TTaskTriggerType::tttCtrEvent, Sel::cstAllCtrs, nullptr, nullptr);
        auto* pEv = static_cast<TCtrEventTaskTrigger*>(pTrigger.get());
        pEv->m_rKeyNum = c.m_rStored;
        // The number alone does not make a condition; this flag is what checks chkKey and enables
        // the key box.
        pEv->m_nConditions = TCtrEventTaskTrigger::CondKeyNum;
        TfmTTrigCtrEventPg& pg = EventPage(std::move(pTrigger));
        EXPECT_EQ(Items(pg.cbKey), c.m_aRows);
        EXPECT_EQ(pg.cbKey->currentIndex(), c.m_nSelected);
        EXPECT_TRUE(pg.chkKey->isChecked());
        EXPECT_TRUE(pg.cbKey->isEnabled());
        m_pDlg->SetModified(false);

        // Row 4 is 0x4F2A91 in all three cases, because the extra row stands behind the facility
        // keys.
        Pick(pg.cbKey, 4);
        EXPECT_EQ(Items(pg.cbKey), aSiteKeys) << "the extra row goes";
        EXPECT_EQ(pg.cbKey->currentIndex(), 4);
        EXPECT_EQ(pg.Data().m_rKeyNum, TKeyNum(0x4F2A91));
        EXPECT_TRUE(m_pDlg->btnApply->isEnabled());
        pg.CheckAllEvents(true);
        ASSERT_TRUE(pg.SaveAndValidatePage());
        EXPECT_EQ(EventTrigger().m_rKeyNum, TKeyNum(0x4F2A91));
        EXPECT_EQ(EventTrigger().m_nConditions, TCtrEventTaskTrigger::CondKeyNum);
    }
}

TEST_F(TTrigCtrPagesTest, AnotherFormatShowsTheKeysInItsTextsWithoutSortingThemAgain)
{
    auto pTrigger = CtrTrigger(TTaskTriggerType::tttCtrEvent, Sel::cstAllCtrs, nullptr, nullptr);
    // 0x10 is no facility key, so it becomes the extra row, 16 in decimal, and has to stay
    // selected when the format changes. CondKeyNum is not set, which is why the format box starts
    // disabled.
    static_cast<TCtrEventTaskTrigger*>(pTrigger.get())->m_rKeyNum = TKeyNum(0x10);
    TfmTTrigCtrEventPg& pg = EventPage(std::move(pTrigger));
    EXPECT_EQ(pg.cbKeyFmt->currentText(), "Dallas");
    EXPECT_EQ(pg.cbKeyFmt->findText("Reader only"), -1) << "only formats that can write a number";
    EXPECT_GE(pg.cbKeyFmt->findText("Decimal"), 0);
    EXPECT_FALSE(pg.cbKeyFmt->isEnabled()) << "the key condition is off";
    pg.chkKey->click();
    EXPECT_TRUE(pg.cbKeyFmt->isEnabled());
    EXPECT_TRUE(pg.btnKey->isEnabled());
    // Clears the mark left by checking the key condition, so that the later check sees the effect
    // of the format alone.
    m_pDlg->SetModified(false);

    // The rows keep their places and only their texts change: 0x0500 becomes 1280, 0x0A01 2561,
    // 0x0B01 2817, 0x2000 8192 and 0x4F2A91 5188241.
    Pick(pg.cbKeyFmt, "Decimal");
    EXPECT_EQ(m_pDlg->GetKeyFormat(), m_pDecimal) << "shared with the dialog";
    // The Dallas order stays (sorted anew, the decimal texts would put 8192 last), then the trigger's own
    // number.
    EXPECT_EQ(Items(pg.cbKey), QStringList({"1280", "2561", "2817", "8192", "5188241", "16"}));
    EXPECT_EQ(pg.cbKey->currentIndex(), 5);
    EXPECT_FALSE(m_pDlg->btnApply->isEnabled()) << "a format is no change of the trigger";
    // The format is handed to the document even when the dialog is cancelled, since it concerns
    // how keys are shown and not what the task holds.
    m_pDlg->reject();
    EXPECT_EQ(m_pDoc->m_pKeyViewFmt, m_pDecimal) << "the dialog's format becomes the document's view format";
}

// Enters two foreign numbers in turn. The second has to replace the extra row of the first, so the
// box stays at six rows instead of growing to seven.
TEST_F(TTrigCtrPagesTest, TheKeyNumberDialogSetsTheKeyAndKeepsOneExtraRow)
{
    TfmTTrigCtrEventPg& pg = EventPage();
    pg.chkKey->click();
    const int nKeys = pg.cbKey->count();
    ASSERT_EQ(nKeys, 5);
    // Typed in the dialog's own format (the document's edit format), shown in the dialog's view format.
    const std::pair<const char*, const char*> aTyped[] = {{"1193046", "00 00 00 12 34 56"},
                                                          {"6636321", "00 00 00 65 43 21"}};
    // In hexadecimal the two typed numbers are 0x123456 and 0x654321, which the Dallas texts
    // beside them show byte by byte.
    for (const auto& [sTyped, sShown] : aTyped) {
        SCOPED_TRACE(sTyped);
        // The answer must be in place before the click, as btnKey->click() returns only after the
        // modal dialog has ended. The init capture is needed because C++17 does not let a lambda
        // capture a structured binding directly.
        SetNextFormAnswer([this, sTyped = sTyped](QDialog& AForm) {
            auto& dlg = static_cast<TfmKeyNumDlg&>(AForm);
            EXPECT_EQ(dlg.parentWidget(), m_pDlg.get()) << "over the task dialog";
            EXPECT_EQ(dlg.cbNumFmt->currentText(), "Decimal");
            // Selecting the text first lets the typed digits replace a number already in the field
            // instead of being added to it.
            dlg.edtNum->selectAll();
            QTest::keyClicks(dlg.edtNum, QString::fromLatin1(sTyped));
            dlg.btnOk->click();
            return dlg.result();
        });
        pg.btnKey->click();
        EXPECT_EQ(pg.cbKey->count(), nKeys + 1) << "one extra row, the last number's";
        EXPECT_EQ(pg.cbKey->currentText(), QString::fromLatin1(sShown));
    }
    EXPECT_EQ(pg.Data().m_rKeyNum, TKeyNum(0x654321));
    // Six bytes with a zero high part: the dialog asked through the window's confirmations.
    ASSERT_EQ(m_oHost.m_aAsked.size(), 2u);
    EXPECT_EQ(m_oHost.m_aAsked[0].second, TConfirmFlag::cfNotShortenKeyNum);

    // Cancel changes nothing.
    SetNextFormAnswer([](QDialog&) { return int(QDialog::Rejected); });
    pg.btnKey->click();
    EXPECT_EQ(pg.Data().m_rKeyNum, TKeyNum(0x654321));
    // A facility key typed in is its own row.
    SetNextFormAnswer([](QDialog& AForm) {
        auto& dlg = static_cast<TfmKeyNumDlg&>(AForm);
        dlg.edtNum->selectAll();
        // 1280 is 0x0500, the first facility key. The extra row is no longer needed, so the count
        // falls back to five and row 0 is selected.
        QTest::keyClicks(dlg.edtNum, QStringLiteral("1280"));
        dlg.btnOk->click();
        return dlg.result();
    });
    pg.btnKey->click();
    EXPECT_EQ(pg.cbKey->count(), nKeys);
    EXPECT_EQ(pg.cbKey->currentIndex(), 0);
}

TEST_F(TTrigCtrPagesTest, NameAndDescriptionListsComeFromTheLastFacilityAtEveryDropDown)
{
    const struct
    {
        bool m_fLastIsSite;
        QStringList m_aKeys;
        QStringList m_aNames;
        // Holds one row for each key with a description. The keys 0x0A01 and 0x2000 have none and
        // are left out, while "Spare" appears twice because two keys carry it.
        QStringList m_aDescriptions;
    } aCases[] = {
        {true,
         {"00 00 00 00 05 00", "00 00 00 00 0A 01", "00 00 00 00 0B 01", "00 00 00 00 20 00", "00 00 00 4F 2A 91"},
         {"abramov Oleg", "Borisova Anna", "Petrov Ivan"},
         {"Main gate", "Spare", "Spare"}},
        {false, {"00 00 00 77 77 77"}, {}, {"Default"}}, // no such facility: the default one
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.m_fLastIsSite);
        // Set before the page is made, because the key box is already filled when the page
        // appears. No facility has the id 999, so the second case falls back to the default
        // facility, which has one key and no employees.
        m_oSettings.m_nLastFacId = c.m_fLastIsSite ? m_pSite->m_nDbRecId : 999;
        TfmTTrigCtrEventPg& pg = EventPage();
        EXPECT_EQ(Items(pg.cbKey), c.m_aKeys);
        EXPECT_FALSE(pg.cbUsername->isEnabled());
        pg.chkUsername->click();
        pg.chkKeyDesc->click();
        EXPECT_TRUE(pg.cbUsername->isEnabled());
        // Typed before the list is opened. Clearing a QComboBox also empties its edit line, so the
        // page has to preserve this text while it refills the rows.
        QTest::keyClicks(pg.cbUsername->lineEdit(), "Pet");
        pg.cbUsername->showPopup();
        pg.cbUsername->hidePopup();
        EXPECT_EQ(Items(pg.cbUsername), c.m_aNames);
        EXPECT_EQ(pg.cbUsername->currentText(), "Pet") << "the typed text stays";
        QTest::keyClicks(pg.cbKeyDesc->lineEdit(), "Spa");
        pg.cbKeyDesc->showPopup();
        pg.cbKeyDesc->hidePopup();
        EXPECT_EQ(Items(pg.cbKeyDesc), c.m_aDescriptions);
        EXPECT_EQ(pg.cbKeyDesc->currentText(), "Spa");
        pg.cbKeyDesc->showPopup(); // refilled, not added to
        pg.cbKeyDesc->hidePopup();
        EXPECT_EQ(Items(pg.cbKeyDesc), c.m_aDescriptions);
        pg.CheckAllEvents(true);
        ASSERT_TRUE(pg.SaveAndValidatePage());
        EXPECT_EQ(EventTrigger().m_nConditions,
                  TCtrEventTaskTrigger::CondUsername | TCtrEventTaskTrigger::CondDescription);
        EXPECT_EQ(EventTrigger().m_sUsername, "Pet");
        EXPECT_EQ(EventTrigger().m_sDescription, "Spa");
        // Unchecking disables the box and, on saving, removes the name's flag from the conditions;
        // the flag for the description stays.
        pg.chkUsername->click();
        EXPECT_FALSE(pg.cbUsername->isEnabled());
        ASSERT_TRUE(pg.SaveAndValidatePage());
        EXPECT_EQ(EventTrigger().m_nConditions, TCtrEventTaskTrigger::CondDescription);
    }
}

TEST_F(TTrigCtrPagesTest, AGroupEventTaskRunsForAControllerInASubgroupAndComesBackOnReopening)
{
    TfmTaskDlg& d = ShowNew();
    d.AddTriggerOfType(TTaskTriggerType::tttCtrEvent);
    // ShowNew was called without a trigger and has not set this pointer, so it is taken from the
    // row the dialog has just added.
    m_pTrigger = d.Data().m_oTriggers[0];
    auto* pPage = dynamic_cast<TfmTTrigCtrEventPg*>(d.PageOf(m_pTrigger));
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->cbCtrEvCtr->currentText(), "<Any>") << "a new trigger watches any controller";
    Pick(pPage->cbCtrEvCtr, "South");
    // Checks a single event below Passage, so the group itself has to stay unchecked, also after
    // reopening.
    Node(*pPage, "The key is found, the door is open")->setCheckState(0, Qt::Checked);
    AddPopupAction(QStringLiteral("Door opened"));
    d.btnOk->click();
    // No name was typed, so the task is looked up under the one the dialog gave it.
    TTask* pTask = StoredTask(QStringLiteral("Task 1"));
    ASSERT_NE(pTask, nullptr);

    // Of the three events the last alone meets both conditions. Zed is in North, ceButtonOpen was
    // not checked, and Gate belongs to South through its subgroup Annex, so exactly one popup is
    // expected.
    TTaskScheduler scheduler;
    scheduler.SetEnabled(true);
    scheduler.OnCtrEvent(m_pZed, Event(TCtrEventType::ceKeyOpen), 1);     // outside the group
    scheduler.OnCtrEvent(m_pGate, Event(TCtrEventType::ceButtonOpen), 2); // another event
    scheduler.OnCtrEvent(m_pGate, Event(TCtrEventType::ceKeyOpen), 3);    // in South\Annex
    EXPECT_TRUE(WaitFor([&] { return !m_oWnd.m_aShown.isEmpty(); }));
    // WaitFor returns at the first popup. Running the queue once more lets a second, unwanted one
    // arrive before the lists are compared.
    ProcessQueued();
    EXPECT_EQ(m_oWnd.m_aShown, QStringList{"Door opened"});

    // Opened again after the program's restart: the same group and events.
    m_pDlg.reset();
    Reopen();
    pTask = StoredTask(QStringLiteral("Task 1"));
    ASSERT_NE(pTask, nullptr);
    // The dialog opens on the selected task, so the selection has to be made before the dialog is
    // built.
    pTask->SetSelected(true);
    // Built directly, because ShowNew would turn on create mode and start another task.
    m_pDlg = std::make_unique<TfmTaskDlg>(nullptr, &m_oHost);
    m_pDlg->show();
    ProcessQueued();
    m_pTrigger = m_pDlg->Data().m_oTriggers[0];
    m_pDlg->SetCurrPage(m_pDlg->Data().RowOfTrigger(m_pTrigger));
    auto* pAgain = dynamic_cast<TfmTTrigCtrEventPg*>(m_pDlg->PageOf(m_pTrigger));
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->cbCtrEvCtr->currentText(), "South");
    EXPECT_EQ(pAgain->Data().m_nCtrEvents, Bit(TCtrEventType::ceKeyOpen));
    EXPECT_EQ(Node(*pAgain, "The key is found, the door is open")->checkState(0), Qt::Checked);
    EXPECT_EQ(Node(*pAgain, "Passage")->checkState(0), Qt::Unchecked);
    m_pDlg->SetCurrPage(1);
    // The texts of the whole row are gathered, so the check does not depend on which column holds
    // the description.
    QStringList aRow;
    for (int nCol = 0; nCol < m_pDlg->lvTriggers->model()->columnCount(); ++nCol)
        aRow << m_pDlg->lvTriggers->model()->index(0, nCol).data().toString();
    EXPECT_TRUE(aRow.contains("Group: South; The key is found, the door is open")) << aRow.join(" | ").toStdString();
}

// The trigger starts with all controllers and is narrowed to Gate in the box. If that pick were
// not saved, the event of Zed would show a popup too.
TEST_F(TTrigCtrPagesTest, AConnectionLostTaskOnOneControllerRunsForThatControllerOnly)
{
    TfmTaskDlg& d = ShowWith(CtrTrigger(TTaskTriggerType::tttCtrConnectLost, Sel::cstAllCtrs, nullptr, nullptr));
    auto* pPage = dynamic_cast<TfmTTrigCtrPg*>(d.PageOf(m_pTrigger));
    ASSERT_NE(pPage, nullptr);
    Pick(pPage->cbCtr, "Gate");
    AddPopupAction(QStringLiteral("Gate lost"));
    d.btnOk->click();
    ASSERT_NE(StoredTask(QStringLiteral("Task 1")), nullptr);

    TTaskScheduler scheduler;
    scheduler.SetEnabled(true);
    // The first call has the right event but the wrong controller, the second the right controller
    // but the opposite event. Only the third matches the trigger.
    scheduler.OnCtrConnectLost(m_pZed, Now());
    scheduler.OnCtrConnectRestore(m_pGate, Now());
    scheduler.OnCtrConnectLost(m_pGate, Now());
    EXPECT_TRUE(WaitFor([&] { return !m_oWnd.m_aShown.isEmpty(); }));
    // The wait ends with the first popup, so the queue is run again to let any further one show up
    // before the comparison.
    ProcessQueued();
    EXPECT_EQ(m_oWnd.m_aShown, QStringList{"Gate lost"});
}

} // namespace
