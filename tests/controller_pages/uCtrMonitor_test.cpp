// The event monitor's rules without widgets: which slots of the ring are new (across its end, from the
// write index at first, nothing from an empty ring, an index outside the ring logged and restarted at
// the write index), trimming to the maximum, entries for connections lost and restored after an
// error, when photo verification opens by itself, the task "Add a task..." prepares; and the monitor's
// table over a document on a real database file (newest first, its searches, its CSV export), with
// Qt's model checker on the list.

#include "controller_pages/uCtrEvMonViewData.h"
#include "controller_pages/uCtrMonitor.h"

#include "foundation/uTableExport.h"
#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskActions.h"
#include "model/uTaskTriggers.h"
#include "model/uTaskTypes.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using EvCol = TEventsColumnId;
using T = TCtrEventType;

// Builds an event as the tests need it. The defaults give one without direction, key or cell.
TCtrEvent Event(T AType, uint8_t ACode, TPassageDirection ADirect = TPassageDirection::pdUndef, uint64_t AKey = 0,
                int16_t ACell = -1)
{
    TCtrEvent e;
    e.m_nEvType = AType;
    // The code goes into the first raw byte, the one that TypeCode is later compared with.
    e.m_aRaw[0] = ACode;
    e.SetDirect(ADirect);
    // The time is fixed, so that a search for "5-Mar" finds events made here.
    e.m_dtDateTime = EncodeDateTime(2026, 3, 5, 14, 3, 7, 0);
    if (AKey != 0)
        e.m_rKey.m_rKeyNum = TKeyNum(AKey);
    // The key's cell and bank go together: with a cell the bank is 0, without one both are -1.
    e.m_nKeyIdx = ACell;
    e.m_nKeyBankN = ACell >= 0 ? 0 : -1;
    return e;
}

// A ring whose slot i holds a passage event with code i % 256 as its mark.
std::vector<TCtrEvent> Ring(int ALen)
{
    std::vector<TCtrEvent> a(static_cast<size_t>(ALen));
    for (int i = 0; i < ALen; ++i) {
        // The mark repeats every 256 slots: slots 10 and 266 both carry 10. That is why the ring
        // tests compare the positions as well as the codes.
        a[size_t(i)].m_aRaw[0] = uint8_t(i % 256);
        // Taking from the ring passes over slots that are not valid, so each one has to be marked
        // here.
        a[size_t(i)].SetValid(true);
    }
    return a;
}

