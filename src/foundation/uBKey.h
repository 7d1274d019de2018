#pragma once

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "foundation/uKeyNum.h"

// A key's kind in a controller.
enum class TKeyType : uint8_t
{
    ktUndef,
    ktSimple,
    ktBlocking,
    ktMaster,
};

// Base of the controller key (TDKey) and the facility key (TFacKey).
class TBKey
{
public:
    TBKey() = default;
    explicit TBKey(const TKeyNum& AKeyNum) : m_rKeyNum(AKeyNum) {}
    virtual ~TBKey() = default;

    TKeyNum m_rKeyNum;

    // The key number has exactly 3 bytes.
    bool Short() const { return m_rKeyNum.IsShort(); }
    bool Dual() const { return m_rKeyNum.IsDual(); }
    // On a change the whole flag byte becomes {knfDual, knfKeybCode1} for true, or empty for false.
    void SetDual(bool AValue);
};

// One controller key while it is being imported.
struct TDKeyData
{
    struct TBank
    {
        int32_t nCell = -1; // -1: no cell
        bool fBlocked = false;
        uint8_t nAccess = 255; // time-zone access bits, 255 for all zones
    };

    TKeyNum m_aKeyNum;
    TKeyType m_nKeyType = TKeyType::ktSimple;
    uint32_t m_nKeyFlags1 = 0;
    TBank m_aBanks[2];
    QString m_sUserName;
    QString m_sComment;
    QString m_sPhoto;

    void Clear();
};

// The order of the key index: the number bytes from byte 1 upward over the shorter length (unsigned), the
// first difference decides, then the shorter number first. Flags are ignored.
int CompareKeyNumIndexOrder(const TKeyNum& a, const TKeyNum& b);
// For numbers of 0 to 6 bytes: a value whose unsigned order is the index order above (number bytes from
// byte 1 on as the high bytes, the length as the low byte). False for a length outside that range.
bool TryKeyNumIndexOrderKey(const TKeyNum& a, uint64_t& VKey);

// Removes the element at APos (which must lie in the array) from a dynamic array of keys.
template <class TKey> void DeleteFacKeyAt(std::vector<TKey>& VArray, int APos)
{
    VArray.erase(VArray.begin() + APos);
}

