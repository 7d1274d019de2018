/*
 * Checks how TCtrCfgParams turns a controller's configuration block into flags, a bank size
 * selector and a passage type, and writes them back. Three layouts are covered: web (80 bytes),
 * reader-controller (68) and net (45). In all of them byte 0 holds the check byte and byte 1 the
 * passage type; the flags sit in a 16-bit word at bytes 2 and 3, or in byte 2 alone for net.
 * Encoding edits a block the caller has already filled, so the tests start from chosen fill
 * patterns and look at which bits survive.
 */
#include "devices/uCtrCfgParams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using F = TCtrCfgFlag;

std::vector<uint8_t> Block(int32_t ASize, uint8_t AFill = 0)
{
    return std::vector<uint8_t>(size_t(ASize), AFill);
}

// The flag word is little-endian: bytes 05 08 at offsets 2 and 3 read as 0x0805.
uint16_t Word(const std::vector<uint8_t>& ABlock)
{
    return uint16_t(ABlock[2] | (ABlock[3] << 8));
}

void SetWord(std::vector<uint8_t>& VBlock, uint16_t w)
{
    VBlock[2] = uint8_t(w);
    VBlock[3] = uint8_t(w >> 8);
}

} // namespace

TEST(CtrCfgCrc, KnownCheckBytes)
{
    const auto zeros = Block(45);
    EXPECT_EQ(TCtrCfgParams::CalcCrc(zeros.data(), 45), 0x1D);
    const uint8_t abc[] = {0x00, 'a', 'b', 'c'};
    EXPECT_EQ(TCtrCfgParams::CalcCrc(abc, 4), 0x0C);
    // Byte 0 is the check byte's own place and does not count.
    const uint8_t abc2[] = {0x77, 'a', 'b', 'c'};
    EXPECT_EQ(TCtrCfgParams::CalcCrc(abc2, 4), 0x0C);
    // With no byte left to count, the result is the starting value 0x55; a length of 0 must not
    // touch the null pointer.
    EXPECT_EQ(TCtrCfgParams::CalcCrc(abc, 1), 0x55);
    EXPECT_EQ(TCtrCfgParams::CalcCrc(nullptr, 0), 0x55);
}

TEST(CtrCfgWeb, DecodesTheFlagWord)
{
    auto b = Block(80);
    SetWord(b, 0x0805);
    b[1] = 0x02;
    TCtrCfgParams p;
    // Stale values set beforehand show that decoding replaces the flags and the selector instead
    // of merging into them.
    p.m_nFlags = {F::CtrCfgF_Join, F::CtrCfgF_APB};
    p.m_nBankSizeType = 5;
    ASSERT_TRUE(p.DecodeQ7tWebCfg(b.data(), 80));
    EXPECT_EQ(p.m_nFlags, TCtrCfgFlags({F::CtrCfgF_Wiegand26}));
    EXPECT_EQ(p.m_nBankSizeType, 0);
    EXPECT_EQ(p.m_nPassPtType, TPassPointType::pptTurnstile);

    struct Case
    {
        uint16_t w;
        TCtrCfgFlags flags;
        int32_t bank;
    };
    // Bit 0 is Wiegand26, and it inverts the meaning of bit 2: RdWiegand is on when the two bits
    // differ, so 0x0804 and 0x0801 give it but 0x0805 does not. Bits 8 to 10 are the bank selector
    // (0x1F1A gives 7), and DualBank is on when bit 11 is clear.
    const Case cases[] = {
        {0x0800, {}, 0},
        {0x0804, {F::CtrCfgF_RdWiegand}, 0},
        {0x0801, {F::CtrCfgF_RdWiegand, F::CtrCfgF_Wiegand26}, 0},
        {0x0000, {F::CtrCfgF_DualBank}, 0},
        {0x1F1A, {F::CtrCfgF_Join, F::CtrCfgF_APB, F::CtrCfgF_BlkSecurity, F::CtrCfgF_DualZone}, 7},
        // Bit 5 is the fire button only in the reader-controller layout.
        {0x0A20, {}, 2},
    };
    for (const Case& c : cases) {
        SetWord(b, c.w);
        ASSERT_TRUE(p.DecodeQ7tWebCfg(b.data(), 80));
        EXPECT_EQ(p.m_nFlags, c.flags) << std::hex << c.w;
        EXPECT_EQ(p.m_nBankSizeType, c.bank) << std::hex << c.w;
    }
}

