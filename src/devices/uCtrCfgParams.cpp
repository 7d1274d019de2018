/*
 * Converts controller settings between the fields of TCtrCfgParams and three kinds of raw
 * configuration block. In each block byte 0 is a checksum, byte 1 the pass point code, and the
 * flags follow: a 16-bit word in two of the kinds, a single byte in the net one. Decoding replaces
 * the whole flag set. Encoding changes only the bits it knows, so the buffer must already hold a
 * block, normally the one read from the device, and the checksum is written last.
 */
#include "uCtrCfgParams.h"

#include "uCvtProto.h"

namespace {

// Bits of the 16-bit word at bytes 2-3 of the web and reader-controller blocks.
constexpr uint16_t WordRdBit0 = 1 << 0;
constexpr uint16_t WordDualZone = 1 << 1;
constexpr uint16_t WordRdBit2 = 1 << 2;
constexpr uint16_t WordAPB = 1 << 3;
constexpr uint16_t WordBlkSecurity = 1 << 4;
constexpr uint16_t WordFireButt = 1 << 5;
constexpr int WordBankSizeShift = 8;
// Three bits, 0x0700, giving selector values 0 to 7.
constexpr uint16_t WordBankSizeMask = 0x7 << WordBankSizeShift;
// Inverted: a set bit means there is no dual bank, so a zero word decodes as dual bank.
constexpr uint16_t WordNoDualBank = 1 << 11;
constexpr uint16_t WordJoin = 1 << 12;

// Bits of byte 2 of the net block.
constexpr uint8_t NetRdBit0 = 0x01;
constexpr uint8_t NetDualZone = 0x02;
constexpr uint8_t NetBlkSecurity = 0x10;
// The high reader bit sits here in the net block, whereas the word has it at bit 2 and uses this
// position for the fire button.
constexpr uint8_t NetRdBit5 = 0x20;

// The reader interface is coded in two bits: (low bit, high bit) = (0, 0) neither flag, (0, 1)
// read-Wiegand, (1, 1) Wiegand-26 alone, (1, 0) both.
void DecodeReader(bool ALow, bool AHigh, TCtrCfgFlags& VFlags)
{
    if (ALow && AHigh) {
        VFlags.Include(TCtrCfgFlag::CtrCfgF_Wiegand26);
    } else if (AHigh) {
        VFlags.Include(TCtrCfgFlag::CtrCfgF_RdWiegand);
    } else if (ALow) {
        VFlags.Include(TCtrCfgFlag::CtrCfgF_RdWiegand);
        VFlags.Include(TCtrCfgFlag::CtrCfgF_Wiegand26);
    }
}

// Exact inverse of DecodeReader. Read-Wiegand alone gives low 0, high 1; Wiegand-26 alone gives 1,
// 1; both give 1, 0. The high bit is thus set when exactly one flag is present.
void EncodeReader(const TCtrCfgFlags& AFlags, bool& VLow, bool& VHigh)
{
    const bool fRd = AFlags.Contains(TCtrCfgFlag::CtrCfgF_RdWiegand);
    const bool f26 = AFlags.Contains(TCtrCfgFlag::CtrCfgF_Wiegand26);
    VLow = f26;
    VHigh = fRd != f26;
}

template <typename T> T SetBits(T AValue, T ABits, bool AOn)
{
    // The operators widen small types to int, so the result is cast back to T.
    return AOn ? T(AValue | ABits) : T(AValue & ~ABits);
}

} // namespace

// Starts at byte 1 because byte 0 is where the result is stored. Bits are taken lowest first. With
// ASize of 1 or less the start value 0x55 is returned; a two-byte block whose byte 1 is 0x55 gives
// 0.
uint8_t TCtrCfgParams::CalcCrc(const uint8_t* AData, int32_t ASize)
{
    uint8_t crc = 0x55;
    for (int32_t i = 1; i < ASize; ++i) {
        crc ^= AData[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    }
    return crc;
}

// For example, 0x0A08 has bits 3, 9 and 11 set: the only flag is APB, dual bank is off and the
// bank size type is 2. With AFireButt false, bit 5 is ignored and the fire button flag ends up
// cleared.
void TCtrCfgParams::DecodeWord(uint16_t w, bool AFireButt)
{
    TCtrCfgFlags flags;
    DecodeReader(w & WordRdBit0, w & WordRdBit2, flags);
    if (!(w & WordNoDualBank))
        flags.Include(TCtrCfgFlag::CtrCfgF_DualBank);
    if (w & WordJoin)
        flags.Include(TCtrCfgFlag::CtrCfgF_Join);
    if (w & WordAPB)
        flags.Include(TCtrCfgFlag::CtrCfgF_APB);
    if (w & WordBlkSecurity)
        flags.Include(TCtrCfgFlag::CtrCfgF_BlkSecurity);
    if (w & WordDualZone)
        flags.Include(TCtrCfgFlag::CtrCfgF_DualZone);
    if (AFireButt && (w & WordFireButt))
        flags.Include(TCtrCfgFlag::CtrCfgF_FireButt);
    m_nFlags = flags;
    m_nBankSizeType = (w & WordBankSizeMask) >> WordBankSizeShift;
}

// Starts from the word already in the block, so bits 6, 7 and 13 to 15 pass through unchanged, as
// does bit 5 when AFireButt is false. The bank size type is cut to three bits: 9 would be stored
// as 1.
uint16_t TCtrCfgParams::EncodeWord(uint16_t w, bool AFireButt) const
{
    bool fLow = false, fHigh = false;
    EncodeReader(m_nFlags, fLow, fHigh);
    w = SetBits<uint16_t>(w, WordRdBit0, fLow);
    w = SetBits<uint16_t>(w, WordRdBit2, fHigh);
    w = SetBits<uint16_t>(w, WordNoDualBank, !m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_DualBank));
    w = SetBits<uint16_t>(w, WordJoin, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_Join));
    w = SetBits<uint16_t>(w, WordAPB, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_APB));
    w = SetBits<uint16_t>(w, WordBlkSecurity, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_BlkSecurity));
    w = SetBits<uint16_t>(w, WordDualZone, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_DualZone));
    if (AFireButt)
        w = SetBits<uint16_t>(w, WordFireButt, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_FireButt));
    // Only three bits are the selector's: a value out of range must not reach the dual-bank bit.
    w = uint16_t((w & ~WordBankSizeMask) | ((uint32_t(m_nBankSizeType) << WordBankSizeShift) & WordBankSizeMask));
    return w;
}