TEST(CtrMonitorRing, WhichSlotsAreNew)
{
    const std::vector<TCtrEvent> ring = Ring(1024);
    struct Case
    {
        const char* name;
        // The three indexes are the monitor's own next slot, the write index and the fetch
        // pointer. Events are taken from the first up to, but not including, the fetch pointer.
        int16_t mon, wr, rd;
        std::vector<TCtrEvent> ring;
        int count;
        int first;
        int16_t next;
        bool bad;
    };
    // From 1020 to 3 the slots are 1020 to 1023 and 0 to 2, which makes 7. A fetch pointer that
    // was set back must not be read as a wrap: from 16 to 0 that would deliver 1008 old slots
    // again. In that case nothing is taken and the index stays.
    const std::vector<Case> cases = {
        {"from the monitor's index to the fetch pointer", 10, 20, 16, ring, 6, 10, 16, false},
        {"across the ring's end", 1020, 3, 3, ring, 7, 1020, 3, false},
        {"unknown index: from the write index", -1, 500, 500, ring, 0, 0, 500, false},
        // Switching the event log on sets the fetch pointer back to where the log stopped.
        {"fetch pointer set back behind the monitor's index", 16, 18, 0, ring, 0, 0, 16, false},
        {"fetch pointer set back across the ring's end", 3, 5, 1000, ring, 0, 0, 3, false},
        {"unknown index, fetch pointer behind the write index", -1, 16, 0, ring, 0, 0, 16, false},
        {"fetch pointer past the monitor's index again", 16, 18, 17, ring, 1, 16, 17, false},
        {"nothing new", 40, 40, 40, ring, 0, 0, 40, false},
        {"no fetch pointer", 40, 45, -1, ring, 0, 0, 40, false},
        {"a ring of size 0", 40, 45, 45, {}, 0, 0, 40, false},
        {"index beyond the ring: restart at the write index", 1500, 30, 30, ring, 0, 0, 30, true},
        {"negative index: restart at the write index", -7, 30, 30, ring, 0, 0, 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMonRingTake r = TakeFromRing(c.mon, c.wr, c.rd, c.ring);
        // The count must be right before the loops below index the results.
        ASSERT_EQ(int(r.aEvents.size()), c.count);
        EXPECT_EQ(r.nNextIdx, c.next);
        EXPECT_EQ(r.fBadIdx, c.bad);
        // The expected slot wraps at 1024 first and is then cut to the mark's range: first 1020
        // with i = 5 is slot 1, so the code is 1.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(r.aEvents[size_t(i)].TypeCode(), uint8_t((c.first + i) % 1024 % 256)) << i;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(r.aPositions[size_t(i)], (c.first + i) % 1024) << i;
    }
}

TEST(CtrMonitorRing, SlotsTheThreadPassedOverAreNoEvents)
{
    std::vector<TCtrEvent> ring = Ring(1024);
    // One slot is as constructed, the other is a filled one whose valid mark was removed. Both are
    // left out.
    ring[11] = TCtrEvent();
    ring[12].SetValid(false);
    const TMonRingTake r = TakeFromRing(10, 20, 14, ring);
    EXPECT_EQ(r.aPositions, (std::vector<int32_t>{10, 13}));
    // The index still moves past the two slots to 14, so they are not looked at again.
    EXPECT_EQ(r.nNextIdx, 14);
}

TEST(CtrMonitorRing, ABadIndexIsLoggedAndTheMonitorGoesOnFromTheWriteIndex)
{
    // The capture has to exist before the monitor writes its line, or there would be nothing to
    // search in.
    TLogCapture log;
    TCtrMonitor mon;
    mon.SetEvMonReadIdx(2000);
    const std::vector<TCtrEvent> ring = Ring(1024);
    TMonRingTake r = TakeFromRing(mon.EvMonReadIdx(), 100, 100, ring);
    ASSERT_TRUE(r.fBadIdx);
    EXPECT_EQ(r.nBadIdx, 2000);
    // AddTaken returns how many entries it added, here none, and moves the monitor's index to the
    // one the take proposes. Without that move the same bad index would come back at every turn.
    EXPECT_EQ(mon.AddTaken(r, 1024, 1.0), 0);
    EXPECT_EQ(mon.EvMonReadIdx(), 100);
    EXPECT_TRUE(log.Contains(QStringLiteral("E MonitorPg] EvMonReadIdx=2000, maxEvents=1024")))
        << log.Text().toStdString();
    // Two events later the monitor takes exactly them.
    r = TakeFromRing(mon.EvMonReadIdx(), 102, 102, ring);
    // Slots 100 and 101 are the two new ones, so the last entry lies at 101.
    EXPECT_EQ(mon.AddTaken(r, 1024, 1.0), 2);
    const auto* p = AsCtrEvent(*mon.Events().back());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nEventPos, 101);
}

