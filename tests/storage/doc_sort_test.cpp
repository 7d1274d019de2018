// The sort orders of the device tree and of the flat controller list: the setting operations, the
// per-level comparisons and the mirror order of descending sorts.

#include "storage/DocTestUtil.h"

#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

namespace {

using D = TDevColumnId;
using CtrCol = TCtrColumnId;
using F = TDbDoc::TDbDocUFlag;

// A closed document (memory only) with three converters, their ports and controllers.
class DocSortTest : public DocFileTest
{
protected:
    // The handler needs the document that the base SetUp makes, so it is added after it and, in
    // TearDown, removed before the base part runs.
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->AddNotifyHandler(TNotifyEvent::Bind<&TDocUpdateRecorder::OnDoc>(&m_oObs));
    }
    void TearDown() override
    {
        m_pDoc->RemoveNotifyHandler(&m_oObs);
        DocFileTest::TearDown();
    }

    // The name is passed twice, as name and as description, so that one set of strings shows how
    // differently the two columns compare.
    TCvtInfo* Cvt(const QString& sName, int32_t nSn, TCvtFwType nFwType = TCvtFwType::cvtfwUnknown)
    {
        return m_pDoc->Devs().NewCvtInfo(TCvtModel::CvtModelQ814Vosk, nSn, sName, sName, false, false, false, nFwType,
                                         -1, -1, 0, 0, TCvtMode::CvtModeUndef, {}, TCtrScanMethod::ctrsmAuto);
    }
    TCvtPortInfo* Port(TCvtInfo* pCvt, TPortType nType, const QString& sName, const QString& sIP = {})
    {
        // The remote IP is written straight into the field after the port exists. A plain
        // assignment notifies nobody and starts no sort, so the order changes only when a test
        // asks for it.
        TCvtPortInfo* p = m_pDoc->Devs().NewPortInfo(nType, sName, -1, false, false, false, -1, pCvt);
        p->m_sRemoteIP = sIP;
        return p;
    }
    TCtrInfo* Ctr(TCvtPortInfo* pPort, int32_t nSn, const QString& sName, const QString& sDescr = {})
    {
        // The remainder keeps the second argument below 250. The small serial numbers used here
        // pass unchanged, so sorting by address and by serial number gives controllers the same
        // order.
        return m_pDoc->NewCtrInfo(MakeCtrId(0x25, nSn, 0), nSn % 250, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                  pPort, sName, sDescr);
    }
    // Sorts (the sort runs when the bracket closes).
    void SortDevs(int32_t nSort)
    {
        // The bracket closes when the helper returns, so a caller can check the order right after
        // the call. The value is the column number, negated for a descending sort, and 0 switches
        // sorting off.
        TUpdateGuard<TDbDoc> upd(*m_pDoc);
        m_pDoc->SetDevSort(nSort);
    }
    void SortCtrs(int32_t nSort)
    {
        TUpdateGuard<TDbDoc> upd(*m_pDoc);
        m_pDoc->SetCtrSort(nSort);
    }
    QStringList CvtNames() const
    {
        QStringList a;
        for (const auto& p : m_pDoc->Devs().m_oCvts)
            a << p->m_sName;
        return a;
    }
    static QStringList PortNames(const TCvtInfo* pCvt)
    {
        QStringList a;
        for (const auto& p : pCvt->m_oPorts)
            a << p->m_sPortName;
        return a;
    }
    static QStringList CtrNames(const TCvtPortInfo* pPort)
    {
        QStringList a;
        for (const auto& p : pPort->m_oCtrs)
            a << p->m_sName;
        return a;
    }
    // The document's flat list has an order of its own, set through SetCtrSort. The controllers
    // under a port, which CtrNames reads, follow SetDevSort instead.
    QStringList FlatNames() const
    {
        QStringList a;
        for (const TCtrInfo* p : m_pDoc->m_oCtrs)
            a << p->m_sName;
        return a;
    }

    // Holds the update notices in the order they came. Tests clear aCalls right before the step
    // they look at, because building the devices raises notices too.
    TDocUpdateRecorder m_oObs;
};

