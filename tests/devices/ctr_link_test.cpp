// The link to one live controller: copies of the controller object's state, the ring read from each
// reader's own position, and parameter items copied out per group (and taken in per group by the
// controller object from a parameter command).
#include "devices/uCtrLink.h"

#include "devices/uCtrData.h"
#include "devices/uDevDispatcher.h"

#include <gtest/gtest.h>

namespace {

// The key number marks the slot, so slot 3 carries 0x103 and a copied event still tells where it
// came from.
TCtrEvent RingSlot(int ASlot)
{
    TCtrEvent e;
    e.m_rKey.m_rKeyNum = TKeyNum(uint64_t(0x100 + ASlot));
    return e;
}

int SlotOf(const TCtrEvent& AEvent)
{
    return int(AEvent.m_rKey.m_rKeyNum.GetAsUInt64()) - 0x100;
}

std::vector<int> Slots(const std::vector<TCtrEvent>& AEvents)
{
    std::vector<int> a;
    for (const TCtrEvent& e : AEvents)
        a.push_back(SlotOf(e));
    return a;
}

// Tests write the controller object's fields directly and read them back through a TCtrLink built
// over the handle, so no device or running thread is involved.
class CtrLink : public ::testing::Test
{
protected:
    // Appends to the ring, so a second call would lengthen it and repeat the slot numbers from 0.
    void FillRing(int ALen)
    {
        for (int i = 0; i < ALen; ++i)
            m_oCtr.m_aEvents.push_back(RingSlot(i));
    }
    // What is new for a reader at APos: up to the fetch pointer, the reader's position then moves there.
    std::vector<int> TakeFrom(int16_t& VPos) const
    {
        const TCtrLink oLink(&m_oH);
        // The events and the new position leave the callback as one pair, so both belong to the
        // same view of the ring.
        const auto r = oLink.TakeNewEvents([&](const TCtrRingView& V) {
            const int32_t nLen = int32_t(V.aRing.size());
            // Adding the length keeps the difference from going negative: position 6 and fetch
            // pointer 1 in a ring of 8 give 3. Equal positions give 0, not a full ring. The ring
            // must be filled first, since its length is the divisor, and the fetch pointer must be
            // set, since -1 would count as a slot.
            const int32_t nCount = (V.nEvFetchIdx - VPos + nLen) % nLen;
            return std::make_pair(CopyRingEvents(V.aRing, VPos, nCount), V.nEvFetchIdx);
        });
        VPos = r.second;
        return Slots(r.first);
    }

