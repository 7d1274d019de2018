#pragma once

// The cells a controller record's key memory holds, by bank and cell: number, blocked, access; for
// comparing a key memory written to a controller with the one read back.

#include "model/uDbTypesCardsDump.h"
#include "model/uDbTypesCtrInfo.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

using TCellKey = std::tuple<uint64_t, bool, int>;
using TCellMap = std::map<std::pair<int, int>, TCellKey>;

inline TCellMap CellKeys(const TCtrInfo& ACtrI)
{
    TCellMap m;
    for (const auto& p : ACtrI.m_oCardsDump->m_oKeys)
        for (int b = 0; b < 2; ++b) {
            const TDKeyBankParams& r = p->m_aBanks[size_t(b)];
            if (r.m_nCell >= 0)
                m[{b, r.m_nCell}] = {p->m_rKeyNum.GetAsUInt64(), r.m_fBlocked, r.m_nAccess};
        }
    return m;
}