TEST(CtrMonitorEntries, TrimmingAtTheMaximum)
{
    TCtrMonitor mon;
    // With 4096 slots the positions used here, up to 2126, never wrap, so a position also tells
    // how many events came before it.
    const std::vector<TCtrEvent> ring = Ring(4096);
    mon.AddTaken(TakeFromRing(0, 1024, 1024, ring), 1024, 1.0);
    ASSERT_EQ(mon.Count(), 1024);
    // A batch of 3 at the maximum drops the 3 oldest first.
    mon.AddTaken(TakeFromRing(mon.EvMonReadIdx(), 1027, 1027, ring), 1024, 1.0);
    ASSERT_EQ(mon.Count(), 1024);
    // After 1024 + 3 events the entries 0, 1 and 2 are gone, which leaves positions 3 to 1026.
    EXPECT_EQ(AsCtrEvent(*mon.Events().front())->m_nEventPos, 3);
    EXPECT_EQ(AsCtrEvent(*mon.Events().back())->m_nEventPos, 1026);
    // One batch larger than the maximum stays whole.
    mon.AddTaken(TakeFromRing(mon.EvMonReadIdx(), 1027 + 1100, 1027 + 1100, ring), 1024, 1.0);
    // The batch alone exceeds the maximum of 1024. All older entries go, but the batch itself is
    // not cut.
    EXPECT_EQ(mon.Count(), 1100);
    mon.Trim(10);
    EXPECT_EQ(mon.Count(), 10);
    // The batch covers positions 1027 to 2126. Keeping the last 10 of the 1100 starts at 1027 +
    // 1090 = 2117.
    EXPECT_EQ(AsCtrEvent(*mon.Events().front())->m_nEventPos, 1027 + 1090);
}

TEST(CtrMonitorEntries, ConnectionEntriesOnlyAfterAnError)
{
    using S = TConnectionStatus;
    struct Step
    {
        S status;
        bool afterError;
        bool monitorOn;
        int added;
        TAppEventType kind;
    };
    // The steps build on each other, as an entry depends on the status before it. The second
    // disconnect in a row adds nothing, and so does a disconnect without an error.
    const std::vector<Step> steps = {
        {S::csConnected, false, true, 0, {}},
        {S::csDisconnected, false, true, 0, {}}, // a plain disconnect
        {S::csConnected, false, true, 0, {}},
        {S::csConnecting, true, true, 0, {}}, // neither connected nor disconnected
        {S::csDisconnected, true, true, 1, TAppEventType::aeCtrConnectLost},
        {S::csDisconnected, true, true, 0, {}}, // no change
        {S::csConnected, true, true, 1, TAppEventType::aeCtrConnectRest},
        {S::csDisconnected, true, false, 0, {}}, // the monitor off
    };
    // One monitor lives through all steps and carries the status along. A new one per step would
    // lose what the changes are measured against.
    TCtrMonitor mon;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        const int nBefore = mon.Count();
        EXPECT_EQ(mon.ConnectChanged(s.status, s.afterError, s.monitorOn, 2.0), s.added);
        ASSERT_EQ(mon.Count(), nBefore + s.added);
        // The kind means something only where an entry was added. The other rows leave it empty.
        if (s.added > 0) {
            EXPECT_EQ(mon.Events().back()->m_nAppEvent, s.kind);
            // A connection entry is no controller event, so AsCtrEvent gives null and callers must
            // test for it.
            EXPECT_EQ(AsCtrEvent(*mon.Events().back()), nullptr);
        }
    }
    // The last change came with the monitor off. It added no entry, but the status was recorded
    // all the same.
    EXPECT_EQ(mon.ConnectStatus(), S::csDisconnected);
}

// Wraps the events as monitor entries in the order given, with positions counting up from 0.
TMonEventList Entries(std::initializer_list<TCtrEvent> AEvents)
{
    TMonEventList a;
    int nPos = 0;
    for (const TCtrEvent& e : AEvents)
        a.push_back(std::make_unique<TMonCtrEvent>(1.0, nPos++, e));
    return a;
}

