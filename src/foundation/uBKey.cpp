#include "foundation/uBKey.h"

void TBKey::SetDual(bool AValue)
{
    if (AValue == m_rKeyNum.IsDual())
        return;
    // A number made dual this way is taken as a keypad code followed by a card number.
    m_rKeyNum.SetNumFlags(AValue ? TKeyNumFlags{TKeyNumFlag::knfDual, TKeyNumFlag::knfKeybCode1} : TKeyNumFlags{});
}

void TDKeyData::Clear()
{
    m_aKeyNum.Clear();
    m_nKeyType = TKeyType::ktSimple;
    m_nKeyFlags1 = 0;
    for (TBank& r : m_aBanks)
        r = TBank{};
    m_sUserName.clear();
    m_sComment.clear();
    m_sPhoto.clear();
}

int CompareKeyNumIndexOrder(const TKeyNum& a, const TKeyNum& b)
{
    const int nCount = std::min<int>(std::min(a.nLen, b.nLen), TKeyNum::MaxLen);
    for (int i = 0; i < nCount; ++i) {
        if (a.aDallas[i] != b.aDallas[i])
            return a.aDallas[i] < b.aDallas[i] ? -1 : 1;
    }
    return a.nLen - b.nLen;
}

bool TryKeyNumIndexOrderKey(const TKeyNum& a, uint64_t& VKey)
{
    if (a.nLen < 0 || a.nLen > TKeyNum::MaxLen)
        return false;
    // Bytes past the length are left out, so they cannot decide; a shorter number whose bytes match the
    // start of a longer one has zeros where the longer has its further bytes, and comes first either by
    // those bytes or by its length.
    uint64_t n = 0;
    for (int i = 0; i < TKeyNum::MaxLen; ++i)
        n = n << 8 | (i < a.nLen ? a.aDallas[i] : 0u);
    VKey = n << 8 | static_cast<uint8_t>(a.nLen);
    return true;
}
