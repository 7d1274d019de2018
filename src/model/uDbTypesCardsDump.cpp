/*
 * Keeps three views of the same keys in step: the owning list, the cell array of each bank and the
 * index by number. The list alone owns the keys; cells and index hold plain pointers, so these
 * have to be dropped before a key is freed. A key records its cell in each bank and that cell
 * points back to it, and the bank's key count follows the occupied cells. When the two sides
 * disagree, the cell arrays are rebuilt from the numbers stored in the keys.
 */
#include "model/uDbTypesCardsDump.h"

#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"

void TDKey::Reset()
{
    m_rKeyNum.Clear();
    m_nKeyType = TKeyType::ktSimple;
    m_dtCreateDate = 0;
    for (TDKeyBankParams& b : m_aBanks)
        b = TDKeyBankParams();
}

void TDKey::SetShort(bool AValue)
{
    m_nKeyFlags = AValue ? static_cast<uint8_t>(m_nKeyFlags | 0x20) : static_cast<uint8_t>(m_nKeyFlags & ~0x20);
}

void TDKey::SetDual(bool AValue)
{
    m_nKeyFlags = AValue ? static_cast<uint8_t>(m_nKeyFlags | 0x04) : static_cast<uint8_t>(m_nKeyFlags & ~0x04);
    TBKey::SetDual(AValue);
}

void TDKey::SetKeyFlags(uint8_t AValue)
{
    m_nKeyFlags = AValue;
    const bool fDual = (AValue & 0x04) != 0;
    // The number's flag byte is rewritten only when its dual state disagrees with bit 2, so a byte
    // that already agrees keeps its exact value.
    if (fDual != m_rKeyNum.IsDual())
        m_rKeyNum.nNumFlags = fDual ? 3 : 0;
}

int TDKeyList::Add(std::unique_ptr<TDKey> AKey)
{
    m_oItems.push_back(std::move(AKey));
    return Count() - 1;
}

void TDKeyList::Insert(int AIdx, std::unique_ptr<TDKey> AKey)
{
    m_oItems.insert(m_oItems.begin() + AIdx, std::move(AKey));
}

void TDKeyList::Delete(int AIdx)
{
    m_oItems.erase(m_oItems.begin() + AIdx);
}

std::unique_ptr<TDKey> TDKeyList::Extract(int AIdx)
{
    // The move leaves a null pointer in the slot, and the erase then closes the gap; the key
    // itself stays at the same address.
    std::unique_ptr<TDKey> p = std::move(m_oItems[static_cast<std::size_t>(AIdx)]);
    m_oItems.erase(m_oItems.begin() + AIdx);
    return p;
}

int TDKeyList::IndexOf(const TDKey* AKey) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i) == AKey)
            return i;
    return -1;
}

void TDKeyList::ModifyAllKeyFlags(uint32_t AAdd, uint32_t ARemove)
{
    // AAdd is applied last, so a bit named in both masks ends up set: flags 0x05 with AAdd 0x01
    // and ARemove 0x05 give 0x01.
    for (auto& p : m_oItems)
        p->m_nFlags = AAdd | (p->m_nFlags & ~ARemove);
}