TEST_F(DocSortTest, DeviceTreeColumnsSortEachLevelTheyHaveAComparerFor)
{
    // Names and descriptions alike: the name compares in the locale without case, the description by code units.
    TCvtInfo* pA = Cvt(QStringLiteral("alpha"), 30, TCvtFwType::cvtfwFire);
    TCvtInfo* pB = Cvt(QStringLiteral("Beta"), 10, TCvtFwType::cvtfwUnknown);
    TCvtInfo* pG = Cvt(QStringLiteral("Gamma"), 20, TCvtFwType::cvtfwStandard);
    TCvtPortInfo* pA1 = Port(pA, TPortType::ptServer, QStringLiteral("h2:1000"), QStringLiteral("10.0.0.9"));
    Port(pA, TPortType::ptComPort, QStringLiteral("COM9"), QStringLiteral("10.0.0.1"));
    TCvtPortInfo* pB1 = Port(pB, TPortType::ptServer, QStringLiteral("h1:1000"), QStringLiteral("10.0.0.99"));
    for (auto [n, s, fw] : {std::tuple{3, "y", TCtrFwType::ctrfwBlk},
                            {1, "x", TCtrFwType::ctrfwStandard},
                            {2, "Z", TCtrFwType::ctrfwFire}})
        Ctr(pA1, n, QString::fromLatin1(s), QString::fromLatin1(s))->m_nFwType = fw;
    // The converter's address, IP and busy columns take their value from the current port. Gamma
    // gets none, to cover the converter that has nothing to compare and goes first in an ascending
    // sort.
    pA->m_pCurrentPort = pA1;
    pB->m_pCurrentPort = pB1;
    pG->m_pCurrentPort = nullptr;

    struct TCase
    {
        TDevColumnId nCol;
        QStringList aCvts, aPortsOfA, aCtrsOfA1; // ascending; empty: that level keeps its order
    };
    // By description "Beta" and "Gamma" come before "alpha", as capitals have the smaller code
    // units: 'B' is 66 and 'a' is 97. For the same reason "Z" comes before "x" there but after "y"
    // by name. By address Beta precedes alpha because its current port is h1:1000 against h2:1000.
    // Each row lists the converters; ports and controllers are left empty where the column has no
    // comparer for them.
    const std::vector<TCase> aCases = {
        {D::dciName, {"alpha", "Beta", "Gamma"}, {}, {"x", "y", "Z"}},
        {D::dciDescription, {"Beta", "Gamma", "alpha"}, {}, {"Z", "x", "y"}},
        {D::dciSn, {"Beta", "Gamma", "alpha"}, {}, {"x", "Z", "y"}},
        // Port kind first (serial before server), then the name; a converter without current port first.
        {D::dciAddress, {"Gamma", "Beta", "alpha"}, {"COM9", "h2:1000"}, {"x", "Z", "y"}},
        {D::dciIP, {"Gamma", "alpha", "Beta"}, {}, {}},
        {D::dciBusy, {"Gamma", "alpha", "Beta"}, {}, {}},
        // Converters and controllers go the same direction.
        {D::dciFwType, {"Beta", "Gamma", "alpha"}, {}, {"x", "y", "Z"}},
    };
    pA1->m_sBusy = QStringLiteral("a");
    pB1->m_sBusy = QStringLiteral("b");
    for (const TCase& c : aCases) {
        for (const bool fDesc : {false, true}) {
            SCOPED_TRACE(QStringLiteral("column %1 %2").arg(int(c.nCol)).arg(fDesc ? "desc" : "asc").toStdString());
            // A level without a comparer must keep whatever order the previous sort left, which is
            // not the order of creation. After the descending address sort the ports stand as
            // h2:1000, COM9 and the controllers as y, Z, x, and the IP column has to leave them
            // so.
            const QStringList aPortsBefore = PortNames(pA);
            const QStringList aCtrsBefore = CtrNames(pA1);
            SortDevs(fDesc ? -int(c.nCol) : int(c.nCol));
            // An empty list means that the level is not sorted, so the order noted before the sort
            // is expected. Otherwise a descending sort must be the exact reverse, which holds
            // because no two entries of a sorted level compare equal. Converters pass nothing as
            // the kept order, since each case lists them.
            auto expected = [fDesc](QStringList a, const QStringList& aKept) {
                if (a.isEmpty())
                    return aKept;
                if (fDesc)
                    std::reverse(a.begin(), a.end());
                return a;
            };
            EXPECT_EQ(CvtNames(), expected(c.aCvts, {}));
            EXPECT_EQ(PortNames(pA), expected(c.aPortsOfA, aPortsBefore));
            EXPECT_EQ(CtrNames(pA1), expected(c.aCtrsOfA1, aCtrsBefore));
        }
    }
}