TEST(CtrMonitorEntries, PhotoVerificationOpensByDirection)
{
    TAppSettings settings(true);
    settings.m_fPVAutoShow = true;
    // The first panel wants key-open events, with direction mask 1 for entry. An event without a
    // direction passes this mask too, as the third case shows.
    settings.m_aPVPanels[0] = {CtrEventTypeToBit(T::ceKeyOpen), 1};
    struct Case
    {
        const char* name;
        TCtrEvent e;
        bool pvAuto;
        bool filterOn;
        uint64_t filterMask;
        bool opens;
    };
    // All bits set, so that the event filter cannot be the reason in the cases that test something
    // else.
    const uint64_t nAll = ~uint64_t(0);
    const std::vector<Case> cases = {
        {"entry key-open", Event(T::ceKeyOpen, 4, TPassageDirection::pdIn), true, false, nAll, true},
        {"exit key-open", Event(T::ceKeyOpen, 4, TPassageDirection::pdOut), true, false, nAll, false},
        {"no direction", Event(T::ceKeyOpen, 4), true, false, nAll, true},
        {"another type", Event(T::ceButtonOpen, 1, TPassageDirection::pdIn), true, false, nAll, false},
        {"automatic opening off", Event(T::ceKeyOpen, 4, TPassageDirection::pdIn), false, false, nAll, false},
        {"filtered out", Event(T::ceKeyOpen, 4, TPassageDirection::pdIn), true, true, CtrEventTypeToBit(T::cePassage),
         false},
        {"passes the filter", Event(T::ceKeyOpen, 4, TPassageDirection::pdIn), true, true,
         CtrEventTypeToBit(T::ceKeyOpen), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same settings object serves all cases, so each one sets all three values again.
        settings.m_fPVAutoShow = c.pvAuto;
        settings.m_fCtrEventFilter = c.filterOn;
        settings.m_nCtrEventMask = c.filterMask;
        const TMonEventList a = Entries({c.e});
        // The second argument is the number of new entries, counted from the end of the list.
        EXPECT_EQ(PVAutoOpenWanted(a, 1, settings), c.opens);
    }
    // Only the new entries count; a panel direction mask of 0 takes both directions.
    settings.m_fPVAutoShow = true;
    settings.m_fCtrEventFilter = false;
    const TMonEventList a = Entries({Event(T::ceKeyOpen, 4, TPassageDirection::pdIn), Event(T::cePassage, 16)});
    // The key-open event would open the window, but it is the older of the two. Only the passage
    // event is new, and the panel does not want it.
    EXPECT_FALSE(PVAutoOpenWanted(a, 1, settings));
    settings.m_aPVPanels[0].m_nDirectMask = 0;
    EXPECT_TRUE(PVAutoOpenWanted(Entries({Event(T::ceKeyOpen, 4, TPassageDirection::pdOut)}), 1, settings));
}

// Fixture for the monitor's table: a controller with two keys, each with its own holder, and a
// list of entries that the test fills itself. The texts in the cells come from the document, so
// names and key numbers are looked up as in the program.
class CtrMonitorTable : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        TCvtInfo* pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(pCvt, 0), 1, QStringLiteral("Door"));
        m_pCtr->SetBankSizeAndFlags(192 + 8 * 4, {});
        m_pCtr->OpenCardsDump();
        TFacility* pFac = m_pDoc->GetDefFacility(true);
        // The keys are 0x5A0000 for Ann Lee and 0x5A0001 for Bob Orr. Only the first has a
        // description, a difference the task test relies on.
        for (int k = 0; k < 2; ++k) {
            m_aEmps[k] =
                pFac->NewEmployee(k == 0 ? QStringLiteral("Ann") : QStringLiteral("Bob"),
                                  k == 0 ? QStringLiteral("Lee") : QStringLiteral("Orr"), QString(), 0, nullptr,
                                  nullptr, nullptr, false, QString(), QString(), QString(), QString());
            pFac->NewKey(TKeyNum(0x5A0000 + k), false, TKeyType::ktSimple, m_aEmps[k], nullptr, false,
                         k == 0 ? QStringLiteral("Front door") : QString(), 0, -1);
            // AddKey returns the index in m_oKeys, which the next line needs to reach the key.
            const int n = m_pCtr->AddKey(TKeyNum(0x5A0000 + k), TKeyType::ktSimple, 0, 0);
            // Key k goes into cell k of bank 0. The events in the tests name the same cell as the
            // key's number, so both lead to the same holder.
            m_pCtr->SetKeyBankParams(m_pCtr->m_oCardsDump->m_oKeys[n], 0, ckmCell | ckmAccess, k, false, 255);
        }
        // Every test starts with these columns shown and hides single ones as it needs.
        for (int c = 1; c <= kEventsColumnCount; ++c)
            ShowColumn(TMyTableId::mtiEvMonitor, c, true);
    }
    // The tester and the list go before the view data they work on, and all three before the base
    // class takes down the document.
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        ConnDocTest::TearDown();
    }
    void Show()
    {
        m_pVD = std::make_unique<TCtrEvMonViewData>(m_pCtr);
        // The view data gets a pointer to the list. Entries added after Show appear once
        // UpdateAllView is called.
        m_pVD->SetList(&m_aList);
        Attach(*m_pVD, {});
        // Reads which columns are shown. A test that changes a column after Show has to call this
        // again.
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }
    void AddEvent(int APos, const TCtrEvent& AEvent)
    {
        m_aList.push_back(std::make_unique<TMonCtrEvent>(1.0, APos, AEvent));
    }
    QString Cell(int ARow, EvCol ACol) { return m_pVD->Item(ARow).m_aText[size_t(ACol)]; }
    // Formats with the controller's own format for key numbers, so that the expected text matches
    // the cell whatever that format is.
    QString Num(uint64_t ANum) { return TKeyNum(ANum).FormatNumDef(m_pCtr->m_pKeyViewFmt, QString()); }
    void Search(const QString& AText, EvCol ACol)
    {
        // The column is set before the text, so that the new text is not searched for in the old
        // column.
        m_pVD->SetSearchColId(ACol);
        m_pVD->SetSearchText(AText);
    }

    TCtrInfo* m_pCtr = nullptr;
    std::array<TEmployee*, 2> m_aEmps{};
    TMonEventList m_aList;
    std::unique_ptr<TCtrEvMonViewData> m_pVD;
};