TEST(CtrCfgWeb, EncodingKeepsTheBitsItDoesNotOwn)
{
    auto b = Block(90, 0xFF);
    TCtrCfgParams p;
    p.m_nFlags = {F::CtrCfgF_RdWiegand, F::CtrCfgF_DualBank, F::CtrCfgF_APB};
    p.m_nBankSizeType = 0;
    p.m_nPassPtType = TPassPointType::pptBarrier;
    int32_t nSize = 90;
    ASSERT_TRUE(p.EncodeQ7tWebCfg(b.data(), nSize));
    EXPECT_EQ(nSize, 80);
    // From 0xFFFF, bits 5 to 7 and 13 to 15 survive (0xE0E0). APB adds bit 3 and RdWiegand without
    // Wiegand26 adds bit 2, giving 0xE0EC; DualBank and selector 0 leave bits 8 to 11 clear.
    EXPECT_EQ(Word(b), 0xE0EC);
    EXPECT_EQ(b[1], 0x04);
    EXPECT_EQ(b[0], TCtrCfgParams::CalcCrc(b.data(), 80));
    EXPECT_EQ(b[4], 0xFF);
    // The buffer may be larger than the layout: bytes past 80 stay untouched, and nSize comes back
    // as the 80 bytes used.
    EXPECT_EQ(b[85], 0xFF);

    TCtrCfgParams back;
    ASSERT_TRUE(back.DecodeQ7tWebCfg(b.data(), 80));
    EXPECT_EQ(back.m_nFlags, p.m_nFlags);
    EXPECT_EQ(back.m_nPassPtType, TPassPointType::pptBarrier);
}

TEST(CtrCfgWeb, BankSizeSelectorOutOfRangeStaysInItsThreeBits)
{
    auto b = Block(80);
    TCtrCfgParams p;
    p.m_nFlags = {F::CtrCfgF_DualBank};
    p.m_nBankSizeType = -1;
    int32_t nSize = 80;
    ASSERT_TRUE(p.EncodeQ7tWebCfg(b.data(), nSize));
    EXPECT_EQ(Word(b), 0x0700); // bit 11 stays clear: the dual bank is kept
}

TEST(CtrCfgReaderController, FireButtonIsBitFive)
{
    auto b = Block(68);
    SetWord(b, 0x0820);
    TCtrCfgParams p;
    ASSERT_TRUE(p.DecodeO2WFCfg(b.data(), 68));
    EXPECT_EQ(p.m_nFlags, TCtrCfgFlags({F::CtrCfgF_FireButt}));

    p.m_nFlags = {F::CtrCfgF_Wiegand26};
    int32_t nSize = 68;
    ASSERT_TRUE(p.EncodeO2WFCfg(b.data(), nSize));
    // Bit 5 is cleared with the fire button flag. Wiegand26 without RdWiegand sets bits 0 and 2,
    // and bit 11 is set because DualBank is absent.
    EXPECT_EQ(Word(b), 0x0805);

    // The web layout leaves bit 5 alone whatever the flag says.
    SetWord(b, 0x0020);
    p.m_nFlags = {F::CtrCfgF_DualBank};
    nSize = 80;
    auto w = Block(80);
    SetWord(w, 0x0020);
    ASSERT_TRUE(p.EncodeQ7tWebCfg(w.data(), nSize));
    EXPECT_EQ(Word(w), 0x0020);
}

