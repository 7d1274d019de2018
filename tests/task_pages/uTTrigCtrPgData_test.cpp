// The rules of the controller trigger pages without their screen: the event tree holds every event kind
// once under the right group, its checks and the direction rows, the controller rows over a real
// database (ordinal, case-sensitive name order at each level), and the key rows of a facility sorted
// once in the key format of the moment.

#include "task_pages/uTTrigCtrEventPgData.h"

#include "foundation/uKeyFormat.h"
#include "model/uDbTypesCtrEvLog.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacility.h"
#include "storage/DocTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>

namespace {

using E = TCtrEventType;

TEST(TTrigCtrPgData, TheEventTreeHoldsEveryEventKindOnceAndAGroupStandsForAllItsEvents)
{
    // The nodes form one flat list in which m_nParent is an index into the same list, with -1 at
    // the top. A row number in the tree is therefore also the argument for NodeBits, CheckNode and
    // NodeChecked.
    const auto& aNodes = TCtrEvTree::Nodes();
    std::set<E> aSeen;
    uint64_t nAllBits = 0;
    for (int i = 0; i < int(aNodes.size()); ++i) {
        if (aNodes[size_t(i)].IsGroup())
            continue;
        // insert().second is false for a kind already seen, so a duplicate node fails here with
        // its index. The size check after the loop catches a missing kind.
        EXPECT_TRUE(aSeen.insert(aNodes[size_t(i)].m_nType).second) << i;
        EXPECT_EQ(TCtrEvTree::NodeBits(i), CtrEventTypeToBit(aNodes[size_t(i)].m_nType));
        nAllBits |= TCtrEvTree::NodeBits(i);
    }
    EXPECT_EQ(aSeen.size(), size_t(E::ceKeyNumber)) << "every kind but ceUndef";
    // The mask has 31 bits set: 0 to 10, 13 to 19 and 22 to 34. Adding or removing an event node
    // changes both this value and the count above.
    EXPECT_EQ(nAllBits, 0x7FFCFE7FFull) << "bits 11, 12, 20, 21 and 35 to 63 stand for no node";

    const struct
    {
        E m_nType;
        const char* m_sGroup; // null: at the top
    } aPlaces[] = {{E::ceUnknown, nullptr},       {E::ceKeyOpen, "Passage"}, {E::ceKeyNumber, "Passage"},
                   {E::ceElectroState, "Modes"},  {E::ceHotel41, "Modes"},   {E::ceReboot, "Service"},
                   {E::cePowerAppered, "Service"}};
    for (const auto& place : aPlaces) {
        const auto it =
            std::find_if(aNodes.begin(), aNodes.end(), [&](const auto& n) { return n.m_nType == place.m_nType; });
        // A fatal check, because the iterator is dereferenced right below.
        ASSERT_NE(it, aNodes.end());
        if (place.m_sGroup == nullptr)
            EXPECT_EQ(it->m_nParent, -1);
        else
            EXPECT_EQ(aNodes[size_t(it->m_nParent)].Caption(), place.m_sGroup) << it->Caption().toStdString();
    }

    // A group: checked only when all its events are; (un)checking it sets or clears them all, no others.
    const int nModes =
        int(std::find_if(aNodes.begin(), aNodes.end(), [](const auto& n) { return n.Caption() == "Modes"; }) -
            aNodes.begin());
    const uint64_t nModes6 = TCtrEvTree::NodeBits(nModes);
    EXPECT_EQ(std::popcount(nModes6), 6);
    // One bit belongs to an event of another group, and bit 40 belongs to no node at all. Both
    // must survive checking and unchecking Modes.
    const uint64_t nOther = CtrEventTypeToBit(E::ceKeyOpen) | (uint64_t(1) << 40);
    EXPECT_EQ(TCtrEvTree::CheckNode(nOther, nModes, true), nOther | nModes6);
    EXPECT_TRUE(TCtrEvTree::NodeChecked(nModes, nOther | nModes6));
    EXPECT_FALSE(TCtrEvTree::NodeChecked(nModes, nModes6 & ~CtrEventTypeToBit(E::ceFireState)));
    EXPECT_EQ(TCtrEvTree::CheckNode(nOther | nModes6, nModes, false), nOther);
}

TEST(TTrigCtrPgData, DirectionRowsAndConditionBits)
{
    TTTrigCtrEventPgData d;
    // Only the two low bits decide the row: 5 is binary 101, whose low bits 01 give drEntry, while
    // 7 ends in 11 and gives drAny. Neither bit set means the same as both.
    const std::pair<uint32_t, TTTrigCtrEventPgData::TDirectionRow> aShown[] = {
        {0, TTTrigCtrEventPgData::drAny}, {1, TTTrigCtrEventPgData::drEntry}, {2, TTTrigCtrEventPgData::drExit},
        {3, TTTrigCtrEventPgData::drAny}, {7, TTTrigCtrEventPgData::drAny},   {5, TTTrigCtrEventPgData::drEntry}};
    for (const auto& [nMask, nRow] : aShown) {
        d.m_nDirectMask = nMask;
        EXPECT_EQ(d.DirectionRow(), nRow) << nMask;
        d.SetDirectionRow(d.DirectionRow());
        // Writing the row back normalises the mask: 0 and 7 both become 3, and 5 loses its high
        // bit and ends up the same as 1.
        EXPECT_EQ(d.m_nDirectMask, nRow == TTTrigCtrEventPgData::drAny ? 3u : uint32_t(nRow)) << nMask;
    }
    d.SetCondition(TCtrEventTaskTrigger::CondDescription, true);
    d.SetCondition(TCtrEventTaskTrigger::CondKeyNum, true);
    d.SetCondition(TCtrEventTaskTrigger::CondDescription, false);
    EXPECT_EQ(d.m_nConditions, TCtrEventTaskTrigger::CondKeyNum);
}

class TTrigCtrPgDataDoc : public DocFileTest
{
protected:
    void SetUp() override
    {
        DocFileTest::SetUp();
        m_pDoc->Open(true);
        Reopen(); // the new database's built-in key formats load on the next opening
    }
    // ASn goes into the controller id as well as its own argument, so each call within a test
    // needs a different number.
    TCtrInfo* NewCtr(int32_t ASn, const QString& AName)
    {
        return m_pDoc->NewCtrInfo(MakeCtrId(0x25, ASn, 0), ASn, 1024, {}, 0, 0, TPassPointType::pptUndef, false,
                                  nullptr, AName, QString());
    }
};

TEST_F(TTrigCtrPgDataDoc, ControllerRowsGoDepthFirstInOrdinalNameOrder)
{
    TDbDocDevices& devs = m_pDoc->Devs();
    // Groups are created out of order, b before A and z before Y, so rows listed in creation order
    // would fail.
    TCtrGroup* pb = devs.NewCtrGroup(QStringLiteral("b"), QString(), false, nullptr, -1);
    TCtrGroup* pA = devs.NewCtrGroup(QStringLiteral("A"), QString(), false, nullptr, -1);
    devs.NewCtrGroup(QStringLiteral("z"), QString(), false, pA, -1);
    TCtrGroup* pAY = devs.NewCtrGroup(QStringLiteral("Y"), QString(), false, pA, -1);
    devs.NewCtrGroup(QStringLiteral("deep"), QString(), false, pAY, -1);
    // The two names differ only in case and are created in the reverse of the expected order:
    // ordinally "D" (0x44) comes before "d" (0x64).
    TCtrInfo* pLower = NewCtr(1, QStringLiteral("door"));
    NewCtr(2, QStringLiteral("Door"));
    const TCtrInfo* pNoName = NewCtr(3, QString());

    const std::vector<TCtrSelRec> aRecs = CtrSelRecords(*m_pDoc);
    QStringList aCaptions;
    for (const TCtrSelRec& r : aRecs)
        aCaptions << r.m_sCaption;
    // A controller without a name is listed under its display name. Where that text falls among
    // the others is not fixed here, so the expected order comes from an ordinal sort and the row
    // of "door" is looked up later.
    QStringList aCtrs{"Door", "door", pNoName->GetDisplayName()};
    std::sort(aCtrs.begin(), aCtrs.end());
    // Depth first means that "A\Y\deep" precedes "A\z". All controllers follow the groups, so
    // their rows start at 6.
    EXPECT_EQ(aCaptions, QStringList({"<Any>", "A", "A\\Y", "A\\Y\\deep", "A\\z", "b"}) + aCtrs);
    EXPECT_EQ(aRecs[0].m_nImage, TCtrSelRec::TImage::None);
    EXPECT_EQ(aRecs[1].m_nImage, TCtrSelRec::TImage::Group);
    EXPECT_EQ(aRecs.back().m_nImage, TCtrSelRec::TImage::Ctr);

    using S = TCtrSel::TType;
    // This controller was never added to the document, so no row holds its pointer and the search
    // must return -1.
    TCtrInfo orphan(nullptr);
    const std::pair<TCtrSel, int> aFound[] = {
        {{S::cstAllCtrs, nullptr, nullptr}, 0}, {{S::cstGroup, pAY, nullptr}, 2},
        {{S::cstGroup, pb, nullptr}, 5},        {{S::cstCtr, nullptr, pLower}, 6 + int(aCtrs.indexOf("door"))},
        {{S::cstNone, nullptr, nullptr}, -1},   {{S::cstCtr, nullptr, &orphan}, -1},
        {{S::cstGroup, nullptr, nullptr}, -1},
    };
    for (const auto& [sel, nRow] : aFound)
        EXPECT_EQ(FindCtrSelRec(aRecs, sel), nRow) << int(sel.m_nType);
}

TEST_F(TTrigCtrPgDataDoc, KeyRowsAreSortedOnceAndTheLastFacilityComesFirst)
{
    // Starting with no facilities shows that KeyFacility returns null and does not create a
    // default one as a side effect.
    m_pDoc->ClearFacilities();
    EXPECT_EQ(TTTrigCtrEventPgData::KeyFacility(*m_pDoc, 0), nullptr) << "none is made";
    EXPECT_TRUE(m_pDoc->m_oFacs.empty());
    TFacility* pDef = m_pDoc->NewFacility(TDbDoc::DefFacilityName(), QString(), -1);
    TFacility* pSite = m_pDoc->NewFacility(QStringLiteral("Site"), QString(), -1);
    EXPECT_EQ(TTTrigCtrEventPgData::KeyFacility(*m_pDoc, pSite->m_nDbRecId), pSite);
    // An id that no facility has falls back to the default facility.
    EXPECT_EQ(TTTrigCtrEventPgData::KeyFacility(*m_pDoc, pSite->m_nDbRecId + 100), pDef);

    // In decimal these are 768, 32 and 4096. Sorted as text they give 32, 4096, 768, whereas
    // numeric order would put 768 before 4096.
    for (uint64_t n : {0x300u, 0x20u, 0x1000u})
        pSite->NewKey(TKeyNum(n), false, TKeyType::ktSimple, nullptr, nullptr, false, QString(), 0, -1);
    TKeyFormat* pDecimal = nullptr;
    ASSERT_TRUE(m_pDoc->SearchKeyFormatByName(QStringLiteral("Decimal"), pDecimal));
    TTTrigCtrEventPgData d;
    d.LoadKeyNums(pSite, pDecimal); // by the decimal texts, ordinal
    EXPECT_EQ(d.KeyTexts(pDecimal), QStringList({"32", "4096", "768"}));
    EXPECT_EQ(d.KeyTexts(nullptr), QStringList({"32", "4096", "768"})) << "shown in another format, not sorted again";
    d.m_rKeyNum = TKeyNum(0x300);
    EXPECT_EQ(d.KeyRow(), 2);
    EXPECT_FALSE(d.NeedsExtraKeyRow());
    // 0x301 is 769, which is not among the loaded keys, so it needs a row of its own after the
    // three sorted ones, at index 3.
    d.m_rKeyNum = TKeyNum(0x301);
    EXPECT_TRUE(d.NeedsExtraKeyRow());
    EXPECT_FALSE(d.PickKeyRow(3)) << "the extra row changes nothing";
    EXPECT_EQ(d.m_rKeyNum, TKeyNum(0x301));
    // PickKeyRow returns true only when the number really changes: row 1 holds 4096, which is
    // 0x1000, and picking it again returns false.
    EXPECT_TRUE(d.PickKeyRow(1));
    EXPECT_EQ(d.m_rKeyNum, TKeyNum(0x1000));
    EXPECT_FALSE(d.PickKeyRow(1)) << "the same number again";
    d.m_rKeyNum = TKeyNum();
    EXPECT_FALSE(d.NeedsExtraKeyRow()) << "an empty number selects nothing";
    EXPECT_EQ(d.KeyRow(), -1);
}

} // namespace
