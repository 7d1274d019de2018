// The words of the controller event tables and the events page's table over a controller of a document
// on a real database file: detailed texts by code, sub-type and flags; the cells of filled and empty
// slots, key cells of one and two banks, holders; the event filter; ring numbering across the ring's
// end; the quick search by column (the date by its own text), with Qt's model checker on the list.

#include "controller_pages/uCtrEventTexts.h"
#include "controller_pages/uCtrEventViewData.h"

#include "main_window/ConnDocTestUtil.h"
#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacility.h"

#include <gtest/gtest.h>

namespace {

using EvCol = TEventsColumnId;
using T = TCtrEventType;

// Checks the texts made for controller events and the table that shows them with its ring
// numbering, filter and quick search. Event builds raw events; Show hands them to a new view data
// object with the ring index of the first one and attaches the list. Cell, Indexes and Search then
// work on the rows as filter and search have left them, so a row number is not a position in the
// event array. The texts are tested first without a controller, and the table tests rely on them.
TCtrEvent Event(T AType, uint8_t ACode, uint8_t ASubType = 0, uint8_t AEvFlags = 0,
                TPassageDirection ADirect = TPassageDirection::pdUndef)
{
    TCtrEvent e;
    e.m_nEvType = AType;
    e.m_aRaw[0] = ACode;
    // The arguments give the sub-type before the flags, the raw bytes hold them the other way
    // round: Event(T::ceElectroState, 0x20, 2, 1) stores 0x20, 1, 2.
    e.m_aRaw[1] = AEvFlags;
    e.m_aRaw[2] = ASubType;
    e.SetDirect(ADirect);
    // Every event gets this same moment unless a test changes it; the date search below counts on
    // it.
    e.m_dtDateTime = EncodeDateTime(2026, 3, 5, 14, 3, 7, 0);
    return e;
}

TEST(CtrEventTexts, DetailedTextsBySubTypeAndFlags)
{
    struct Case
    {
        TCtrEvent e;
        const char* text;
    };
    // For electro-control events sub-type 2 leaves on or off to the flags, 1 being on and 0 off,
    // while sub-types 3 and 16 settle it themselves. Unknown events show their code as two
    // hexadecimal digits, so 90 becomes 0x5A and 7 becomes 0x07.
    const std::vector<Case> cases = {
        {Event(T::ceUnknown, 90), "Unknown event 0x5A"},
        {Event(T::ceUnknown, 7), "Unknown event 0x07"},
        {Event(T::ceFireState, 0x21, 1), "Fire-fighting mode is ON"},
        {Event(T::ceFireState, 0x21, 2), "Fire-fighting mode is OFF"},
        {Event(T::ceSecurityState, 0x22, 0), "Alarm is OFF on the network"},
        {Event(T::ceSecurityState, 0x22, 3), "Alarm is ON on alarm input"},
        {Event(T::ceSecurityState, 0x22, 7), "Alarm is ON by door sensor"},
        {Event(T::ceSecurityState, 0x22, 8), "Security mode OFF"},
        {Event(T::ceSecurityState, 0x22, 9), "Security mode ON"},
        {Event(T::ceElectroState, 0x20, 3), "Network command power on"},
        {Event(T::ceElectroState, 0x20, 16), "Output sensor response power off"},
        {Event(T::ceElectroState, 0x20, 2, 1), "Electro Power on"},
        {Event(T::ceElectroState, 0x20, 2, 0), "Electro Power off"},
        {Event(T::ceKeyOpen, 4), "The key is found, the door is open"},
        {Event(T::ceButtonOpen, 1), "Open button from the inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetEventText(c.e), QString::fromUtf8(c.text));
    }
    // The empty result is what tells GetEventText to fall back on the text of the type, as the
    // key-open case above shows.
    EXPECT_EQ(DetailedEventText(Event(T::ceKeyOpen, 4)), QString()) << "no finer text: the type's";
    EXPECT_EQ(DirectionText(TPassageDirection::pdIn), QStringLiteral("In"));
    // A direction value without a text gives an empty string.
    EXPECT_EQ(DirectionText(TPassageDirection(3)), QString());
    EXPECT_EQ(AppEventText(TAppEventType::aeCtrConnectLost),
              QStringLiteral("Communication with the controller is lost"));
}

TEST(CtrEventTexts, SearchDateTextHasNoYear)
{
    // The day has no leading zero, but the time always has two digits in each part.
    EXPECT_EQ(GetSearchDateText(EncodeDateTime(2026, 3, 5, 14, 3, 7, 0)), QStringLiteral("5-Mar 14:03:07"));
    EXPECT_EQ(GetSearchDateText(EncodeDateTime(1999, 12, 31, 0, 0, 0, 0)), QStringLiteral("31-Dec 00:00:00"));
    // A zero date means no date and must not be printed as a day.
    EXPECT_EQ(GetSearchDateText(0), QString());
}

class CtrEventViewData : public ConnDocTest
{
protected:
    void SetUp() override
    {
        ConnDocTest::SetUp();
        m_pCvt = NewCvt(QStringLiteral("Net"), TCvtModel::CvtModelQ814IP, 7, {QStringLiteral("10.0.0.1:1000")});
        m_pCtr = NewCtr(Port(m_pCvt, 0), 1, QStringLiteral("Door"));
        for (int c = 1; c <= kEventsColumnCount; ++c)
            ShowColumn(TMyTableId::mtiEvents, c, true);
        // The ring size sets where row numbers wrap: after index 1023 comes 0.
        m_pCtr->m_nMaxEvents = 1024;
    }
    // The list goes before the view data it is attached to. Left to the destructors, m_pVD would
    // go first, because members of a derived class are destroyed before those of its base.
    void TearDown() override
    {
        m_pTester.reset();
        m_pList.reset();
        m_pVD.reset();
        ConnDocTest::TearDown();
    }
    // AStart is the ring index of the first event, so row i shows (AStart + i) modulo the ring
    // size.
    void Show(std::vector<TCtrEvent> AEvents, int32_t AStart = 0)
    {
        m_pVD = std::make_unique<TCtrEventViewData>(m_pCtr);
        m_pVD->m_aEvents = std::move(AEvents);
        m_pVD->m_nStartCtrIdx = AStart;
        Attach(*m_pVD, {});
        m_pVD->UpdateColumnState(m_pList.get(), false);
    }
    // The texts are indexed by column id, not by the column's place on the screen.
    QString Cell(int ARow, EvCol ACol) { return m_pVD->Item(ARow).m_aText[size_t(ACol)]; }
    QStringList Indexes()
    {
        QStringList a;
        for (int i = 0; i < m_pVD->GetCount(); ++i)
            a << Cell(i, EvCol::EventsColIdx);
        return a;
    }
    // The column is set before the text, so that the new text is not searched in the former column
    // first.
    void Search(const QString& AText, EvCol ACol)
    {
        m_pVD->SetSearchColId(ACol);
        m_pVD->SetSearchText(AText);
    }

    TCvtInfo* m_pCvt = nullptr;
    TCtrInfo* m_pCtr = nullptr;
    std::unique_ptr<TCtrEventViewData> m_pVD;
};

TEST_F(CtrEventViewData, CellsOfFilledAndEmptySlots)
{
    TCtrEvent rUnknown = Event(T::ceUnknown, 90);
    TCtrEvent rSecurity = Event(T::ceSecurityState, 0x22, 9);
    TCtrEvent rElectro = Event(T::ceElectroState, 0x20, 3);
    TCtrEvent rOpen = Event(T::ceKeyOpen, 4, 0, 0, TPassageDirection::pdOut);
    // The default-made event at the end stands for a slot that was never written.
    Show({rUnknown, rSecurity, rElectro, rOpen, TCtrEvent()});
    ASSERT_EQ(m_pVD->GetCount(), 5);
    EXPECT_EQ(Cell(0, EvCol::EventsColEvent), QStringLiteral("Unknown event 0x5A"));
    EXPECT_EQ(Cell(1, EvCol::EventsColEvent), QStringLiteral("Security mode ON"));
    EXPECT_EQ(Cell(2, EvCol::EventsColEvent), QStringLiteral("The state of \"Electrical Control\" has been changed"))
        << "the events table shows the type's text for electro-control events";
    EXPECT_EQ(Cell(3, EvCol::EventsColDirect), QStringLiteral("Out"));
    EXPECT_EQ(m_pVD->Item(3).m_nImage, 3) << "a key opening at the exit";
    EXPECT_FALSE(Cell(3, EvCol::EventsColDate).isEmpty());
    // A never-written slot: only its ring index.
    EXPECT_EQ(Cell(4, EvCol::EventsColIdx), QStringLiteral("4"));
    for (EvCol c : {EvCol::EventsColDate, EvCol::EventsColDirect, EvCol::EventsColEvent, EvCol::EventsColKeyNumber, EvCol::EventsColEmployee})
        EXPECT_EQ(Cell(4, c), QString()) << int(c);
    EXPECT_EQ(m_pVD->Item(4).m_nImage, -1);
    // The list shows the image in the "#" column, here its first.
    EXPECT_EQ(m_pList->FetchRow(3).ImageIndex, 3);

    // The quick search on the Event column finds the electro-control event by its finer text.
    Search(QStringLiteral("power on"), EvCol::EventsColEvent);
    ASSERT_EQ(m_pVD->GetCount(), 1);
    // The one row left is row 0, and GetEventIdx leads from it back to event 2.
    EXPECT_EQ(m_pVD->GetEventIdx(0), 2);
}

TEST_F(CtrEventViewData, KeyCellsOfOneAndTwoBanksAndTheirSearch)
{
    TCtrEvent e = Event(T::ceKeyNotFound, 3);
    // The event carries no key number, so its key cell shows the position in the controller: key 5
    // of bank 1.
    e.m_nKeyIdx = 5;
    e.m_nKeyBankN = 1;
    for (const bool fTwoBanks : {false, true}) {
        SCOPED_TRACE(fTwoBanks);
        m_pCtr->SetBankSizeAndFlags(0, fTwoBanks ? TCtrFlags{TCtrFlag::ctrfTwoBanks} : TCtrFlags{});
        // The ring size is set again after SetBankSizeAndFlags, so that it is 1024 whatever that
        // call does to it.
        m_pCtr->m_nMaxEvents = 1024;
        Show({e});
        ASSERT_EQ(m_pVD->GetCount(), 1);
        EXPECT_EQ(Cell(0, EvCol::EventsColKeyNumber), fTwoBanks ? QStringLiteral("{1: 5}") : QStringLiteral("{#5}"));
        Search(QStringLiteral("{#5}"), EvCol::EventsColKeyNumber);
        EXPECT_EQ(m_pVD->GetCount(), 1) << "the search compares the one-bank form";
    }
}

TEST_F(CtrEventViewData, KeyNumberAndHolderOfTheControllerKey)
{
    m_pCtr->SetBankSizeAndFlags(192 + 8 * 4, {});
    m_pCtr->m_nMaxEvents = 1024;
    // The dump has to be open before a key is added, because m_oCardsDump is used directly below.
    m_pCtr->OpenCardsDump();
    TFacility* pFac = m_pDoc->GetDefFacility(true);
    TEmployee* pEmp = pFac->NewEmployee(QStringLiteral("Ann"), QStringLiteral("Lee"), QString(), 0, nullptr, nullptr,
                                        nullptr, false, QString(), QString(), QString(), QString());
    // The event holds no name: the holder is reached through this key, which has the event's
    // number and belongs to the employee.
    pFac->NewKey(TKeyNum(0x5A0002), false, TKeyType::ktSimple, pEmp, nullptr, false, QString(), 0, -1);
    const int n = m_pCtr->AddKey(TKeyNum(0x5A0002), TKeyType::ktSimple, 0, 0);
    // n is the key's place in the dump, not its cell. The cell is set to 2 in bank 0 here, to
    // agree with the event's m_nKeyIdx and m_nKeyBankN.
    m_pCtr->SetKeyBankParams(m_pCtr->m_oCardsDump->m_oKeys[n], 0, ckmCell | ckmAccess, 2, false, 255);
    TCtrEvent e = Event(T::ceKeyOpen, 4, 0, 0, TPassageDirection::pdIn);
    e.m_rKey.m_rKeyNum = TKeyNum(0x5A0002);
    e.m_nKeyIdx = 2;
    e.m_nKeyBankN = 0;
    Show({e, Event(T::cePassage, 16)});
    // The expected text is made with the controller's own key format, so the check does not depend
    // on which format that is.
    EXPECT_EQ(Cell(0, EvCol::EventsColKeyNumber), TKeyNum(0x5A0002).FormatNumDef(m_pCtr->m_pKeyViewFmt, QString()));
    EXPECT_EQ(Cell(0, EvCol::EventsColEmployee), pEmp->GetFullName());
    EXPECT_EQ(Cell(1, EvCol::EventsColEmployee), QString());
    // The lower-case text finds "Lee", so the search ignores case.
    Search(QStringLiteral("lee"), EvCol::EventsColEmployee);
    EXPECT_EQ(m_pVD->GetCount(), 1);
}

TEST_F(CtrEventViewData, TheEventFilterAndRingOrder)
{
    std::vector<TCtrEvent> a;
    // Empty slots, key openings and passages take turns, which gives ten of each in 30 events.
    for (int i = 0; i < 30; ++i)
        a.push_back(i % 3 == 0 ? TCtrEvent() : Event(i % 3 == 1 ? T::ceKeyOpen : T::cePassage, i % 3 == 1 ? 4 : 16));
    // A stretch copied from ring index 1000 of a 1024-slot ring numbers its rows across the end.
    Show(a, 1000);
    ASSERT_EQ(m_pVD->GetCount(), 30);
    // Row 22 is 1000 + 22 = 1022, and row 24 reaches 1024, which wraps to 0.
    EXPECT_EQ(Indexes().mid(22, 4), (QStringList{"1022", "1023", "0", "1"}));
    EXPECT_EQ(m_pVD->FindItemByEventIdx(0), 24);
    int32_t nIdx = -1;
    // The opposite way to FindItemByEventIdx: row 24 gives ring index 0.
    m_pVD->GetEventInfo(24, &nIdx);
    EXPECT_EQ(nIdx, 0);

    // With the filter on and only the key-open bit, only key-open events stay; empty slots need bit 0.
    m_oSettings.m_fCtrEventFilter = true;
    m_oSettings.m_nCtrEventMask = CtrEventTypeToBit(T::ceKeyOpen);
    m_pVD->UpdateAllView();
    EXPECT_EQ(m_pVD->GetCount(), 10);
    // Filtering does not renumber: the first key opening is event 1 and keeps its ring index 1001.
    EXPECT_EQ(Cell(0, EvCol::EventsColIdx), QStringLiteral("1001"));
    // Bit 0 lets the ten empty slots in beside the ten key openings; the passages stay hidden.
    m_oSettings.m_nCtrEventMask |= 1;
    m_pVD->UpdateAllView();
    EXPECT_EQ(m_pVD->GetCount(), 20);
    EXPECT_EQ(CtrEventTypeToBit(T::ceKeyOpen), uint64_t(1) << 3);
}

TEST_F(CtrEventViewData, QuickSearchByColumn)
{
    std::vector<TCtrEvent> a = {Event(T::ceKeyOpen, 4, 0, 0, TPassageDirection::pdIn),
                                Event(T::ceKeyOpen, 4, 0, 0, TPassageDirection::pdOut), Event(T::ceButtonOpen, 1)};
    // Only this event has another date, so "5-Mar 14:03" has to find exactly the other two.
    a[2].m_dtDateTime = EncodeDateTime(2020, 4, 6, 9, 0, 0, 0);
    Show(a, 40);
    struct Case
    {
        const char* text;
        EvCol col;
        int rows;
    };
    // "2026" finds nothing although two events are of that year, since the searched date text
    // leaves the year out. "42" is the third row, 40 + 2.
    const std::vector<Case> cases = {
        {"5-Mar 14:03", EvCol::EventsColDate, 2}, // the date's own text, whatever the year
        {"2026", EvCol::EventsColDate, 0},
        {"out", EvCol::EventsColDirect, 1},
        {"button", EvCol::EventsColEvent, 1},
        {"42", EvCol::EventsColIdx, 1},
        {"4", EvCol::EventsColUndef, 3}, // "#" 40 .. 42 in any visible column
        {"door is open", EvCol::EventsColUndef, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each search starts again from all the events: the case after "2026", which leaves no
        // rows, still finds one.
        Search(QString::fromUtf8(c.text), c.col);
        EXPECT_EQ(m_pVD->GetCount(), c.rows);
    }
}

} // namespace
