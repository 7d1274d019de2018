#pragma once

// A controller's event ring as the event pages' tests and programs fill it: key openings by the keys
// 0x5A0000 to 0x5A0003 (cells 0 to 3 of bank 0) alternating with passages, the direction changing
// every second slot, in the first AFilled of ASize slots; the rest never written.

#include "foundation/uCtrTypes.h"

#include <functional>
#include <vector>

inline std::vector<TCtrEvent> KeyEventRing(int ASize, int AFilled, const std::function<TDateTime(int ASlot)>& ADate)
{
    std::vector<TCtrEvent> a(static_cast<size_t>(ASize));
    for (int i = 0; i < AFilled && i < ASize; ++i) {
        TCtrEvent& e = a[size_t(i)];
        const bool fKey = i % 2 == 0;
        e.m_nEvType = fKey ? TCtrEventType::ceKeyOpen : TCtrEventType::cePassage;
        e.m_aRaw[0] = fKey ? 4 : 16;
        e.SetValid(true);
        e.SetDirect(i % 4 == 0 ? TPassageDirection::pdIn : TPassageDirection::pdOut);
        e.m_dtDateTime = ADate(i);
        if (fKey) {
            e.m_rKey.m_rKeyNum = TKeyNum(0x5A0000ull + uint64_t(i % 4));
            e.m_nKeyIdx = int16_t(i % 4);
            e.m_nKeyBankN = 0;
        }
    }
    return a;
}
