#pragma once

// A controller's key memory as the program mirrors it: the keys it knows, their places in one or two
// banks of cells, and a sync bit per cell telling whether the cell holds what the controller holds.
// Main thread only. The controller record (TCtrInfo) runs every operation that must raise its change
// flags; the operations here only keep the structure consistent.

#include "foundation/uBKey.h"
#include "foundation/uBits.h"
#include "foundation/uDateTime.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TFacKey;

// A key's entry in one bank.
struct TDKeyBankParams
{
    int32_t m_nCell = -1; // -1: no cell, chosen automatically; other negative values: no cell wanted
    bool m_fBlocked = false;
    uint8_t m_nAccess = 255; // bit n: schedule zone n of the bank's door; 255 always, 0 never
};

// A key in a controller's memory.
class TDKey : public TBKey
{
public:
    TDKey() { Reset(); }

    uint8_t m_nKeyFlags = 0; // 0x02 functional, 0x04 dual, 0x20 short; other bits carried unchanged
    TKeyType m_nKeyType = TKeyType::ktSimple;
    std::array<TDKeyBankParams, 2> m_aBanks;
    TDateTime m_dtCreateDate = 0;
    TFacKey* m_pKey = nullptr; // the facility key of the same number, looked up on demand
    uint32_t m_nFlags = 0;     // run-time marks (dkm* in uDbTypesCtrFlags.h), never stored

    // Number, type, date and both bank entries to their defaults; flags, link and marks are kept.
    void Reset();
    // 1 when the bank-1 cell is 0 or more, else 0: in joined mode the bank the key lives in.
    uint8_t GetJoinBankN() const { return m_aBanks[1].m_nCell >= 0 ? 1 : 0; }

    // Bit 5 of the key flags only.
    void SetShort(bool AValue);
    // Bit 2 of the key flags, and the number's flag byte 3 or 0 when its dual flag differs.
    void SetDual(bool AValue);
    bool Functional() const { return (m_nKeyFlags & 0x02) != 0; }
    uint8_t KeyFlags() const { return m_nKeyFlags; }
    // Stores the byte; the number's flag byte follows bit 2 (3 or 0) when its dual flag differs.
    void SetKeyFlags(uint8_t AValue);
    bool Selected() const { return (m_nFlags & 0x03) != 0; }
};

// The owning list of keys.
class TDKeyList
{
public:
    int Count() const { return static_cast<int>(m_oItems.size()); }
    TDKey* GetItem(int AIdx) const { return m_oItems[static_cast<std::size_t>(AIdx)].get(); }
    TDKey* operator[](int AIdx) const { return GetItem(AIdx); }
    auto begin() const { return m_oItems.begin(); }
    auto end() const { return m_oItems.end(); }

    int Add(std::unique_ptr<TDKey> AKey);
    void Insert(int AIdx, std::unique_ptr<TDKey> AKey);
    // Frees the key.
    void Delete(int AIdx);
    // Takes the key out without freeing it.
    std::unique_ptr<TDKey> Extract(int AIdx);
    int IndexOf(const TDKey* AKey) const;
    void Clear() { m_oItems.clear(); }
    void Reserve(int ACount) { m_oItems.reserve(static_cast<std::size_t>(ACount)); }
    // Frees every key for which APred is true and packs the list once.
    template <class F> int DeleteIf(F&& APred)
    {
        const auto nOld = m_oItems.size();
        std::erase_if(m_oItems, [&](const std::unique_ptr<TDKey>& p) { return APred(p.get()); });
        return static_cast<int>(nOld - m_oItems.size());
    }
    // Sorts with a three-way comparer (negative, 0, positive); not stable.
    template <class F> void Sort(F&& ACompare)
    {
        std::sort(m_oItems.begin(), m_oItems.end(),
                  [&](const std::unique_ptr<TDKey>& a, const std::unique_ptr<TDKey>& b) {
                      return ACompare(a.get(), b.get()) < 0;
                  });
    }

    // For every key: m_nFlags := AAdd or (m_nFlags and not ARemove).
    void ModifyAllKeyFlags(uint32_t AAdd, uint32_t ARemove);

private:
    std::vector<std::unique_ptr<TDKey>> m_oItems;
};