    // Declaration order matters: the controller object takes the converter's address and the
    // handle takes both, so each is built after what it points to.
    TDispCvt m_oCvt;
    TDispCtr m_oCtr{&m_oCvt};
    TCtrHandle m_oH{&m_oCvt, &m_oCtr, {}, {}};
};

TEST_F(CtrLink, StatusIsOneCopyOfWhatTheThreadKeeps)
{
    m_oCtr.m_fEnabled = true;
    m_oCtr.m_nCtrId = 0x1234;
    // The three pointers get different values so that a mix-up shows. m_nEvReadIdx is the one that
    // comes back as nEvFetchIdx, while m_nEvRdIdx comes back as nEvRdIdx.
    m_oCtr.m_nEvWrIdx = 7;
    m_oCtr.m_nEvRdIdx = 3;
    m_oCtr.m_nEvReadIdx = 5;
    m_oCtr.m_fLockDoor = true;
    m_oCtr.m_nFireState = 2;
    m_oCtr.m_nEcState = 0x11;
    m_oCtr.m_rLastKeyNum = TKeyNum(0xABCDEFu);
    m_oCtr.m_sInfoLines = QStringLiteral("line");
    m_oCtr.m_aCvd19Cnts[3] = 9;
    m_oCtr.m_nCtrFlags.Include(TCtrFlag::ctrfModes);
    FillRing(16);

    const TCtrStatus st = TCtrLink(&m_oH).Status();
    EXPECT_TRUE(st.fEnabled);
    EXPECT_EQ(st.nCtrId, 0x1234u);
    EXPECT_EQ(st.nEvWrIdx, 7);
    EXPECT_EQ(st.nEvRdIdx, 3);
    EXPECT_EQ(st.nEvFetchIdx, 5);
    EXPECT_EQ(st.nRingLen, 16);
    EXPECT_TRUE(st.fLockDoor);
    EXPECT_EQ(st.nFireState, 2);
    EXPECT_EQ(st.nEcState, 0x11);
    EXPECT_EQ(st.rLastKeyNum, TKeyNum(0xABCDEFu));
    EXPECT_EQ(st.sInfoLines, QStringLiteral("line"));
    EXPECT_EQ(st.aCvd19Cnts[3], 9);
    EXPECT_TRUE(st.nCtrFlags.Contains(TCtrFlag::ctrfModes));
    EXPECT_TRUE(TCtrLink(&m_oH).Has(TCtrFlag::ctrfModes));
}

TEST_F(CtrLink, ALinkOverNoHandleReadsDefaultsAndChangesNothing)
{
    // The cast gives the null a pointer type, which selects the constructor. Pointers read as -1
    // here, which means unset, and lists come back empty.
    TCtrLink oLink(static_cast<const TCtrHandle*>(nullptr));
    EXPECT_FALSE(oLink.Exists());
    EXPECT_FALSE(oLink.Status().fEnabled);
    EXPECT_EQ(oLink.Status().nEvWrIdx, -1);
    EXPECT_TRUE(oLink.CopyEvents(0, 5).aEvents.empty());
    EXPECT_EQ(oLink.StartFetchAtWriteIdx(), -1);
    EXPECT_TRUE(oLink.ParamItems(ParamGroupBit(TCtrParamKind::ctrpKeys)).aBanks[0].m_aKeys.empty());
    EXPECT_EQ(oLink.TakeNewEvents([](const TCtrRingView& V) { return V.aRing.size(); }), 0u);
}

TEST_F(CtrLink, CopyEventsCopiesARangeAcrossTheRingsEndWithThePointersOfTheSameMoment)
{
    FillRing(8);
    m_oCtr.m_nEvWrIdx = 2;
    m_oCtr.m_nEvRdIdx = 6;
    // A start beyond the ring is reduced by its length: 14 in a ring of 8 becomes 6, and four
    // slots from there wrap after 7 to 0 and 1.
    const TCtrRingCopy c = TCtrLink(&m_oH).CopyEvents(8 + 6, 4);
    EXPECT_EQ(Slots(c.aEvents), (std::vector<int>{6, 7, 0, 1}));
    EXPECT_EQ(c.nStart, 6);
    EXPECT_EQ(c.nRingLen, 8);
    EXPECT_EQ(c.nEvWrIdx, 2);
    EXPECT_EQ(c.nEvRdIdx, 6);
}

TEST_F(CtrLink, EachReaderTakesNewEventsFromItsOwnPosition)
{
    FillRing(8);
    m_oCtr.m_nEvReadIdx = 3;
    // Positions belong to the readers, not to the controller object; both share just the fetch
    // pointer as their end.
    int16_t nMonitor = 0, nLog = 2;
    EXPECT_EQ(TakeFrom(nMonitor), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(nMonitor, 3);
    m_oCtr.m_nEvReadIdx = 5;
    EXPECT_EQ(TakeFrom(nMonitor), (std::vector<int>{3, 4}));
    EXPECT_EQ(TakeFrom(nLog), (std::vector<int>{2, 3, 4})) << "the monitor's reads do not move the log's position";
    EXPECT_EQ(nLog, 5);
}

TEST_F(CtrLink, TheFetchPointerFollowsTheLogTheMonitorOrNobody)
{
    m_oCtr.m_nEvWrIdx = 6;
    TCtrLink oLink(&m_oH);
    // The arguments are whether the log reads, whether the monitor reads, and the log's position,
    // which counts only when the log reads.
    oLink.SetFetchFor(true, true, 2);
    EXPECT_EQ(m_oCtr.m_nEvReadIdx, 2) << "the log's position wins";
    oLink.SetFetchFor(false, true, 2);
    EXPECT_EQ(m_oCtr.m_nEvReadIdx, 2) << "the monitor alone keeps a set pointer";
    oLink.SetFetchFor(false, false, 2);
    EXPECT_EQ(m_oCtr.m_nEvReadIdx, -1);
    oLink.SetFetchFor(false, true, 2);
    EXPECT_EQ(m_oCtr.m_nEvReadIdx, 6) << "the monitor alone starts at the write pointer";
    // Clears the pointer back to -1 so that the next call has to set it from the write pointer 6.
    oLink.SetFetchFor(false, false, 2);
    EXPECT_EQ(oLink.StartFetchAtWriteIdx(), 6);
    EXPECT_EQ(m_oCtr.m_nEvReadIdx, 6);
    oLink.SetFetchIdxIfUnset(1);
    EXPECT_EQ(m_oCtr.m_nEvReadIdx, 6) << "a set pointer stays";
}

TEST_F(CtrLink, ParamItemsTravelPerGroupAndKeyCellsOnlyWithTheKeyGroup)
{
    // Both banks need key cells beforehand, because the copy taken below has as many cells as the
    // controller object.
    m_oCtr.m_aBanks[0].m_aKeys.resize(4);
    m_oCtr.m_aBanks[1].m_aKeys.resize(4);
    TCtrLink oLink(&m_oH);
    EXPECT_TRUE(oLink.ParamItems(ParamGroupBit(TCtrParamKind::ctrpLockTimes)).aBanks[0].m_aKeys.empty());

    // This is a detached copy: the edits below span several groups, and none reaches the
    // controller object until PutParamItems names its group.
    TCtrParamItems r = oLink.ParamItems(ParamGroupBit(TCtrParamKind::ctrpKeys));
    ASSERT_EQ(r.aBanks[1].m_aKeys.size(), 4u);
    r.aBanks[1].m_aKeys[2].m_rKeyNum = TKeyNum(0x55u);
    r.aBanks[1].m_aKeys[2].m_nSyncMode = TCtrSyncMode::smWrite;
    r.aBanks[0].m_aLockTimes[0].m_nValue = 700;
    r.rElConfig.m_nPowerDelay = 9;
    r.aBanks[0].m_aTimeZones[TCtrLink::kEcZoneIdx].m_nBegHour = 7;
    // What a parameter command carries goes into the controller object group by group.
    TCtrData oData(m_oCtr);
    // The copy also holds a lock time of 700 and a power delay of 9, but with the key bit alone
    // both stay 0 in the object.
    oData.PutParamItems(ParamGroupBit(TCtrParamKind::ctrpKeys), r);
    EXPECT_EQ(m_oCtr.m_aBanks[1].m_aKeys[2].m_rKeyNum, TKeyNum(0x55u));
    EXPECT_EQ(m_oCtr.m_aBanks[0].m_aLockTimes[0].m_nValue, 0u) << "only the groups named change";
    EXPECT_EQ(m_oCtr.m_rElConfig.m_nPowerDelay, 0);

    // The same copy is put again with another bit, which now brings in the power delay and the one
    // time zone at kEcZoneIdx in bank 0. The lock time still stays 0, as its group was never
    // named.
    oData.PutParamItems(ParamGroupBit(TCtrParamKind::ctrpEC), r);
    EXPECT_EQ(m_oCtr.m_rElConfig.m_nPowerDelay, 9);
    EXPECT_EQ(m_oCtr.m_aBanks[0].m_aTimeZones[TCtrLink::kEcZoneIdx].m_nBegHour, 7)
        << "the power control's zone travels with its group";
    EXPECT_EQ(m_oCtr.m_aBanks[0].m_aLockTimes[0].m_nValue, 0u);
}

} // namespace
