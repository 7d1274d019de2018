// The orderings of key numbers. Kept apart from the accessors because comparing by a user-defined key
// format needs the key formats unit.
#include "foundation/uKeyNum.h"

#include <algorithm>

namespace {

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

// Compares instead of subtracting, because a 32-bit unsigned difference wraps and would lose the
// sign.
int CompareU32(uint32_t a, uint32_t b)
{
    return (a > b) - (a < b);
}

// A nibble of a keypad code or a phone number; nibbles above 10 hold no digit and count as 0.
int DigitNibble(int n)
{
    return n > 10 ? 0 : n;
}

} // namespace

int TKeyNum::Compare(const TKeyNum& b, const TKeyFormat* AFmt) const
{
    // Exactly one of the two is dual here, so the result is 1 or -1 and the dual number sorts
    // last.
    if (IsDual() != b.IsDual())
        return static_cast<int>(IsDual()) - static_cast<int>(b.IsDual());
    if (IsDual())
        return _CompareDual(*this, b, AFmt);
    return _CompareSimple(*this, b, AFmt);
}

int TKeyNum::_CompareDual(const TKeyNum& a, const TKeyNum& b, const TKeyFormat* AFmt)
{
    TKeyNum pa;
    TKeyNum pb;
    // Works on whatever pa and pb hold at the call, so both must be refilled before each use. The
    // parts carry no flags of their own; whether a part is a keypad code comes from the whole
    // number, and a keypad part sorts after any other.
    const auto comparePart = [&](bool fKeybA, bool fKeybB) {
        if (fKeybA != fKeybB)
            return static_cast<int>(fKeybA) - static_cast<int>(fKeybB);
        return fKeybA ? _CompareKeybCodeOrPhone(pa, pb) : _CompareSimple(pa, pb, AFmt);
    };
    a.GetLoNumber(pa);
    b.GetLoNumber(pb);
    if (const int n = comparePart(a.IsFirstKeybCode(), b.IsFirstKeybCode()))
        return n;
    a.GetHiNumber(pa);
    b.GetHiNumber(pb);
    return comparePart(a.IsSecondKeybCode(), b.IsSecondKeybCode());
}

int TKeyNum::_CompareSimple(const TKeyNum& a, const TKeyNum& b, const TKeyFormat* AFmt)
{
    if (!AFmt)
        return _CompareKeybCodeOrPhone(a, b);
    // A number that fails to format counts as empty text, so it sorts before those with text and
    // ties with other failures. The result can thus be 0 for numbers that operator== tells apart.
    return Sign(QString::compare(a.FormatNumDef(AFmt, QString()), b.FormatNumDef(AFmt, QString()), Qt::CaseSensitive));
}

int TKeyNum::_CompareKeybCodeOrPhone(const TKeyNum& a, const TKeyNum& b)
{
    // Digits are compared only at equal lengths; otherwise the shorter number comes first whatever
    // it holds.
    if (a.nLen == b.nLen && a.nLen > 0) {
        for (int i = std::min<int>(a.nLen, MaxLen) - 1; i >= 0; --i) {
            const uint8_t x = a.aDallas[i];
            const uint8_t y = b.aDallas[i];
            if (x == y)
                continue;
            // The high nibble is the earlier digit, so it decides first. Bytes 0x1F and 0x10 tie,
            // since F counts as 0, and the loop moves on to the next lower byte.
            if (const int n = DigitNibble(x >> 4) - DigitNibble(y >> 4))
                return Sign(n);
            if (const int n = DigitNibble(x & 0x0F) - DigitNibble(y & 0x0F))
                return Sign(n);
        }
    }
    return Sign(a.nLen - b.nLen);
}

int TKeyNum::_CompareDallas(const TKeyNum& a, const TKeyNum& b)
{
    // Starts at the longer number's top byte; the shorter one supplies zeros there, so length
    // matters only when all bytes agree.
    for (int i = std::min<int>(std::max(a.nLen, b.nLen), MaxLen) - 1; i >= 0; --i) {
        if (a.aDallas[i] != b.aDallas[i])
            return a.aDallas[i] < b.aDallas[i] ? -1 : 1;
    }
    return Sign(a.nLen - b.nLen);
}

int TKeyNum::_CompareEmMarine(const TKeyNum& a, const TKeyNum& b)
{
    // Series, then the number's high and low byte.
    for (int i = 2; i >= 0; --i) {
        if (a.aDallas[i] != b.aDallas[i])
            return a.aDallas[i] < b.aDallas[i] ? -1 : 1;
    }
    // Then the facility bytes both numbers have, the highest first.
    for (int i = std::min<int>(std::min(a.nLen, b.nLen), MaxLen) - 1; i >= 2; --i) {
        if (a.aDallas[i] != b.aDallas[i])
            return a.aDallas[i] < b.aDallas[i] ? -1 : 1;
    }
    // Facility bytes that only one number has are not compared; there the shorter number comes
    // first.
    return Sign(a.nLen - b.nLen);
}

int TKeyNum::_CompareDecimal4(const TKeyNum& a, const TKeyNum& b)
{
    return CompareU32(a.GetAsDecimal4(), b.GetAsDecimal4());
}

int TKeyNum::_CompareDecimalR4(const TKeyNum& a, const TKeyNum& b)
{
    return CompareU32(a.GetAsDecimalR4(), b.GetAsDecimalR4());
}

TKeyNumComparer TKeyNum::GetComparer(const TKeyFormat* AFmt)
{
    if (!AFmt)
        return GetKeybCodeOrPhoneComparer();
    // The comparer holds only the pointer, so the format must outlive it.
    return [AFmt](const TKeyNum& a, const TKeyNum& b) { return a.Compare(b, AFmt); };
}

TKeyNumComparer TKeyNum::GetKeybCodeOrPhoneComparer()
{
    // Going through Compare keeps dual numbers last and ordered part by part even without a
    // format.
    return [](const TKeyNum& a, const TKeyNum& b) { return a.Compare(b, nullptr); };
}
