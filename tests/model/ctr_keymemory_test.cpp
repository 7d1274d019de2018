// The key memory of a controller record: the three bank modes, automatic cells, moves, swaps and
// evictions, bank sizes, sync bits, deletions and holders.

#include "support/CtrTestUtil.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using F = TCtrFlag;

// Places keys in the cells of a controller's two banks and checks where they end up. The
// table-driven test presets some cells, runs the automatic choice once and compares the keys in
// list order; the later tests make single changes such as a swap, a resize or a deletion. Keys and
// banks live in m_oCardsDump, so a test opens it before adding keys. A change that leaves a key
// without a cell raises m_fNeedAutoCell, and UpdateAutoParams then carries out the choice.
// ExpectConsistent compares the cell arrays, the keys' own cell numbers, the counts and the number
// index.
TKeyNum Num(uint64_t n)
{
    return TKeyNum(n);
}

// Every cell holds the key whose cell it is, and the counts match.
void ExpectConsistent(const TCardsDump& d)
{
    // The check goes from cell to key and then from key to cell. The first pass finds a cell still
    // pointing at a key that moved away, the second a key still naming a cell it has lost.
    for (int b = 0; b < 2; ++b) {
        const TDBank& bank = d.m_aBanks[static_cast<std::size_t>(b)];
        int nCount = 0;
        for (int c = 0; c < bank.CellCount(); ++c) {
            const TDKey* p = bank.m_aKeyCells[static_cast<std::size_t>(c)];
            if (p) {
                ++nCount;
                EXPECT_EQ(p->m_aBanks[static_cast<std::size_t>(b)].m_nCell, c) << "bank " << b << " cell " << c;
            }
        }
        EXPECT_EQ(nCount, bank.m_nKeyCount) << "bank " << b;
        EXPECT_EQ(bank.m_oKeySync.Size(), bank.CellCount());
        for (const auto& p : d.m_oKeys) {
            const int32_t nCell = p->m_aBanks[static_cast<std::size_t>(b)].m_nCell;
            // Both negative values are skipped: -1 is a key without a cell, -2 a key for which no
            // cell is wanted.
            if (nCell >= 0) {
                // This has to be an ASSERT, because the next line indexes the cell array with
                // nCell. It leaves this helper but not the test that called it.
                ASSERT_LT(nCell, bank.CellCount());
                EXPECT_EQ(bank.m_aKeyCells[static_cast<std::size_t>(nCell)], p.get());
            }
        }
    }
    // Keys added in an open TKeyIndexBatch are not in the map yet, so call this after the batch
    // has closed.
    EXPECT_EQ(d.m_oKeyMap.Count(), d.m_oKeys.Count());
}

// One row of the placement table. aPreset decides how many keys are added, and entry i of
// aExpected belongs to the key made from entry i of aPreset, so both lists need the same length.
struct TPlaceCase
{
    // Becomes part of the gtest name, so it must be unique and made of letters, digits and
    // underscores.
    const char* sName;
    TCtrFlags nFlags;
    int nCells;
    // Cells given before the automatic choice, per key: {bank 0, bank 1}; -1 leaves the choice to it.
    std::vector<std::array<int32_t, 2>> aPreset;
    std::vector<std::array<int32_t, 2>> aExpected;
};

// gtest prints a failing parameter through this operator; without it the report would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TPlaceCase& c)
{
    return os << c.sName;
}

class BankModePlacement : public CtrDocFixture, public ::testing::WithParamInterface<TPlaceCase>
{
};

