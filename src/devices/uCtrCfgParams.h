#pragma once

#include "foundation/uAppTypes.h"
#include "foundation/uSet.h"

#include <cstdint>

// Options of a network controller's configuration block, bit 0 first.
enum class TCtrCfgFlag : uint8_t
{
    CtrCfgF_RdWiegand,
    CtrCfgF_Wiegand26,
    CtrCfgF_DualBank,
    CtrCfgF_Join,
    CtrCfgF_APB,
    CtrCfgF_DualZone,
    CtrCfgF_BlkSecurity,
    CtrCfgF_FireButt
};
using TCtrCfgFlags = TSet<TCtrCfgFlag, 8>;

// The part of a controller's configuration block that the program edits. There are three block
// layouts, one per controller model that has a block (web: ctrmQ7tWeb, reader-controller:
// ctrmOstrel2WiFi, net: ctrmQ7tNet); the caller picks the codec by the model.
//
// Byte 0 of every block is its check byte (CalcCrc), byte 1 the pass-point code. The encoders patch
// the bits they own into a block that already holds the controller's configuration and leave every
// other bit and byte as it was.
struct TCtrCfgParams
{
    static constexpr int32_t Q7tWebCfgSize = 80;
    static constexpr int32_t O2WFCfgSize = 68;
    static constexpr int32_t Q7tNetCfgSize = 45;

    TCtrCfgFlags m_nFlags;
    int32_t m_nBankSizeType = 0; // 0 to 7; the net layout has none
    TPassPointType m_nPassPtType = TPassPointType::pptUndef;

    // False (record untouched) when ASize is below the layout's length; otherwise the flags are
    // rebuilt from the block and the pass point (and, except in the net layout, the bank-size
    // selector) is set. The check byte is not verified here.
    bool DecodeQ7tWebCfg(const uint8_t* AData, int32_t ASize);
    bool DecodeO2WFCfg(const uint8_t* AData, int32_t ASize);
    bool DecodeQ7tNetCfg(const uint8_t* AData, int32_t ASize);

    // False (block untouched) when VSize is below the layout's length; otherwise VSize becomes that
    // length, the owned bits and byte 1 are rewritten in VBuf and byte 0 gets a fresh check byte.
    bool EncodeQ7tWebCfg(uint8_t* VBuf, int32_t& VSize) const;
    bool EncodeO2WFCfg(uint8_t* VBuf, int32_t& VSize) const;
    bool EncodeQ7tNetCfg(uint8_t* VBuf, int32_t& VSize) const;

    // The check byte of a block of ASize bytes: the 1-Wire CRC-8 (reflected polynomial 0x8C) with
    // the initial value 0x55 over bytes 1 to ASize - 1 (0x55 when there are none).
    static uint8_t CalcCrc(const uint8_t* AData, int32_t ASize);

private:
    void DecodeWord(uint16_t w, bool AFireButt);
    uint16_t EncodeWord(uint16_t w, bool AFireButt) const;
    bool EncodeWordBlock(uint8_t* VBuf, int32_t& VSize, int32_t ALength, bool AFireButt) const;
};
