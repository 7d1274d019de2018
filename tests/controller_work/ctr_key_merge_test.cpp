// The merge of read key cells into a controller record's key memory: found keys updated and placed,
// unknown keys added, keys the controller no longer holds removed, short read-backs, blocked cells,
// entry/exit cells, and the two options the synchronisation uses.

#include "controller_work/uCtrKeyMerge.h"

#include "support/CtrTestUtil.h"

#include "model/uDbTypesCtrFlags.h"

#include <gtest/gtest.h>

namespace {

using F = TCtrFlag;

TReadKeyCell Cell(int32_t ACell, uint64_t ANum, uint8_t AAccess = 255, uint8_t AFlags = 0, int ALen = 6)
{
    TReadKeyCell c;
    c.nCell = ACell;
    c.rKey.m_fEnabled = ANum != 0;
    if (ANum != 0) {
        c.rKey.m_rKeyNum = TKeyNum(ANum);
        c.rKey.m_rKeyNum.SetLength(ALen);
    }
    c.rKey.m_nKeyType = TKeyType::ktSimple;
    c.rKey.m_nKeyFlags = AFlags;
    c.rKey.m_nAccess = AAccess;
    return c;
}

class CtrKeyMerge : public CtrDocFixture
{
protected:
    TCtrInfo& Ctr(TCtrFlags AFlags)
    {
        TCtrInfo& c = NewCtr(AFlags, 8);
        c.OpenCardsDump();
        return c;
    }
    static TDKey* Placed(TCtrInfo& ACtrI, TDKey* AKey, int ABank, int32_t ACell, uint8_t AAccess = 255)
    {
        ACtrI.SetKeyBankParams(AKey, uint8_t(ABank), ABank == 0 ? ckmCell | ckmAccess : ckmCellOut | ckmAccessOut,
                               ACell, false, AAccess);
        return AKey;
    }
    static TDKey* Key(TCtrInfo& ACtrI, uint64_t ANum) { return ACtrI.GetKeyByNum(TKeyNum(ANum), false, 0); }
    static TDKey* Add(TCtrInfo& ACtrI, uint64_t ANum)
    {
        return ACtrI.m_oCardsDump->m_oKeys[ACtrI.AddKey(TKeyNum(ANum), TKeyType::ktSimple, 0, 1)];
    }
};

TEST_F(CtrKeyMerge, TheKeyMemoryBecomesTheReadCells)
{
    TCtrInfo& c = Ctr({});
    Placed(c, Add(c, 0x111111), 0, 0);    // stays where it is
    Placed(c, Add(c, 0x222222), 0, 5);    // read in cell 1: moves
    Placed(c, Add(c, 0x333333), 0, 2);    // its cell is read empty: removed
    Placed(c, Add(c, 0x444444), 0, 3, 7); // read blocked: keeps its access
    Add(c, 0x555555);                     // no cell, not read: removed
    TCtrReadKeys r;
    r.aBanks[0] = {Cell(0, 0x111111),    Cell(1, 0x222222),    Cell(2, 0),
                   Cell(3, 0x444444, 0), Cell(4, 0x666666, 0), Cell(5, 0)};
    MergeReadKeys(c, r);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 4);
    EXPECT_EQ(Key(c, 0x111111)->m_aBanks[0].m_nCell, 0);
    EXPECT_EQ(Key(c, 0x222222)->m_aBanks[0].m_nCell, 1);
    EXPECT_EQ(Key(c, 0x333333), nullptr);
    EXPECT_EQ(Key(c, 0x555555), nullptr);
    EXPECT_TRUE(Key(c, 0x444444)->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(Key(c, 0x444444)->m_aBanks[0].m_nAccess, 7);
    // An unknown key is added with the current time; blocked without an access of its own: 255.
    TDKey* pNew = Key(c, 0x666666);
    ASSERT_NE(pNew, nullptr);
    EXPECT_GT(pNew->m_dtCreateDate, 1);
    EXPECT_TRUE(pNew->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(pNew->m_aBanks[0].m_nAccess, 255);
    for (int i = 0; i <= 5; ++i)
        EXPECT_TRUE(c.GetKeyCellSyncFlag(0, i)) << i;
    EXPECT_FALSE(c.GetKeyCellSyncFlag(0, 6)) << "a cell not read keeps its bit";
    for (const auto& p : c.m_oCardsDump->m_oKeys)
        EXPECT_EQ(p->m_nFlags & dkmDelete, 0u);
}

TEST_F(CtrKeyMerge, AShortReadBackKeepsTheStoredNumberOnlyWithWiegandOrX2)
{
    struct Case
    {
        bool fShort;
        int nLen;
    };
    for (const Case& t : {Case{false, 3}, Case{true, 6}}) {
        SCOPED_TRACE(t.fShort);
        TCtrInfo& c = NewCtr({}, 8);
        c.m_nId += uint32_t(t.fShort); // a record of its own
        c.OpenCardsDump();
        Placed(c, Add(c, 0xAB123456), 0, 0);
        TCtrReadKeys r;
        r.fShortNumbers = t.fShort;
        r.aBanks[0] = {Cell(0, 0x123456, 255, 0x20, 3)};
        MergeReadKeys(c, r);
        ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), 1);
        const TDKey* p = c.m_oCardsDump->m_oKeys[0];
        EXPECT_EQ(p->m_rKeyNum.GetLength(), t.nLen);
        EXPECT_EQ(p->m_nKeyFlags & 0x20, t.fShort ? 0 : 0x20);
        c.CloseCardsDump(false);
    }
}