TEST_F(DocSortTest, SettingTheSortAsksForItAndRaisesTheListFlags)
{
    TCvtInfo* pOnly = Cvt(QStringLiteral("only"), 1);
    TCvtPortInfo* pPort = Port(pOnly, TPortType::ptServer, QStringLiteral("b:1"));
    Port(pOnly, TPortType::ptComPort, QStringLiteral("COM1"));
    Ctr(pPort, 2, QStringLiteral("b"));
    Ctr(pPort, 1, QStringLiteral("a"));
    m_oObs.aCalls.clear();

    // A single converter: its list is not sorted (no converter-list flag), its ports and controllers are.
    m_pDoc->SetDevSort(int(D::dciAddress));
    // The converter, port and controller levels are reported together in one notice, also without
    // an update bracket around the call.
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    const TDbDoc::TUpdateInfo& r = m_oObs.aCalls[0];
    // ddufCvtList is raised even with one converter, where there is nothing to reorder. What was
    // sorted below it shows in the two detail sets checked next: the port list of the converter
    // and the controller list of the port.
    for (F f : {F::ddufCvtList, F::ddufCvtInfo, F::ddufPortInfo, F::ddufCtrInfo})
        EXPECT_TRUE(r.m_nFlags.Contains(f)) << int(f);
    EXPECT_TRUE(r.m_nCvtInfo.Contains(TCvtIUFlag::cviufPortList));
    EXPECT_TRUE(r.m_nPortInfo.Contains(TPortIUFlag::piufCtrList));
    EXPECT_EQ(PortNames(pOnly), (QStringList{"COM1", "b:1"}));
    EXPECT_EQ(CtrNames(pPort), (QStringList{"a", "b"}));

    // The same value again does nothing at all.
    m_oObs.aCalls.clear();
    m_pDoc->SetDevSort(int(D::dciAddress));
    EXPECT_TRUE(m_oObs.aCalls.empty());

    // Switching off sorts nothing but still redraws; the list keeps its order.
    m_pDoc->SetDevSort(0);
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    EXPECT_TRUE(m_oObs.aCalls[0].m_nFlags.Contains(F::ddufCvtList));
    // No port reports a changed controller list, which tells this redraw from a sort.
    EXPECT_TRUE(m_oObs.aCalls[0].m_nPortInfo.IsEmpty());
    // The value is also kept in the settings object, not only in the document.
    EXPECT_EQ(m_oSettings.m_nDevSort, 0);

    // The column setter keeps the direction; from 0 it sorts ascending.
    m_pDoc->SetDevSortCol(D::dciName);
    EXPECT_EQ(m_pDoc->GetDevSort(), int(D::dciName));
    // A descending sort by serial number is set first. Changing only the column must then give
    // minus dciName, and the controllers read "b", "a".
    m_pDoc->SetDevSort(-int(D::dciSn));
    m_pDoc->SetDevSortCol(D::dciName);
    EXPECT_EQ(m_pDoc->GetDevSort(), -int(D::dciName));
    EXPECT_EQ(CtrNames(pPort), (QStringList{"b", "a"}));

    m_oObs.aCalls.clear();
    // The controller sort is 0 from the start, so this is a repeated value and must raise nothing.
    m_pDoc->SetCtrSort(0);
    EXPECT_TRUE(m_oObs.aCalls.empty());
    m_pDoc->SetCtrSortCol(CtrCol::cciSn);
    EXPECT_EQ(m_pDoc->GetCtrSort(), int(CtrCol::cciSn));
    ASSERT_EQ(m_oObs.aCalls.size(), 1u);
    // Compared for equality, not with Contains: sorting by serial number concerns the flat list
    // alone, and a further flag would make views redraw for nothing.
    EXPECT_EQ(m_oObs.aCalls[0].m_nFlags, TDbDoc::TDbDocUFlags{F::ddufCtrList});
    EXPECT_EQ(FlatNames(), (QStringList{"a", "b"}));
}