// VSize is the buffer's capacity on entry and the block length on success. If the buffer is too
// small, neither it nor VSize is changed.
bool TCtrCfgParams::EncodeWordBlock(uint8_t* VBuf, int32_t& VSize, int32_t ALength, bool AFireButt) const
{
    if (VSize < ALength)
        return false;
    VSize = ALength;
    const uint16_t w = EncodeWord(uint16_t(VBuf[2] | (VBuf[3] << 8)), AFireButt);
    VBuf[1] = TCvtProto::CtrPassPointToCode(m_nPassPtType);
    VBuf[2] = uint8_t(w);
    VBuf[3] = uint8_t(w >> 8);
    // Last, because it covers bytes 1 to ALength - 1, including those left as the caller supplied
    // them.
    VBuf[0] = CalcCrc(VBuf, ALength);
    return true;
}

// A longer buffer is accepted and the rest ignored; a shorter one leaves the object untouched.
bool TCtrCfgParams::DecodeQ7tWebCfg(const uint8_t* AData, int32_t ASize)
{
    if (ASize < Q7tWebCfgSize)
        return false;
    DecodeWord(uint16_t(AData[2] | (AData[3] << 8)), false);
    m_nPassPtType = TCvtProto::GetCtrPassPointFromCode(AData[1]);
    return true;
}

bool TCtrCfgParams::DecodeO2WFCfg(const uint8_t* AData, int32_t ASize)
{
    if (ASize < O2WFCfgSize)
        return false;
    DecodeWord(uint16_t(AData[2] | (AData[3] << 8)), true);
    m_nPassPtType = TCvtProto::GetCtrPassPointFromCode(AData[1]);
    return true;
}

// This block carries only the reader, dual zone and security flags. The other flags come out
// cleared, while m_nBankSizeType keeps its earlier value. For example, 0x22 gives read-Wiegand and
// dual zone.
bool TCtrCfgParams::DecodeQ7tNetCfg(const uint8_t* AData, int32_t ASize)
{
    if (ASize < Q7tNetCfgSize)
        return false;
    const uint8_t b = AData[2];
    TCtrCfgFlags flags;
    DecodeReader(b & NetRdBit0, b & NetRdBit5, flags);
    if (b & NetDualZone)
        flags.Include(TCtrCfgFlag::CtrCfgF_DualZone);
    if (b & NetBlkSecurity)
        flags.Include(TCtrCfgFlag::CtrCfgF_BlkSecurity);
    m_nFlags = flags;
    m_nPassPtType = TCvtProto::GetCtrPassPointFromCode(AData[1]);
    return true;
}

bool TCtrCfgParams::EncodeQ7tWebCfg(uint8_t* VBuf, int32_t& VSize) const
{
    return EncodeWordBlock(VBuf, VSize, Q7tWebCfgSize, false);
}

bool TCtrCfgParams::EncodeO2WFCfg(uint8_t* VBuf, int32_t& VSize) const
{
    return EncodeWordBlock(VBuf, VSize, O2WFCfgSize, true);
}

bool TCtrCfgParams::EncodeQ7tNetCfg(uint8_t* VBuf, int32_t& VSize) const
{
    if (VSize < Q7tNetCfgSize)
        return false;
    VSize = Q7tNetCfgSize;
    bool fLow = false, fHigh = false;
    EncodeReader(m_nFlags, fLow, fHigh);
    // Bits 2, 3, 6 and 7 are not covered by the settings and are kept from the caller's buffer.
    uint8_t b = VBuf[2];
    b = SetBits<uint8_t>(b, NetRdBit0, fLow);
    b = SetBits<uint8_t>(b, NetRdBit5, fHigh);
    b = SetBits<uint8_t>(b, NetDualZone, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_DualZone));
    b = SetBits<uint8_t>(b, NetBlkSecurity, m_nFlags.Contains(TCtrCfgFlag::CtrCfgF_BlkSecurity));
    VBuf[1] = TCvtProto::CtrPassPointToCode(m_nPassPtType);
    VBuf[2] = b;
    VBuf[0] = CalcCrc(VBuf, Q7tNetCfgSize);
    return true;
}