TEST_P(BankModePlacement, AutomaticCellsFollowTheBankMode)
{
    const TPlaceCase& tc = GetParam();
    TCtrInfo& c = NewCtr(tc.nFlags, tc.nCells);
    c.OpenCardsDump();
    for (std::size_t i = 0; i < tc.aPreset.size(); ++i) {
        const int nIdx = c.AddKey(Num(0x100 + i), TKeyType::ktSimple, 0, 0);
        TDKey* pKey = c.m_oCardsDump->m_oKeys[nIdx];
        // A preset of -2 does go through SetKeyCell, which records that the key wants no cell. A
        // preset of -1 is skipped, since passing it would mean taking the key out of a cell.
        for (uint8_t b = 0; b < 2; ++b)
            if (tc.aPreset[i][b] != -1)
                c.SetKeyCell(pKey, b, tc.aPreset[i][b]);
    }
    c.DoAutoSetKeyCell();
    ASSERT_EQ(c.m_oCardsDump->m_oKeys.Count(), static_cast<int>(tc.aExpected.size()));
    for (std::size_t i = 0; i < tc.aExpected.size(); ++i) {
        const TDKey* pKey = c.m_oCardsDump->m_oKeys[static_cast<int>(i)];
        EXPECT_EQ(pKey->m_aBanks[0].m_nCell, tc.aExpected[i][0]) << "key " << i << " bank 0";
        EXPECT_EQ(pKey->m_aBanks[1].m_nCell, tc.aExpected[i][1]) << "key " << i << " bank 1";
    }
    ExpectConsistent(*c.m_oCardsDump);
    // Freshly placed cells have not been marked as synchronised, so the overall flag must be down.
    EXPECT_FALSE(c.m_fCardsSync);
}

const TCtrFlags OneBank{};
const TCtrFlags OutBanks{F::ctrfTwoBanks};
const TCtrFlags Joined{F::ctrfTwoBanks, F::ctrfJoin};
const TCtrFlags DualZoneOnly{F::ctrfDualZone};