TEST_F(DocSortTest, ControllerListSortsTopLevelGroupsMembersAndTheFlatList)
{
    TCvtInfo* pCvt = Cvt(QStringLiteral("c"), 1);
    TCvtPortInfo* pPort = Port(pCvt, TPortType::ptServer, QStringLiteral("p:1"));
    TCtrInfo* pX = Ctr(pPort, 1, QStringLiteral("x"), QStringLiteral("b"));
    TCtrInfo* pY = Ctr(pPort, 2, QStringLiteral("Y"), QStringLiteral("A"));
    TCtrInfo* pW = Ctr(pPort, 3, QStringLiteral("w"), QStringLiteral("c"));
    auto& devs = m_pDoc->Devs();
    TCtrGroup* pLow = devs.NewCtrGroup(QStringLiteral("low"), QStringLiteral("2"), false, nullptr, -1);
    devs.NewCtrGroup(QStringLiteral("Up"), QStringLiteral("1"), false, nullptr, -1);
    TCtrGroup* pChild2 = pLow->NewGroup(QStringLiteral("z"), {}, -1);
    TCtrGroup* pChild1 = pLow->NewGroup(QStringLiteral("a"), {}, -1);
    // The same three controllers go into the parent group and into one of its children. One sort
    // then shows the members of the first reordered and those of the second left as they were
    // added.
    for (TCtrInfo* p : {pX, pY, pW}) {
        pLow->AddCtr(p);
        pChild2->AddCtr(p);
    }
    auto groups = [&] {
        QStringList a;
        for (const auto& p : devs.m_oCtrGroups)
            a << p->m_sName;
        return a;
    };
    auto members = [](const TCtrGroup* g) {
        QStringList a;
        for (const auto& r : g->m_oCtrs)
            a << r.m_pCtrI->m_sName;
        return a;
    };

    // Groups by name case-sensitively ("Up" before "low"), members and the flat list without case.
    SortCtrs(int(CtrCol::cciName));
    // By code units 'U' is 85 and 'l' is 108, so "Up" comes first. Without case "low" would.
    EXPECT_EQ(groups(), (QStringList{"Up", "low"}));
    // Ignoring case puts "Y" last. By code units it would come first, as 'Y' is 89 and 'w' is 119.
    EXPECT_EQ(members(pLow), (QStringList{"w", "x", "Y"}));
    EXPECT_EQ(FlatNames(), (QStringList{"w", "x", "Y"}));
    // Child groups and their members keep their order.
    EXPECT_EQ(pLow->m_oGroups[0].get(), pChild2);
    EXPECT_EQ(pLow->m_oGroups[1].get(), pChild1);
    EXPECT_EQ(members(pChild2), (QStringList{"x", "Y", "w"}));

    SortCtrs(-int(CtrCol::cciDescription));
    EXPECT_EQ(groups(), (QStringList{"low", "Up"}));        // "2", "1"
    EXPECT_EQ(members(pLow), (QStringList{"w", "x", "Y"})); // locale: c, b, A
    EXPECT_EQ(FlatNames(), (QStringList{"w", "x", "Y"}));   // ordinal: c, b, A
    SortCtrs(int(CtrCol::cciDescription));
    // The descriptions are A for Y, b for x and c for w. This sort also leaves the groups as "Up",
    // "low" and the members as Y, x, w, which the checks after the next sort rely on.
    EXPECT_EQ(FlatNames(), (QStringList{"Y", "x", "w"}));

    // Other columns sort only the flat list.
    SortCtrs(-int(CtrCol::cciSn));
    EXPECT_EQ(groups(), (QStringList{"Up", "low"}));
    EXPECT_EQ(members(pLow), (QStringList{"Y", "x", "w"}));
    // Serial numbers descending: w has 3, Y has 2 and x has 1. The groups and members above still
    // show the order of the description sort.
    EXPECT_EQ(FlatNames(), (QStringList{"w", "Y", "x"}));
}

TEST_F(DocSortTest, WithoutControllersTheGroupsKeepTheirOrder)
{
    auto& devs = m_pDoc->Devs();
    devs.NewCtrGroup(QStringLiteral("b"), {}, false, nullptr, -1);
    devs.NewCtrGroup(QStringLiteral("a"), {}, false, nullptr, -1);
    // The document has no controller, and then even the name column, which otherwise sorts groups,
    // leaves "b" before "a".
    SortCtrs(int(CtrCol::cciName));
    EXPECT_EQ(devs.m_oCtrGroups[0]->m_sName, QStringLiteral("b"));
}