TEST(CtrCfgBlocks, ShortBlocksAreRefusedAndLeftAlone)
{
    struct Case
    {
        const char* name;
        int32_t size;
        // Each layout shares these signatures. The encoder takes the buffer size in its second
        // argument and returns the block size there, but on refusal leaves it as passed.
        bool (TCtrCfgParams::*decode)(const uint8_t*, int32_t);
        bool (TCtrCfgParams::*encode)(uint8_t*, int32_t&) const;
    };
    const Case cases[] = {
        {"web", 80, &TCtrCfgParams::DecodeQ7tWebCfg, &TCtrCfgParams::EncodeQ7tWebCfg},
        {"reader-controller", 68, &TCtrCfgParams::DecodeO2WFCfg, &TCtrCfgParams::EncodeO2WFCfg},
        {"net", 45, &TCtrCfgParams::DecodeQ7tNetCfg, &TCtrCfgParams::EncodeQ7tNetCfg},
    };
    for (const Case& c : cases) {
        auto b = Block(c.size, 0x21);
        TCtrCfgParams p;
        p.m_nFlags = {F::CtrCfgF_Join};
        p.m_nBankSizeType = 3;
        EXPECT_FALSE((p.*c.decode)(b.data(), c.size - 1)) << c.name;
        EXPECT_EQ(p.m_nFlags, TCtrCfgFlags({F::CtrCfgF_Join})) << c.name;
        EXPECT_EQ(p.m_nBankSizeType, 3) << c.name;
        int32_t nSize = c.size - 1;
        EXPECT_FALSE((p.*c.encode)(b.data(), nSize)) << c.name;
        EXPECT_EQ(nSize, c.size - 1) << c.name;
        EXPECT_EQ(b, Block(c.size, 0x21)) << c.name;
        // The same block is accepted at exactly the minimum size, so the refusal above came from
        // the length alone.
        EXPECT_TRUE((p.*c.decode)(b.data(), c.size)) << c.name;
    }
}

TEST(CtrCfgNet, ReaderInterfaceAndOptionsInByteTwo)
{
    auto b = Block(45);
    // In byte 2, bit 5 plays the part that bit 2 has in the word layouts: set together with bit 0,
    // it means Wiegand26 without RdWiegand.
    b[2] = 0x21;
    TCtrCfgParams p;
    p.m_nBankSizeType = 6;
    ASSERT_TRUE(p.DecodeQ7tNetCfg(b.data(), 45));
    EXPECT_EQ(p.m_nFlags, TCtrCfgFlags({F::CtrCfgF_Wiegand26}));
    // The net layout carries no bank selector, so the earlier value stays.
    EXPECT_EQ(p.m_nBankSizeType, 6);

    b[2] = 0x13;
    ASSERT_TRUE(p.DecodeQ7tNetCfg(b.data(), 45));
    EXPECT_EQ(p.m_nFlags, TCtrCfgFlags({F::CtrCfgF_RdWiegand, F::CtrCfgF_Wiegand26, F::CtrCfgF_DualZone,
                                        F::CtrCfgF_BlkSecurity}));

    b[2] = 0xFF;
    p.m_nFlags = {F::CtrCfgF_RdWiegand, F::CtrCfgF_Join, F::CtrCfgF_APB, F::CtrCfgF_DualBank};
    p.m_nPassPtType = TPassPointType::pptAutoControl;
    int32_t nSize = 50;
    ASSERT_TRUE(p.EncodeQ7tNetCfg(b.data(), nSize));
    EXPECT_EQ(nSize, 45);
    EXPECT_EQ(b[2], 0xEC); // bits 0, 1 and 4 cleared, bit 5 set, the rest kept
    EXPECT_EQ(b[1], 0x17);
    EXPECT_EQ(b[0], TCtrCfgParams::CalcCrc(b.data(), 45));
}