void TCardsDump::SetMaxBankKeys(int ABankCount, int AMaxBankKeys)
{
    if (AMaxBankKeys < 0)
        AMaxBankKeys = 0;
    // The number of banks is not stored; it is inferred from whether bank 1 has cells.
    const int nCurrCount = m_aBanks[1].CellCount() > 0 ? 2 : 1;
    if (nCurrCount == ABankCount && m_aBanks[0].CellCount() == AMaxBankKeys)
        return;
    // Compares the old length with the new one, so it has to come before the loop resizes the
    // array.
    if (m_aBanks[0].CellCount() < AMaxBankKeys)
        m_fNeedAutoCell = true;
    for (int b = 0; b < 2; ++b) {
        TDBank& bank = m_aBanks[static_cast<std::size_t>(b)];
        const int n = b < ABankCount ? AMaxBankKeys : 0;
        // Only cut-off cells are visited: going from 10 cells to 8 looks at cells 8 and 9. This
        // must precede the resize, which discards the pointers needed to reach their keys.
        for (int c = n; c < bank.CellCount(); ++c) {
            TDKey* pKey = bank.m_aKeyCells[static_cast<std::size_t>(c)];
            if (pKey) {
                pKey->m_aBanks[static_cast<std::size_t>(b)].m_nCell = -1;
                --bank.m_nKeyCount;
            }
        }
        bank.m_oKeySync.SetSize(n);
        bank.m_aKeyCells.resize(static_cast<std::size_t>(n), nullptr);
    }
    if (DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
        DebugLog().AddMsg(TLogMsgType::lmInfo, QStringLiteral("CardsDump"),
                          Format(QStringLiteral("SetMaxBankKeys(%d, %d)"), {ABankCount, AMaxBankKeys}));
}

void TCardsDump::ClearList()
{
    if (m_oKeys.Count() == 0)
        return;
    for (TDBank& bank : m_aBanks) {
        bank.m_oKeySync.ClearAll();
        std::fill(bank.m_aKeyCells.begin(), bank.m_aKeyCells.end(), nullptr);
        bank.m_nKeyCount = 0;
    }
    // The index goes before the list, because clearing the list frees the keys the index points
    // to.
    m_oKeyMap.Clear();
    m_oKeys.Clear();
    m_fModified = true;
}

void TCardsDump::UpdateKeyNumMap()
{
    m_oKeyMap.Clear();
    std::vector<TDKey*> aKeys;
    aKeys.reserve(static_cast<std::size_t>(m_oKeys.Count()));
    for (const auto& p : m_oKeys)
        aKeys.push_back(p.get());
    m_oKeyMap.AddRange(aKeys);
    m_oKeyMap.Sort();
    m_fIndexStale = false;
}

void TCardsDump::FlushKeyIndex()
{
    if (m_fIndexStale)
        UpdateKeyNumMap();
}

bool TCardsDump::CorrectKeyCells(bool AJoin)
{
    bool fResult = false;
    for (TDBank& bank : m_aBanks) {
        bank.m_nKeyCount = 0;
        std::fill(bank.m_aKeyCells.begin(), bank.m_aKeyCells.end(), nullptr);
    }
    for (const auto& p : m_oKeys) {
        TDKey* pKey = p.get();
        // The counts cover only the keys placed so far in this pass, which spreads joined keys
        // over both banks: with counts 3 and 2 the key keeps its bank 1 cell, and on a tie its
        // bank 0 cell.
        if (AJoin && pKey->m_aBanks[0].m_nCell >= 0 && pKey->m_aBanks[1].m_nCell >= 0) {
            if (m_aBanks[0].m_nKeyCount > m_aBanks[1].m_nKeyCount)
                pKey->m_aBanks[0].m_nCell = -1;
            else
                pKey->m_aBanks[1].m_nCell = -1;
            fResult = true;
        }
        for (std::size_t b = 0; b < 2; ++b) {
            int32_t& nCell = pKey->m_aBanks[b].m_nCell;
            if (nCell < 0)
                continue;
            TDBank& bank = m_aBanks[b];
            // A cell beyond the bank or already taken is given up, so of two keys claiming one
            // cell the earlier in the list keeps it.
            if (nCell >= bank.CellCount() || bank.m_aKeyCells[static_cast<std::size_t>(nCell)]) {
                nCell = -1;
                fResult = true;
            } else {
                bank.m_aKeyCells[static_cast<std::size_t>(nCell)] = pKey;
                ++bank.m_nKeyCount;
            }
        }
    }
    m_fNeedAutoCell = true;
    return fResult;
}

void TCardsDump::_SetKeySyncFlag(const TDKey* AKey, bool AValue)
{
    for (std::size_t b = 0; b < 2; ++b) {
        const int32_t nCell = AKey->m_aBanks[b].m_nCell;
        // The cell must point back to this key; a stale cell number would otherwise change the
        // sync bit of another key.
        if (nCell >= 0 && nCell < m_aBanks[b].CellCount() &&
            m_aBanks[b].m_aKeyCells[static_cast<std::size_t>(nCell)] == AKey)
            m_aBanks[b].m_oKeySync.Set(nCell, AValue);
    }
}

bool TCardsDump::_FreeKeyCell(TDKey* AKey, int ABank, bool AClearSync)
{
    TDBank& bank = m_aBanks[static_cast<std::size_t>(ABank)];
    const int32_t nCell = AKey->m_aBanks[static_cast<std::size_t>(ABank)].m_nCell;
    if (nCell < 0 || nCell >= bank.CellCount() || bank.m_aKeyCells[static_cast<std::size_t>(nCell)] != AKey)
        return false;
    // Read before the count drops, as afterwards the bank would no longer look full. The key's own
    // m_nCell is left unchanged here.
    const bool fWasFull = bank.m_nKeyCount >= bank.CellCount();
    bank.m_aKeyCells[static_cast<std::size_t>(nCell)] = nullptr;
    --bank.m_nKeyCount;
    if (AClearSync)
        bank.m_oKeySync.Set(nCell, false);
    return fWasFull;
}