// Traced for joined_alternates, with key counts as bank 0:bank 1. 0:0 is a tie and gives bank 0
// cell 0, 1:0 gives bank 1 cell 0, 1:1 gives bank 0 cell 1, 2:1 gives bank 1 cell 1, and 2:2 gives
// bank 0 cell 2. In joined_no_cell_wanted a -2 in bank 0 keeps the key out of bank 1 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, BankModePlacement,
    ::testing::Values(
        // One bank: lowest cells first in list order; a full bank leaves the rest without a cell.
        TPlaceCase{"one_bank_fills_in_order",
                   OneBank,
                   4,
                   {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
                   {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {-1, -1}}},
        TPlaceCase{
            "one_bank_skips_taken_cells", OneBank, 4, {{1, -1}, {-1, -1}, {-1, -1}}, {{1, -1}, {0, -1}, {2, -1}}},
        TPlaceCase{"one_bank_no_cell_wanted", OneBank, 4, {{-2, -1}, {-1, -1}}, {{-2, -1}, {0, -1}}},
        // Entry and exit banks: each bank chosen on its own.
        TPlaceCase{"out_banks_independent", OutBanks, 4, {{-1, -1}, {-1, -1}, {-1, -1}}, {{0, 0}, {1, 1}, {2, 2}}},
        TPlaceCase{"out_banks_exit_not_wanted", OutBanks, 4, {{-1, -2}, {-1, -1}, {-1, -1}}, {{0, -2}, {1, 0}, {2, 1}}},
        TPlaceCase{"out_banks_entry_preset", OutBanks, 4, {{3, -1}, {-1, -1}}, {{3, 0}, {0, 1}}},
        // Joined banks: the emptier bank, bank 0 on a tie.
        TPlaceCase{"joined_alternates",
                   Joined,
                   4,
                   {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
                   {{0, -1}, {-1, 0}, {1, -1}, {-1, 1}, {2, -1}}},
        TPlaceCase{"joined_tie_3_3_goes_to_bank_0",
                   Joined,
                   4,
                   {{0, -1}, {1, -1}, {2, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, -1}},
                   {{0, -1}, {1, -1}, {2, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {3, -1}}},
        TPlaceCase{"joined_4_3_goes_to_bank_1",
                   Joined,
                   4,
                   {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, -1}},
                   {{0, -1}, {1, -1}, {2, -1}, {3, -1}, {-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}}},
        TPlaceCase{"joined_both_full_stops",
                   Joined,
                   1,
                   {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
                   {{0, -1}, {-1, 0}, {-1, -1}, {-1, -1}}},
        TPlaceCase{"joined_no_cell_wanted", Joined, 4, {{-2, -1}, {-1, -1}}, {{-2, -1}, {0, -1}}},
        // Two schedules without two banks: bank 1 has cells, but only explicit placements use them.
        TPlaceCase{"dual_zone_auto_uses_bank_0", DualZoneOnly, 4, {{-1, -1}, {-1, 2}}, {{0, -1}, {1, 2}}}),
    [](const ::testing::TestParamInfo<TPlaceCase>& i) { return std::string(i.param.sName); });

class KeyMemory : public CtrDocFixture
{
};

// With two cells per bank, the test fills bank 0 itself between the calls, so the counts go 0:0,
// 1:0, 2:0 and the answers are bank 0, bank 1, bank 1.
TEST_F(KeyMemory, FindFreeKeyCellPicksTheBankForANewKey)
{
    TCtrInfo& c = NewCtr(Joined, 2);
    c.OpenCardsDump();
    // Neither start value is a possible result, so an output left unwritten would show.
    uint8_t nBank = 9;
    int32_t nCell = -9;
    ASSERT_TRUE(c.FindFreeKeyCell(nBank, nCell));
    EXPECT_EQ(nBank, 0);
    EXPECT_EQ(nCell, 0);
    c.SetKeyCell(c.m_oCardsDump->m_oKeys[c.AddKey(Num(1), TKeyType::ktSimple, 0, 0)], 0, 0);
    ASSERT_TRUE(c.FindFreeKeyCell(nBank, nCell));
    EXPECT_EQ(nBank, 1);
    EXPECT_EQ(nCell, 0);
    c.SetKeyCell(c.m_oCardsDump->m_oKeys[c.AddKey(Num(2), TKeyType::ktSimple, 0, 0)], 0, 1);
    // Bank 1 holds fewer keys but bank 0 is full: the choice is still bank 1.
    ASSERT_TRUE(c.FindFreeKeyCell(nBank, nCell));
    EXPECT_EQ(nBank, 1);
    // Asking about one bank does not fall back to the other: bank 0 is full, so the result is -1
    // although bank 1 is empty.
    EXPECT_EQ(c.FindFreeKeyCell(uint8_t(0)), -1);
}

TEST_F(KeyMemory, MovingOntoAnOccupiedCellSwapsOrEvicts)
{
    TCtrInfo& c = NewCtr(OneBank, 12);
    c.OpenCardsDump();
    TDKey* a = c.m_oCardsDump->m_oKeys[c.AddKey(Num(1), TKeyType::ktSimple, 0, 0)];
    TDKey* b = c.m_oCardsDump->m_oKeys[c.AddKey(Num(2), TKeyType::ktSimple, 0, 0)];
    TDKey* n = c.m_oCardsDump->m_oKeys[c.AddKey(Num(3), TKeyType::ktSimple, 0, 0)];
    // Starting from -2 shows that an explicit cell overrides an earlier wish for none.
    c.SetKeyCell(n, 0, -2);
    c.SetKeyCell(a, 0, 5);
    c.SetKeyCell(b, 0, 9);
    c.SetKeyCell(a, 0, 9); // a had cell 5: swap
    EXPECT_EQ(a->m_aBanks[0].m_nCell, 9);
    EXPECT_EQ(b->m_aBanks[0].m_nCell, 5);
    ExpectConsistent(*c.m_oCardsDump);
    c.SetKeyCell(n, 0, 9); // n had no cell: a is evicted
    EXPECT_EQ(n->m_aBanks[0].m_nCell, 9);
    // The evicted key gets -1 and not -2, so it stays a candidate for the next automatic choice.
    EXPECT_EQ(a->m_aBanks[0].m_nCell, -1);
    ExpectConsistent(*c.m_oCardsDump);
    EXPECT_TRUE(c.m_oCardsDump->m_fModified);
    // Taking a key out with -1 on a bank with free cells asks for the automatic choice.
    c.m_oCardsDump->m_fNeedAutoCell = false;
    // The flag was lowered by hand just before, so a raised flag must come from this call.
    c.SetKeyCell(b, 0, -1);
    EXPECT_TRUE(c.m_oCardsDump->m_fNeedAutoCell);
    // Keys a and b are both at -1 and take cells 0 and 1 in list order, while n keeps cell 9.
    c.UpdateAutoParams();
    EXPECT_EQ(a->m_aBanks[0].m_nCell, 0);
    EXPECT_EQ(b->m_aBanks[0].m_nCell, 1);
    ExpectConsistent(*c.m_oCardsDump);
}

TEST_F(KeyMemory, JoinedModeMoveLeavesTheOtherBank)
{
    TCtrInfo& c = NewCtr(Joined, 4);
    c.OpenCardsDump();
    TDKey* a = c.m_oCardsDump->m_oKeys[c.AddKey(Num(1), TKeyType::ktSimple, 0, 0)];
    c.SetKeyCell(a, 1, 2);
    // A key has one cell across joined banks, so giving it bank 0 cell 3 must also empty bank 1
    // cell 2 and lower that bank's count.
    c.SetKeyCell(a, 0, 3);
    EXPECT_EQ(a->m_aBanks[0].m_nCell, 3);
    EXPECT_EQ(a->m_aBanks[1].m_nCell, -1);
    EXPECT_EQ(c.m_oCardsDump->m_aBanks[1].m_nKeyCount, 0);
    ExpectConsistent(*c.m_oCardsDump);
}

TEST_F(KeyMemory, JoinedLoadKeepsOneCellInTheEmptierBank)
{
    TCtrInfo& c = NewCtr(Joined, 4);
    c.OpenCardsDump();
    TCardsDump& d = *c.m_oCardsDump;
    // Keys as a stored memory might hold them: the second has cells in both banks.
    TDKey* a = d.m_oKeys[c.AddKey(Num(1), TKeyType::ktSimple, 0, 0)];
    TDKey* b = d.m_oKeys[c.AddKey(Num(2), TKeyType::ktSimple, 0, 0)];
    // Writing the fields directly bypasses SetKeyCell, so the banks' cell arrays and counts know
    // nothing of these cells until CorrectKeyCells builds them from the keys.
    a->m_aBanks = {TDKeyBankParams{0, false, 255}, TDKeyBankParams{-1, false, 255}};
    b->m_aBanks = {TDKeyBankParams{1, false, 255}, TDKeyBankParams{0, false, 255}};
    // Key a is taken first and makes the counts 1:0. Key b claims cells in both banks, so it keeps
    // the one in the emptier bank 1 and loses cell 1 of bank 0.
    EXPECT_TRUE(d.CorrectKeyCells(true));
    EXPECT_EQ(b->m_aBanks[0].m_nCell, -1); // bank 0 already held more keys
    EXPECT_EQ(b->m_aBanks[1].m_nCell, 0);
    EXPECT_TRUE(d.m_fNeedAutoCell);
    ExpectConsistent(d);
}

TEST_F(KeyMemory, SmallerBanksTakeCutOffCellsAndTheAutomaticChoiceGivesFreeOnes)
{
    TCtrInfo& c = NewCtr(OneBank, 6);
    c.OpenCardsDump();
    TDKey* a = c.m_oCardsDump->m_oKeys[c.AddKey(Num(1), TKeyType::ktSimple, 0, 0)];
    TDKey* b = c.m_oCardsDump->m_oKeys[c.AddKey(Num(2), TKeyType::ktSimple, 0, 0)];
    c.SetKeyCell(a, 0, 1);
    c.SetKeyCell(b, 0, 5);
    // Shrinking from 6 to 3 cells keeps cell 1, while cell 5 no longer exists and its key falls
    // back to -1.
    c.SetBankSizeAndFlags(BankSizeForCells(3), OneBank);
    EXPECT_EQ(c.m_oCardsDump->m_aBanks[0].CellCount(), 3);
    EXPECT_EQ(a->m_aBanks[0].m_nCell, 1);
    EXPECT_EQ(b->m_aBanks[0].m_nCell, -1);
    // The resize itself does not find a new place for b. The automatic choice gives it cell 0, the
    // lowest one free beside a's cell 1.
    c.UpdateAutoParams();
    EXPECT_EQ(b->m_aBanks[0].m_nCell, 0);
    ExpectConsistent(*c.m_oCardsDump);
}

TEST_F(KeyMemory, OverallSyncFlagNeedsEveryCell)
{
    TCtrInfo& c = NewCtr(OutBanks, 2);
    c.OpenCardsDump();
    c.AddKey(Num(1), TKeyType::ktSimple, 0, 0);
    c.DoAutoSetKeyCell();
    // The one key occupies cell 0 in both banks, yet cell 1 needs its bit too: empty cells count
    // towards the overall flag.
    for (uint8_t b = 0; b < 2; ++b)
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_TRUE(c.SetKeyCellSyncFlag(b, i, true));
    EXPECT_FALSE(c.SetKeyCellSyncFlag(0, 0, true)); // already so
    EXPECT_FALSE(c.SetKeyCellSyncFlag(0, 2, true)); // beyond the bank
    // Setting the last bit does not raise the overall flag at once; it requests a recount, which
    // UpdateCardsSyncFlag performs. Clearing a bit, as done further down, lowers the flag
    // immediately.
    EXPECT_FALSE(c.m_fCardsSync);
    EXPECT_TRUE(c.m_fUpdateCardSyncFlag);
    EXPECT_TRUE(c.UpdateCardsSyncFlag());
    EXPECT_TRUE(c.m_fCardsSync);
    EXPECT_TRUE(c.SetKeyCellSyncFlag(1, 1, false));
    EXPECT_FALSE(c.m_fCardsSync);
    EXPECT_FALSE(c.GetKeyCellSyncFlag(1, 1));
    EXPECT_FALSE(c.GetKeyCellSyncFlag(0, -1));
    // A local change of a key clears the bits of its cells.
    c.SetKeyCellSyncFlag(1, 1, true);
    c.UpdateCardsSyncFlag();
    TDKey* k = c.m_oCardsDump->m_oKeys[0];
    c.SetKeyBankParams(k, 0, ckmAccess, 0, false, 3);
    EXPECT_FALSE(c.GetKeyCellSyncFlag(0, 0));
    // The same key sits in cell 0 of bank 1, but the change concerned bank 0, so this bit
    // survives.
    EXPECT_TRUE(c.GetKeyCellSyncFlag(1, 0));
    EXPECT_FALSE(c.m_fCardsSync);
}

TEST_F(KeyMemory, JoinedBankParamsAreEqualInBothEntries)
{
    TCtrInfo& c = NewCtr(Joined, 2);
    c.OpenCardsDump();
    TDKey* k = c.m_oCardsDump->m_oKeys[c.AddKey(Num(1), TKeyType::ktSimple, 0, 0)];
    // The values are given for bank 1, and the checks read entry 0 to show that joined mode copies
    // them across.
    c.SetKeyBankParams(k, 1, ckmBlockedOut | ckmAccessOut, 0, true, 5);
    EXPECT_TRUE(k->m_aBanks[0].m_fBlocked);
    EXPECT_EQ(k->m_aBanks[0].m_nAccess, 5);
    // SetKeyBlocked touches one entry only.
    c.SetKeyBlocked(k, 0, false);
    EXPECT_FALSE(k->m_aBanks[0].m_fBlocked);
    EXPECT_TRUE(k->m_aBanks[1].m_fBlocked);
}

TEST_F(KeyMemory, DeletingKeysFreesTheirCells)
{
    TCtrInfo& c = NewCtr(OneBank, 2);
    c.OpenCardsDump();
    for (uint64_t i = 1; i <= 3; ++i)
        c.AddKey(Num(i), TKeyType::ktSimple, 0, 0);
    c.DoAutoSetKeyCell();
    TCardsDump& d = *c.m_oCardsDump;
    EXPECT_EQ(d.m_oKeys[2]->m_aBanks[0].m_nCell, -1);
    // The argument is a list index. Key 1 leaves cell 0 while key 3 still waits without a cell, so
    // the automatic choice is requested.
    c.DeleteKey(0); // the bank was full
    EXPECT_TRUE(d.m_fNeedAutoCell);
    EXPECT_EQ(d.m_aBanks[0].m_nKeyCount, 1);
    EXPECT_EQ(c.GetKeyByNum(Num(1), true, 0), nullptr);
    c.UpdateAutoParams();
    // The list has closed up after the deletion, so index 1 is now key 3, which takes the freed
    // cell 0.
    EXPECT_EQ(d.m_oKeys[1]->m_aBanks[0].m_nCell, 0);
    // Clears the flags of the remaining keys, so that the mark set next selects key 2 alone.
    d.m_oKeys.ModifyAllKeyFlags(0, ~0u);
    d.m_oKeys[0]->m_nFlags = dkmDelete;
    EXPECT_TRUE(c.DeleteKeysWithFlag(dkmDelete, false));
    EXPECT_FALSE(c.DeleteKeysWithFlag(dkmDelete, false));
    ASSERT_EQ(d.m_oKeys.Count(), 1);
    EXPECT_EQ(c.GetKeyByNum(Num(3), true, 0), d.m_oKeys[0]);
    ExpectConsistent(d);
    c.ClearKeys();
    EXPECT_EQ(d.m_oKeys.Count(), 0);
    EXPECT_EQ(d.m_aBanks[0].m_nKeyCount, 0);
    ExpectConsistent(d);
}

TEST_F(KeyMemory, TheLastHolderFreesTheMemory)
{
    TCtrInfo& c = NewCtr(OneBank, 2);
    TCardsDump* p1 = c.OpenCardsDump();
    TCardsDump* p2 = c.OpenCardsDump();
    EXPECT_EQ(p1, p2);
    // Opening again shares the same memory and raises its count, so it takes two closes to free
    // it. After the second one p1 and p2 must not be used.
    EXPECT_EQ(p1->m_nRef, 2);
    c.CloseCardsDump(true);
    EXPECT_NE(c.m_oCardsDump, nullptr);
    c.CloseCardsDump(true);
    EXPECT_EQ(c.m_oCardsDump, nullptr);
    c.CloseCardsDump(true); // nothing open: nothing happens
}

} // namespace

// Batches nest, and the number index catches up when the outermost one closes.
TEST_F(KeyMemory, KeysAddedInAnIndexBatchAreFoundByNumberOnceItCloses)
{
    TCtrInfo& r = NewCtr({}, 8);
    r.OpenCardsDump();
    // Added before the batch, so closing it has to merge new keys into an index that already holds
    // one.
    r.AddKey(TKeyNum(0x30ull), TKeyType::ktSimple, 0, 1);
    {
        TKeyIndexBatch oOuter(*r.m_oCardsDump);
        {
            TKeyIndexBatch oInner(*r.m_oCardsDump);
            for (uint64_t n : {0x50ull, 0x10ull, 0x40ull, 0x20ull})
                r.AddKey(TKeyNum(n), TKeyType::ktSimple, 0, 1);
            // A key added and deleted again, and one renumbered, inside the batch.
            r.DeleteKey(r.m_oCardsDump->m_oKeys.Count() - 1);
            // The delete above removed 0x20, the last key added. Index 1 is 0x50, which becomes
            // 0x60, leaving 0x30, 0x60, 0x10 and 0x40 in list order.
            r.SetKeyNum(r.m_oCardsDump->m_oKeys[1], TKeyNum(0x60ull));
        }
        EXPECT_NE(r.GetKeyByNum(TKeyNum(0x30ull), true, 0), nullptr) << "keys indexed before stay found";
        // The inner batch has ended here, but the outer one still holds the indexing back.
        EXPECT_EQ(r.GetKeyByNum(TKeyNum(0x10ull), true, 0), nullptr) << "not indexed while a batch is open";
    }
    std::ostringstream s;
    for (TDKey* p : r.m_oCardsDump->m_oKeyMap)
        s << std::hex << p->m_rKeyNum.GetAsUInt64() << ' ';
    EXPECT_EQ(s.str(), "10 30 40 60 ") << "each key once, in number order";
    EXPECT_NE(r.GetKeyByNum(TKeyNum(0x60ull), true, 0), nullptr);
}
