#pragma once

// What the document's JSON readers (devices and tasks documents) share.

#include "foundation/uJson.h"

// An integer member from AMin to AMax (an enumeration's ordinals, say); false, AOut untouched, for
// anything else.
inline bool JsonTryGetIntInRange(const TJSONValue& AObj, std::string_view AName, int32_t AMin, int32_t AMax,
                                 int32_t& AOut)
{
    int32_t n = 0;
    if (!JsonTryGetInt(AObj, AName, n) || n < AMin || n > AMax)
        return false;
    AOut = n;
    return true;
}