// An index of keys by key number (see CompareKeyNumIndexOrder). It refers to the keys and owns none. A key
// whose number changes must be taken out and inserted again by its owner.
template <class TKey> class TNumToKeyMap
{
public:
    int Count() const { return static_cast<int>(m_oList.size()); }
    TKey* GetItem(int AIdx) const { return m_oList[static_cast<std::size_t>(AIdx)]; }
    TKey* operator[](int AIdx) const { return GetItem(AIdx); }
    auto begin() const { return m_oList.begin(); }
    auto end() const { return m_oList.end(); }

    // Lower-bound search: true when a key with the same number bytes and length (flags ignored) exists;
    // FoundIndex receives the first position whose key is not ordered before AKeyNum.
    bool Find(const TKeyNum& AKeyNum, int& FoundIndex) const
    {
        int lo = 0;
        int hi = Count();
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (CompareKeyNumIndexOrder(m_oList[static_cast<std::size_t>(mid)]->m_rKeyNum, AKeyNum) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        FoundIndex = lo;
        return lo < Count() && CompareKeyNumIndexOrder(m_oList[static_cast<std::size_t>(lo)]->m_rKeyNum, AKeyNum) == 0;
    }

    // The keys equal to AKeyNum in all 8 bytes (flags included): LoBound..HiBound, from the first such key
    // on and over the following keys as long as they are equal in all 8 bytes. Keys of one number lie
    // together whatever their flags, so the range starts at the first exact match among them. When there is
    // none the result is false, LoBound the position Find gives and HiBound = LoBound - 1.
    bool FindRange(const TKeyNum& AKeyNum, int& LoBound, int& HiBound) const
    {
        const bool fFound = Find(AKeyNum, LoBound);
        HiBound = LoBound - 1;
        if (!fFound)
            return false;
        int nFirst = LoBound;
        while (nFirst < Count() && GetItem(nFirst)->m_rKeyNum != AKeyNum &&
               CompareKeyNumIndexOrder(GetItem(nFirst)->m_rKeyNum, AKeyNum) == 0)
            ++nFirst;
        if (nFirst >= Count() || GetItem(nFirst)->m_rKeyNum != AKeyNum)
            return false;
        LoBound = nFirst;
        HiBound = nFirst;
        while (HiBound + 1 < Count() && GetItem(HiBound + 1)->m_rKeyNum == AKeyNum)
            ++HiBound;
        return true;
    }

    // Every key whose number bytes 1-3 are those of AKeyNum, whatever its length and flags. FoundIndex is the
    // position Find gives; the range is LoBound..HiBound; false when it is empty.
    bool FindSimilarRange(const TKeyNum& AKeyNum, int& FoundIndex, int& LoBound, int& HiBound) const
    {
        const bool fFound = Find(AKeyNum, FoundIndex);
        LoBound = FoundIndex;
        HiBound = fFound ? FoundIndex : FoundIndex - 1;
        while (LoBound > 0 && SameLow3(GetItem(LoBound - 1)->m_rKeyNum, AKeyNum))
            --LoBound;
        while (HiBound + 1 < Count() && SameLow3(GetItem(HiBound + 1)->m_rKeyNum, AKeyNum))
            ++HiBound;
        return HiBound >= LoBound;
    }

    // Inserts before the keys with an equal number and returns the position.
    int Insert(TKey* AKey)
    {
        int nIdx;
        Find(AKey->m_rKeyNum, nIdx);
        Insert(nIdx, AKey);
        return nIdx;
    }
    void Insert(int AIdx, TKey* AKey) { m_oList.insert(m_oList.begin() + AIdx, AKey); }

    // Appends without keeping the order; call Sort afterwards.
    template <class TRange> void AddRange(const TRange& AKeys)
    {
        m_oList.reserve(m_oList.size() + static_cast<std::size_t>(std::distance(AKeys.begin(), AKeys.end())));
        for (auto* pKey : AKeys)
            m_oList.push_back(pKey);
    }
    // Restores the order, keeping equal numbers in their present order. The keys are sorted by one
    // integer each, read once, rather than by comparing their numbers byte by byte.
    void Sort()
    {
        std::vector<std::pair<uint64_t, TKey*>> aByKey(m_oList.size());
        for (std::size_t i = 0; i < m_oList.size(); ++i) {
            if (!TryKeyNumIndexOrderKey(m_oList[i]->m_rKeyNum, aByKey[i].first)) {
                SortByComparing();
                return;
            }
            aByKey[i].second = m_oList[i];
        }
        std::stable_sort(aByKey.begin(), aByKey.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < m_oList.size(); ++i)
            m_oList[i] = aByKey[i].second;
    }

    // Position of the key, -1 when it is not in the index. Searches by its current number first.
    int IndexOf(const TKey* AKey) const
    {
        int nIdx;
        if (Find(AKey->m_rKeyNum, nIdx)) {
            for (int i = nIdx; i < Count() && CompareKeyNumIndexOrder(GetItem(i)->m_rKeyNum, AKey->m_rKeyNum) == 0;
                 ++i) {
                if (GetItem(i) == AKey)
                    return i;
            }
        }
        const auto it = std::find(m_oList.begin(), m_oList.end(), AKey);
        return it == m_oList.end() ? -1 : static_cast<int>(it - m_oList.begin());
    }
    void Delete(int AIdx) { m_oList.erase(m_oList.begin() + AIdx); }
    // Takes the key out; returns its former position or -1.
    int Remove(const TKey* AKey)
    {
        const int nIdx = IndexOf(AKey);
        if (nIdx >= 0)
            Delete(nIdx);
        return nIdx;
    }
    void Clear() { m_oList.clear(); }

private:
    void SortByComparing()
    {
        std::stable_sort(m_oList.begin(), m_oList.end(), [](const TKey* a, const TKey* b) {
            return CompareKeyNumIndexOrder(a->m_rKeyNum, b->m_rKeyNum) < 0;
        });
    }
    static bool SameLow3(const TKeyNum& a, const TKeyNum& b)
    {
        return a.aDallas[0] == b.aDallas[0] && a.aDallas[1] == b.aDallas[1] && a.aDallas[2] == b.aDallas[2];
    }

    std::vector<TKey*> m_oList;
};
