// Which key cells a key synchronisation serves and which written cells count as in step, on a
// controller record's key memory and a controller object's banks without a device: cells in step are
// skipped unless forced, a write with marks serves only the marked keys and empty cells, cells at and
// above the key top are settled without traffic, and after a write a cell is in step only when it
// holds what the key memory holds there.

#include "controller_work/uCtrKeySync.h"

#include "support/CtrTestUtil.h"

#include <string>

namespace {

constexpr int kCells = 8;

std::string Statuses(const std::vector<TCtrKey>& ACells)
{
    // One letter per cell: '.' untouched, 'r'/'w' pending read/write, 'R'/'W' settled read/write.
    std::string s;
    for (const TCtrKey& c : ACells) {
        const bool fWrite = c.m_nSyncMode == TCtrSyncMode::smWrite;
        switch (c.m_nSyncStatus) {
        case TCtrSyncStatus::ssPending:
            s += fWrite ? 'w' : 'r';
            break;
        case TCtrSyncStatus::ssSucc:
            s += fWrite ? 'W' : 'R';
            break;
        default:
            s += '.';
        }
    }
    return s;
}

class CtrKeySync : public CtrDocFixture
{
protected:
    // One bank of eight cells: keys 0x101, 0x102 (blocked), 0x103 in cells 0 to 2, cells 0 and 3 in step;
    // the key in cell 1 is selected.
    TCtrInfo& Memory()
    {
        TCtrInfo& r = NewCtr({}, kCells);
        r.OpenCardsDump();
        for (int i = 0; i < 3; ++i) {
            TDKey* p = r.m_oCardsDump->m_oKeys[r.AddKey(TKeyNum(0x101ull + uint64_t(i)), TKeyType::ktSimple, 0, 1)];
            r.SetKeyBankParams(p, 0, ckmCell | ckmBlocked | ckmAccess, i, i == 1, uint8_t(0x11 * (i + 1)));
        }
        r.m_oCardsDump->m_oKeys[1]->m_nFlags = 1;
        r.SetKeyCellSyncFlag(0, 0, true);
        r.SetKeyCellSyncFlag(0, 3, true);
        m_aBanks[0].m_aKeys.assign(kCells, TCtrKey());
        return r;
    }
    std::string Prepare(TCtrInfo& ACtrI, TKeySyncChoice AChoice, int16_t ATop = -1, int* VMarked = nullptr)
    {
        const int n = PrepareKeyCells(ACtrI, m_aBanks, {ATop, -1}, kCells, AChoice);
        if (VMarked != nullptr)
            *VMarked = n;
        return Statuses(m_aBanks[0].m_aKeys);
    }

    std::array<TCtrBank, 2> m_aBanks{};
};

TEST_F(CtrKeySync, TheCellsAWriteOrAReadServes)
{
    struct Case
    {
        const char* sName;
        TKeySyncChoice rChoice;
        int16_t nTop;
        const char* sWanted;
        int nMarked;
    };
    const Case aCases[] = {
        {"write changed", {true, false, 0}, -1, ".ww.wwww", 6},
        {"write all", {true, true, 0}, -1, "wwwwwwww", 8},
        {"write selected: its key and the empty cells", {true, false, 3}, -1, ".w..wwww", 5},
        {"write changed below a known top: empty cells above it settle", {true, false, 0}, 3, ".ww.WWWW", 6},
        {"read changed", {false, false, 0}, -1, ".rr.rrrr", 6},
        {"read all below a known top: the cells above read as empty", {false, true, 0}, 5, "rrrrrRRR", 8},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.sName);
        TCtrInfo& r = Memory();
        r.m_nId += uint32_t(&c - aCases);
        int nMarked = 0;
        EXPECT_EQ(Prepare(r, c.rChoice, c.nTop, &nMarked), c.sWanted);
        EXPECT_EQ(nMarked, c.nMarked);
    }
}

TEST_F(CtrKeySync, AWriteCopiesTheKeysAndAPendingKeyStopsTheSettlingFromTheTop)
{
    TCtrInfo& r = Memory();
    // A key in cell 6, out of step: the cells above the top settle down to it only.
    TDKey* p = r.m_oCardsDump->m_oKeys[r.AddKey(TKeyNum(0x107ull), TKeyType::ktMaster, 0x02, 1)];
    r.SetKeyBankParams(p, 0, ckmCell, 6, false, 255);
    EXPECT_EQ(Prepare(r, {true, false, 0}, 3), ".ww.wwwW");
    const std::vector<TCtrKey>& c = m_aBanks[0].m_aKeys;
    EXPECT_TRUE(c[1].m_fEnabled);
    EXPECT_EQ(c[1].m_rKeyNum, TKeyNum(0x102ull));
    EXPECT_EQ(c[1].m_nAccess, 0) << "a blocked key is written with access 0";
    EXPECT_EQ(c[2].m_nAccess, 0x33);
    EXPECT_EQ(c[6].m_nKeyType, TKeyType::ktMaster);
    EXPECT_EQ(c[6].m_nKeyFlags, 0x02);
    EXPECT_FALSE(c[4].m_fEnabled);
}

TEST_F(CtrKeySync, AWrittenCellIsInStepOnlyWhenItHoldsWhatTheMemoryHolds)
{
    TCtrInfo& r = Memory();
    Prepare(r, {true, true, 0});
    std::array<std::vector<TCtrKey>, 2> aCells{m_aBanks[0].m_aKeys, {}};
    for (TCtrKey& c : aCells[0])
        c.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    // Cell 0: the same number with another flag byte; cell 2: another access than the memory's; cell 1:
    // the blocked key arrived unblocked; cell 4: a key where the memory has none; cell 5 never confirmed.
    aCells[0][0].m_rKeyNum.nNumFlags = 3;
    aCells[0][2].m_nAccess = 0x7F;
    aCells[0][1].m_nAccess = 0x22;
    aCells[0][4].m_fEnabled = true;
    aCells[0][4].m_rKeyNum = TKeyNum(0x999ull);
    aCells[0][5].m_nSyncStatus = TCtrSyncStatus::ssPending;
    for (int i = 0; i < kCells; ++i)
        r.SetKeyCellSyncFlag(0, i, false);
    MarkWrittenKeyCells(r, aCells);
    std::string sSync;
    for (int i = 0; i < kCells; ++i)
        sSync += r.GetKeyCellSyncFlag(0, i) ? '1' : '0';
    EXPECT_EQ(sSync, "10010011");
    EXPECT_EQ(r.m_oCardsDump->m_oKeys.Count(), 3) << "no key changes after a write";
    EXPECT_EQ(r.m_oCardsDump->m_oKeys[0]->m_rKeyNum.nNumFlags, 0);
}

} // namespace
