#pragma once

// A key number made of the given bytes, least significant first.

#include "foundation/uKeyNum.h"

#include <cstdint>
#include <vector>

inline TKeyNum KeyNumBytes(std::vector<uint8_t> AData, uint8_t AFlags = 0)
{
    TKeyNum r;
    r.SetData(AData.data(), static_cast<int>(AData.size()));
    r.nNumFlags = AFlags;
    return r;
}