TEST_F(CtrMonitorTable, NewestFirstWithKeysHoldersAndConnectionEntries)
{
    // Entries are added oldest first, while the table shows them the other way round: list index 3
    // is row 0 and index 0 is row 3.
    AddEvent(501, Event(T::ceKeyOpen, 4, TPassageDirection::pdIn, 0x5A0000, 0));
    AddEvent(502, Event(T::ceElectroState, 0x20));
    m_aList.push_back(
        std::make_unique<TMonEvent>(TAppEventType::aeCtrConnectLost, EncodeDateTime(2026, 3, 5, 15, 0, 0, 0)));
    AddEvent(503, Event(T::ceKeyOpen, 4, TPassageDirection::pdOut, 0x5A0001, 1));
    Show();
    ASSERT_EQ(m_pVD->GetCount(), 4);
    EXPECT_EQ(Cell(0, EvCol::EventsColIdx), QStringLiteral("3")) << "the list index, newest first";
    EXPECT_EQ(Cell(0, EvCol::EventsColKeyNumber), Num(0x5A0001));
    EXPECT_EQ(Cell(0, EvCol::EventsColEmployee), m_aEmps[1]->GetFullName());
    EXPECT_EQ(Cell(0, EvCol::EventsColDirect), QStringLiteral("Out"));
    EXPECT_EQ(Cell(1, EvCol::EventsColEvent), QStringLiteral("Communication with the controller is lost"));
    // A connection entry has no picture, which -1 stands for.
    EXPECT_EQ(m_pVD->Item(1).m_nImage, -1);
    EXPECT_EQ(Cell(2, EvCol::EventsColEvent), QStringLiteral("The state of \"Electrical Control\" has been changed"));
    // The table's cell names only the kind of change, while the export text says what happened.
    EXPECT_EQ(m_pVD->Item(2).ExportEventText(), QStringLiteral("Electro Power off")) << "the export's finer text";
    EXPECT_EQ(Cell(3, EvCol::EventsColEmployee), m_aEmps[0]->GetFullName());
    EXPECT_EQ(m_pVD->Item(3).m_nImage, 0);

    // A batch of 3 at the maximum: every kept entry's "#" drops by 3.
    TCtrMonitor mon;
    const std::vector<TCtrEvent> ring = Ring(2048);
    mon.AddTaken(TakeFromRing(0, 1024, 1024, ring), 1024, 1.0);
    // The view data is pointed at another list here, and UpdateAllView makes the table follow.
    m_pVD->SetList(&mon.Entries());
    m_pVD->UpdateAllView();
    EXPECT_EQ(Cell(0, EvCol::EventsColIdx), QStringLiteral("1023"));
    // The index shown is the place in the list and not a lasting number, so dropping the 3 oldest
    // entries shifts the rest.
    mon.AddTaken(TakeFromRing(mon.EvMonReadIdx(), 1027, 1027, ring), 1024, 1.0);
    m_pVD->UpdateAllView();
    ASSERT_EQ(m_pVD->GetCount(), 1024);
    // Row 3 of 1024 has list index 1023 - 3 = 1020. The list now starts at slot 3, so this entry
    // is the one from slot 1023.
    EXPECT_EQ(m_pVD->GetEventIdx(3), 1020) << "entry of ring slot 1023 was #1023, now #1020";
    EXPECT_EQ(AsCtrEvent(*m_pVD->GetEvent(3))->m_nEventPos, 1023);
}