TEST_F(CtrKeyMerge, EntryAndExitBanks)
{
    TCtrInfo& c = Ctr({F::ctrfTwoBanks});
    Placed(c, Placed(c, Add(c, 0x111111), 0, 0), 1, 0); // read in both banks
    Placed(c, Placed(c, Add(c, 0x222222), 0, 1), 1, 1); // read only in the entry bank
    TCtrReadKeys r;
    r.aBanks[0] = {Cell(0, 0x111111), Cell(1, 0x222222), Cell(2, 0x333333)};
    r.aBanks[1] = {Cell(0, 0x111111), Cell(1, 0), Cell(2, 0)};
    MergeReadKeys(c, r);
    EXPECT_EQ(c.m_oCardsDump->m_oKeys.Count(), 3);
    EXPECT_EQ(Key(c, 0x111111)->m_aBanks[1].m_nCell, 0);
    EXPECT_EQ(Key(c, 0x222222)->m_aBanks[0].m_nCell, 1);
    EXPECT_EQ(Key(c, 0x222222)->m_aBanks[1].m_nCell, -2) << "no exit cell, and none given automatically";
    EXPECT_EQ(Key(c, 0x333333)->m_aBanks[1].m_nCell, -2);
}

TEST_F(CtrKeyMerge, TheSynchronisationsOptions)
{
    TCtrInfo& c = Ctr({});
    TDKey* pKey = Placed(c, Add(c, 0x111111), 0, 0);
    pKey->m_rKeyNum.nNumFlags = 2;
    Placed(c, Add(c, 0x222222), 0, 1);
    TCtrReadKeys r;
    r.aBanks[0] = {Cell(0, 0x111111), Cell(1, 0)};
    TKeyMergeOptions o;
    o.fKeepNumFlags = true;
    o.fRemovedOutOfStep = false;
    o.fLog = false;
    MergeReadKeys(c, r, o);
    EXPECT_EQ(Key(c, 0x111111)->m_rKeyNum.nNumFlags, 2);
    EXPECT_EQ(Key(c, 0x222222), nullptr);
    // Without the option the cell's flag byte wins.
    MergeReadKeys(c, r);
    EXPECT_EQ(Key(c, 0x111111)->m_rKeyNum.nNumFlags, 0);
}

} // namespace