// The key of a number in a key index: with AExact the first key equal in all 8 bytes that APass accepts;
// otherwise, among the keys whose low three number bytes match, the key at the found position when it
// is equal in all 8 bytes and accepted, else the first similar one (flags ignored) that is accepted.
template <class TKey, class FPass>
TKey* FindKeyByNum(const TNumToKeyMap<TKey>& AMap, const TKeyNum& AKeyNum, bool AExact, FPass&& APass)
{
    if (AExact) {
        int nLo, nHi;
        if (!AMap.FindRange(AKeyNum, nLo, nHi))
            return nullptr;
        for (int i = nLo; i <= nHi; ++i)
            if (APass(AMap[i]))
                return AMap[i];
        return nullptr;
    }
    int nFound, nLo, nHi;
    if (!AMap.FindSimilarRange(AKeyNum, nFound, nLo, nHi))
        return nullptr;
    if (nFound >= nLo && nFound <= nHi && AMap[nFound]->m_rKeyNum == AKeyNum && APass(AMap[nFound]))
        return AMap[nFound];
    for (int i = nLo; i <= nHi; ++i)
        if (AMap[i]->m_rKeyNum.Similar(AKeyNum) && APass(AMap[i]))
            return AMap[i];
    return nullptr;
}

// One bank of cells.
struct TDBank
{
    TBits m_oKeySync;                // one bit per cell: the cell is as the controller holds it
    std::vector<TDKey*> m_aKeyCells; // the key in each cell, null for an empty cell
    int32_t m_nKeyCount = 0;         // occupied cells

    int CellCount() const { return static_cast<int>(m_aKeyCells.size()); }
};

// A controller's key memory, shared by its holders through m_nRef (see TCtrInfo::OpenCardsDump).
class TCardsDump
{
public:
    TCardsDump() = default;
    virtual ~TCardsDump() = default;
    TCardsDump(const TCardsDump&) = delete;
    TCardsDump& operator=(const TCardsDump&) = delete;

    int32_t m_nRef = 0;
    TDKeyList m_oKeys;
    int32_t m_nKeySort = 0; // 0 none, +c ascending, -c descending by key-table column c
    TNumToKeyMap<TDKey> m_oKeyMap;
    std::array<TDBank, 2> m_aBanks;
    bool m_fModified = false;
    bool m_fNeedAutoCell = false;
    bool m_fNeedSortKeys = false;
    // Open key-index batches (TKeyIndexBatch): keys added meanwhile are not in m_oKeyMap yet.
    int32_t m_nIndexBatch = 0;
    bool m_fIndexStale = false;

    // Banks below ABankCount get AMaxBankKeys cells, the others none; keys in cut-off cells lose them.
    void SetMaxBankKeys(int ABankCount, int AMaxBankKeys);
    // Empties cells, sync bits, index and list (arrays keep their length); sets m_fModified when there
    // were keys.
    void ClearList();
    // Rebuilds the index from the list.
    void UpdateKeyNumMap();
    // Rebuilds the index when keys were added while a batch was open.
    void FlushKeyIndex();
    // Rebuilds the cell arrays from the keys' cells; true when a key lost a cell. With AJoin a key that
    // has cells in both banks keeps only one.
    bool CorrectKeyCells(bool AJoin);
    // Sets or clears the sync bit of every cell in which the key sits.
    void _SetKeySyncFlag(const TDKey* AKey, bool AValue);
    // Empties the key's cell in bank ABank (when it has one) and clears that cell's sync bit; returns
    // true when the bank was full before.
    bool _FreeKeyCell(TDKey* AKey, int ABank, bool AClearSync = true);
};

// Many keys added at once: while a batch is open, keys added to the memory stay out of the number
// index, which is rebuilt with one sort when the outermost batch closes (or on FlushKeyIndex), rather
// than taking one sorted insert per key. Lookups by number meanwhile do not find the keys added.
class TKeyIndexBatch
{
public:
    explicit TKeyIndexBatch(TCardsDump& ADump) : m_rDump(ADump) { ++m_rDump.m_nIndexBatch; }
    ~TKeyIndexBatch()
    {
        if (--m_rDump.m_nIndexBatch == 0)
            m_rDump.FlushKeyIndex();
    }
    TKeyIndexBatch(const TKeyIndexBatch&) = delete;
    TKeyIndexBatch& operator=(const TKeyIndexBatch&) = delete;

private:
    TCardsDump& m_rDump;
};