TEST_F(CtrMonitorTable, SearchesOfEventsAndConnectionEntries)
{
    // The position 1017 contains "01" and 18 does not, so the first search can tell the two events
    // apart.
    AddEvent(1017, Event(T::ceKeyOpen, 4, TPassageDirection::pdIn, 0x5A0000, 0));
    AddEvent(18, Event(T::ceButtonOpen, 1));
    m_aList.push_back(
        std::make_unique<TMonEvent>(TAppEventType::aeCtrConnectRest, EncodeDateTime(2026, 7, 9, 8, 1, 2, 0)));
    Show();
    struct Case
    {
        const char* text;
        EvCol col;
        std::vector<int> listIdx; // the entries found, newest first
    };
    // Searching in "#" compares different things: the ring position for an event, the list index
    // for a connection entry. "2" finds only the entry with index 2, since neither 1017 nor 18 has
    // that digit. "lee" shows that case does not matter.
    const std::vector<Case> cases = {
        {"01", EvCol::EventsColIdx, {0}}, // "#" of an event: a substring of its ring position
        {"2", EvCol::EventsColIdx, {2}},  // "#" of a connection entry: its list index
        {"restored", EvCol::EventsColUndef, {2}},
        {"9-Jul 08:01", EvCol::EventsColDate, {2}},
        {"5-Mar", EvCol::EventsColDate, {1, 0}},
        {"lee", EvCol::EventsColEmployee, {0}},
        {"restored", EvCol::EventsColKeyNumber, {}}, // a connection entry matches no other column
        {"button", EvCol::EventsColEvent, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Search(QString::fromUtf8(c.text), c.col);
        // Collects list indexes and not rows, because rows are renumbered by the search while
        // indexes stay. The order of the result is checked too.
        std::vector<int> a;
        for (int r = 0; r < m_pVD->GetCount(); ++r)
            a.push_back(m_pVD->GetEventIdx(r));
        EXPECT_EQ(a, c.listIdx);
    }
    // With the "#" column hidden, the search in all columns still finds an event by its key number.
    Search(QString(), EvCol::EventsColUndef);
    ShowColumn(TMyTableId::mtiEvMonitor, int(EvCol::EventsColIdx), false);
    // The column was hidden after Show, so the view data must be told before the search.
    m_pVD->UpdateColumnState(m_pList.get(), false);
    Search(Num(0x5A0000), EvCol::EventsColUndef);
    ASSERT_EQ(m_pVD->GetCount(), 1);
    EXPECT_EQ(m_pVD->GetEventIdx(0), 0);
}

TEST_F(CtrMonitorTable, TheSelectionFollowsTheEntries)
{
    AddEvent(1, Event(T::cePassage, 16));
    AddEvent(2, Event(T::cePassage, 16));
    Show();
    // The user selects the older entry.
    m_pList->selectionModel()->select(m_pList->model()->index(1, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The selection is stored in the entry itself. That lets it stay with the entry when rows
    // move.
    ASSERT_TRUE(m_aList[0]->m_fSelected);
    AddEvent(3, Event(T::cePassage, 16));
    m_pVD->UpdateAllView();
    // The new entry takes row 0 and pushes the others down. Row 1 now shows the entry that was
    // never selected.
    EXPECT_FALSE(m_pList->IsRowSelected(1));
    EXPECT_TRUE(m_pList->IsRowSelected(2)) << "the same entry, one row lower";
}

TEST_F(CtrMonitorTable, CsvExportHoldsTheShownCells)
{
    AddEvent(7, Event(T::ceKeyOpen, 4, TPassageDirection::pdIn, 0x5A0000, 0));
    AddEvent(8, Event(T::ceElectroState, 0x20, TPassageDirection::pdUndef));
    // The date column is hidden before Show, so the view data is built without it. The export's
    // column list leaves out 2 as well.
    ShowColumn(TMyTableId::mtiEvMonitor, int(EvCol::EventsColDate), false);
    Show();
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("monitor.csv"));
    TCsvTableExport csv;
    csv.m_sDelim = QStringLiteral(";");
    std::vector<int> aSeen;
    // The callback hears about each row, counted from 1, and goes on by returning true.
    ASSERT_TRUE(ExportMonitorRows(*m_pVD, {1, 3, 4, 5, 6}, csv, sFile, [&](int ARow, int) {
        aSeen.push_back(ARow);
        return true;
    }));
    EXPECT_EQ(aSeen, (std::vector<int>{1, 2}));
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The text is decoded with the system's 8-bit encoding. The empty piece after the last line
    // end is skipped, which leaves the title line and two rows.
    const QStringList aLines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(aLines.size(), 3);
    // The program's CSV ends every field with the separator.
    EXPECT_EQ(aLines[0], QStringLiteral("#;Direct;Event;Key;Employee;"));
    // The export uses the finer event text here and not the one in the table's cell. Fields
    // without a value stay empty but keep their separator.
    EXPECT_EQ(aLines[1], QStringLiteral("1;;Electro Power off;;;"));
    EXPECT_EQ(
        aLines[2],
        QStringLiteral("0;In;The key is found, the door is open;%1;%2;").arg(Num(0x5A0000), m_aEmps[0]->GetFullName()));
    // Cancelling stops after the row and leaves no file.
    const QString sCancelled = dir.filePath(QStringLiteral("cancelled.csv"));
    TCsvTableExport csv2;
    // The callback refuses at the first row, so the export returns false.
    EXPECT_FALSE(ExportMonitorRows(*m_pVD, {1}, csv2, sCancelled, [](int, int) { return false; }));
    EXPECT_FALSE(QFile::exists(sCancelled));
}

TEST_F(CtrMonitorTable, AddATaskFromTwoKeyOpenEventsAndConnectionEntries)
{
    using TR = TCtrEventTaskTrigger;
    // Rows newest first: the newer key-open event of key 1 (no holder's description), then key 0.
    auto pLost = std::make_unique<TMonEvent>(TAppEventType::aeCtrConnectLost, 1.0);
    // A second lost entry is there to show that equal ones share one trigger.
    auto pLost2 = std::make_unique<TMonEvent>(TAppEventType::aeCtrConnectLost, 1.0);
    TMonCtrEvent newer(1.0, 11, Event(T::ceKeyOpen, 4, TPassageDirection::pdIn, 0x5A0001, 1));
    TMonCtrEvent older(1.0, 10, Event(T::ceKeyOpen, 4, TPassageDirection::pdIn, 0x5A0000, 0));
    TTaskTriggerList triggers;
    TTaskActionList actions;
    // The selection is passed in the order of the table, newest first. That order decides whose
    // values the trigger keeps.
    PrepareTaskFromEntries({&newer, pLost.get(), &older, pLost2.get()}, m_pCtr, triggers, actions);
    ASSERT_EQ(triggers.Count(), 2) << "one event trigger, one lost trigger";
    // The cast gives null for another kind of trigger, so it is asserted before the fields are
    // read.
    auto* pEv = dynamic_cast<TR*>(triggers[0]);
    ASSERT_NE(pEv, nullptr);
    EXPECT_EQ(pEv->m_nType, TTaskTriggerType::tttCtrEvent);
    EXPECT_EQ(pEv->SelCtr(), m_pCtr);
    // Both events are of one type, so a single bit is set. Both are entries, so the direction mask
    // is 1.
    EXPECT_EQ(pEv->m_nEvents, uint64_t(1) << 3);
    EXPECT_EQ(pEv->m_nDirectMask, 1);
    EXPECT_EQ(pEv->m_rKeyNum, TKeyNum(0x5A0001)) << "the newer event's key";
    // The number is filled in but not made a condition, because the two events have different
    // keys.
    EXPECT_EQ(pEv->m_nConditions & TR::CondKeyNum, 0);
    EXPECT_EQ(pEv->m_sUsername, m_aEmps[1]->GetFullName());
    // Bob's name comes first and sets the condition, then Ann's differs and clears it. The name
    // stays in the field without limiting the trigger.
    EXPECT_EQ(pEv->m_nConditions & TR::CondUsername, 0) << "the older event's holder clears it again";
    EXPECT_EQ(pEv->m_sDescription, QStringLiteral("Front door"));
    // Only the older event's key has a description. There is no other text to conflict with it, so
    // this condition stays on.
    EXPECT_NE(pEv->m_nConditions & TR::CondDescription, 0);
    EXPECT_EQ(triggers[1]->m_nType, TTaskTriggerType::tttCtrConnectLost);
    ASSERT_EQ(actions.Count(), 1);
    auto* pNotif = dynamic_cast<TShowNotifTaskAction*>(actions[0]);
    ASSERT_NE(pNotif, nullptr);
    EXPECT_EQ(pNotif->m_nNotifType, TNotificationType::ntPopupWindow);
    EXPECT_EQ(pNotif->m_nIconType, TLogMsgType::lmInfo);
    // The title and the text hold placeholders and not the controller's name, so the prepared
    // action is not tied to the entries selected.
    EXPECT_EQ(pNotif->m_sTitle, QStringLiteral("%Ctr%"));
    EXPECT_EQ(pNotif->m_sText, QStringLiteral("%TriggerType.Name%"));

    // A single event without a direction nor key: both directions, no conditions.
    TTaskTriggerList t2;
    TTaskActionList a2;
    TMonCtrEvent button(1.0, 3, Event(T::ceButtonOpen, 1));
    PrepareTaskFromEntries({&button}, m_pCtr, t2, a2);
    ASSERT_EQ(t2.Count(), 1);
    // With no direction known the mask is 3, that is 1 for entry plus 2 for exit.
    EXPECT_EQ(static_cast<TR*>(t2[0])->m_nDirectMask, 3);
    EXPECT_EQ(static_cast<TR*>(t2[0])->m_nConditions, 0);
    // Nothing selected: nothing prepared.
    TTaskTriggerList t3;
    TTaskActionList a3;
    // An empty selection must return without adding a trigger or the notification action.
    PrepareTaskFromEntries({}, m_pCtr, t3, a3);
    EXPECT_EQ(t3.Count() + a3.Count(), 0);
}

} // namespace