TEST_F(DocSortTest, ControllerColumnsCompareAsTheirKindSays)
{
    TCvtInfo* pCvt = Cvt(QStringLiteral("c"), 1);
    TCvtPortInfo* pPort = Port(pCvt, TPortType::ptServer, QStringLiteral("p:1"));
    TCtrInfo* p1 = Ctr(pPort, 1, QStringLiteral("1"));
    TCtrInfo* p2 = Ctr(pPort, 2, QStringLiteral("2"));
    TCtrInfo* p3 = Ctr(pPort, 3, QStringLiteral("3"));
    TFacility* pFac = m_pDoc->NewFacility(QStringLiteral("f"), {}, -1);
    TArea* pB = pFac->NewArea(QStringLiteral("B"), {}, false, nullptr, -1);
    TArea* pA = pFac->NewArea(QStringLiteral("a"), {}, false, nullptr, -1);
    using S = TCtrIStateFlag;

    struct TCase
    {
        const char* sWhat;
        TCtrColumnId nCol;
        // Writes the fields under test straight into the three controllers. Nothing is sorted by
        // that; the order changes at the SortCtrs call that follows.
        std::function<void()> fnSetUp;
        QStringList aAsc;
    };
    const std::vector<TCase> aCases = {
        // The first differing feature decides in the fixed order, absence first.
        {"feature flags",
         CtrCol::cciCtrFlags,
         [&] {
             // p3 has none of the compared flags and goes first. p2 lacks ctrfX2 and so precedes
             // p1, although p1 lacks the two flags that p2 has: ctrfX2 is compared before both of
             // them.
             p1->m_nCtrFlags = {TCtrFlag::ctrfX2};
             p2->m_nCtrFlags = {TCtrFlag::ctrfJoin, TCtrFlag::ctrfDualCard};
             p3->m_nCtrFlags = {TCtrFlag::ctrfWiegand}; // not among the compared flags
         },
         {"3", "2", "1"}},
        // Without an area first; then the path by code units ("B" before "a").
        {"inner area",
         CtrCol::cciInnerArea,
         [&] {
             p1->m_pInArea = pA;
             p2->m_pInArea = nullptr;
             p3->m_pInArea = pB;
         },
         {"2", "3", "1"}},
        {"clock sync: valid first, then the value",
         CtrCol::cciClockSync,
         [&] {
             // p2 has the value but not the valid flag, so it goes first. p3 and p1 are both
             // valid, and there the value decides: p3 without it, then p1.
             p1->m_nState = {S::ctrisClockSyncValid, S::ctrisClockSync};
             p2->m_nState = {S::ctrisClockSync};
             p3->m_nState = {S::ctrisClockSyncValid};
         },
         {"2", "3", "1"}},
        {"evacuation",
         CtrCol::cciEvacuation,
         [&] {
             // p2 has both values set but no valid flag, and still goes first. Between the other
             // two the valid flag of the old emergency opening weighs more than that of the fire
             // mode, so p1 precedes p3.
             p1->m_nState = {S::ctrisFireValid, S::ctrisFireMode};
             p2->m_nState = {S::ctrisOldEmergOpen, S::ctrisFireMode};
             p3->m_nState = {S::ctrisOldEmergOpenValid, S::ctrisOldEmergOpen, S::ctrisFireMode};
         },
         {"2", "1", "3"}},
        // The raw byte, not the degrees.
        {"temperature",
         CtrCol::cciTemperature,
         [&] {
             // Taken as a signed byte, 200 would be -56 and come first. It is expected last, after
             // 0 and 64.
             p1->m_nTemperature = 200;
             p2->m_nTemperature = 0;
             p3->m_nTemperature = 64;
         },
         {"2", "3", "1"}},
    };
    for (const TCase& c : aCases) {
        SCOPED_TRACE(c.sWhat);
        c.fnSetUp();
        // A sort value equal to the one already set is ignored. Each call here passes a new one,
        // as the column changes between cases and the sign within a case, so the fields just
        // written do get compared.
        SortCtrs(int(c.nCol));
        EXPECT_EQ(FlatNames(), c.aAsc);
        SortCtrs(-int(c.nCol));
        QStringList aDesc = c.aAsc;
        std::reverse(aDesc.begin(), aDesc.end());
        EXPECT_EQ(FlatNames(), aDesc);
    }
}

TEST_F(DocSortTest, AChangeOfTheSortedColumnSortsAgain)
{
    TCvtInfo* pCvt = Cvt(QStringLiteral("c"), 1);
    TCvtPortInfo* pPort = Port(pCvt, TPortType::ptServer, QStringLiteral("p:1"));
    TCtrInfo* pA = Ctr(pPort, 1, QStringLiteral("a"));
    Ctr(pPort, 2, QStringLiteral("b"));
    SortCtrs(int(CtrCol::cciName));
    SortDevs(int(D::dciName));
    ASSERT_EQ(FlatNames(), (QStringList{"a", "b"}));
    // Renamed outside a bracket and with no new sort value set. Both lists are sorted by name, so
    // the change alone must move the controller from before "b" to after it, in the flat list and
    // under its port.
    pA->SetCtrName(QStringLiteral("c"));
    EXPECT_EQ(FlatNames(), (QStringList{"b", "c"}));
    EXPECT_EQ(CtrNames(pPort), (QStringList{"b", "c"}));
}

} // namespace
