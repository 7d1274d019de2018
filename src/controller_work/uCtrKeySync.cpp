// The key cells a key synchronisation serves, and the test of the cells a write confirmed.
#include "controller_work/uCtrKeySync.h"

#include "model/uDbTypesCtrInfo.h"

#include <algorithm>

namespace {

void MarkCellPending(TCtrKey& ACell, TCtrSyncMode AMode)
{
    ACell.m_nSyncMode = AMode;
    ACell.m_nSyncStatus = TCtrSyncStatus::ssPending;
}

// The key memory's key in a cell, null for an empty cell or one the memory does not have.
TDKey* KeyInCell(const TDBank& ABank, size_t ACell)
{
    return ACell < ABank.m_aKeyCells.size() ? ABank.m_aKeyCells[ACell] : nullptr;
}

// The access byte a cell holds for a key: 0 while the key is blocked in the bank.
uint8_t CellAccess(const TDKey& AKey, size_t ABank)
{
    const TDKeyBankParams& r = AKey.m_aBanks[ABank];
    return r.m_fBlocked ? 0 : r.m_nAccess;
}

int PrepareWrite(const TDBank& ADump, size_t ABank, std::vector<TCtrKey>& ACells, size_t ACount,
                 const TKeySyncChoice& AChoice)
{
    int nMarked = 0;
    for (size_t i = 0; i < ACount; ++i) {
        if (!AChoice.fForce && ADump.m_oKeySync.Get(int(i)))
            continue;
        TCtrKey& c = ACells[i];
        const TDKey* pKey = KeyInCell(ADump, i);
        if (pKey == nullptr) {
            c.m_fEnabled = false;
        } else if (AChoice.nWithFlag == 0 || (pKey->m_nFlags & AChoice.nWithFlag) != 0) {
            c.m_fEnabled = true;
            c.m_rKeyNum = pKey->m_rKeyNum;
            c.m_nKeyType = pKey->m_nKeyType;
            c.m_nKeyFlags = pKey->m_nKeyFlags;
            c.m_nAccess = CellAccess(*pKey, ABank);
        } else {
            continue;
        }
        MarkCellPending(c, TCtrSyncMode::smWrite);
        ++nMarked;
    }
    return nMarked;
}

// Cells at and above the top are unused in the controller: empty cells waiting to be written there are
// settled unwritten, down to the highest cell that waits with a key.
void SettleWriteAboveTop(std::vector<TCtrKey>& ACells, size_t ACount, int ATop)
{
    for (int i = int(ACount) - 1; i >= ATop; --i) {
        TCtrKey& c = ACells[size_t(i)];
        if (c.m_nSyncStatus != TCtrSyncStatus::ssPending)
            continue;
        if (c.m_fEnabled)
            return;
        c.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

int PrepareRead(const TDBank& ADump, std::vector<TCtrKey>& ACells, size_t ACount, bool AForce)
{
    int nMarked = 0;
    for (size_t i = 0; i < ACount; ++i)
        if (AForce || !ADump.m_oKeySync.Get(int(i))) {
            MarkCellPending(ACells[i], TCtrSyncMode::smRead);
            ++nMarked;
        }
    return nMarked;
}

// Cells at and above the top read as empty without being asked for.
void SettleReadAboveTop(std::vector<TCtrKey>& ACells, size_t ACount, int ATop)
{
    for (int i = int(ACount) - 1; i >= ATop; --i) {
        TCtrKey& c = ACells[size_t(i)];
        c.m_fEnabled = false;
        c.m_nSyncMode = TCtrSyncMode::smRead;
        c.m_nSyncStatus = TCtrSyncStatus::ssSucc;
    }
}

// A written cell holds what the key memory holds in it.
bool CellInStep(const TCtrKey& ACell, const TDKey* AKey, size_t ABank)
{
    if (ACell.m_fEnabled != (AKey != nullptr))
        return false;
    if (AKey == nullptr)
        return true;
    const TDKeyBankParams& r = AKey->m_aBanks[ABank];
    return ACell.m_rKeyNum.Similar(AKey->m_rKeyNum) && ACell.m_nKeyType == AKey->m_nKeyType &&
           ACell.m_nKeyFlags == AKey->m_nKeyFlags && (ACell.m_nAccess == 0) == r.m_fBlocked &&
           (ACell.m_nAccess == 0 || ACell.m_nAccess == r.m_nAccess);
}

// Calls AProc (bank, cell, cell item) for each cell of the banks in use that a write serves and whose
// status is AStatus.
template <class F>
void ForEachWriteCell(int ABankCount, const std::array<std::vector<TCtrKey>, 2>& ACells, TCtrSyncStatus AStatus,
                      F&& AProc)
{
    for (size_t b = 0; b < size_t(ABankCount); ++b) {
        const std::vector<TCtrKey>& aCells = ACells[b];
        for (size_t i = 0; i < aCells.size(); ++i)
            if (aCells[i].m_nSyncMode == TCtrSyncMode::smWrite && aCells[i].m_nSyncStatus == AStatus)
                AProc(b, i, aCells[i]);
    }
}

} // namespace

int PrepareKeyCells(const TCtrInfo& ACtrI, std::array<TCtrBank, 2>& ABanks, const std::array<int16_t, 2>& ATopIdxs,
                    uint32_t ABankLimit, const TKeySyncChoice& AChoice)
{
    if (!ACtrI.m_oCardsDump)
        return 0;
    int nMarked = 0;
    for (size_t b = 0; b < size_t(ACtrI.KeyBankCount()); ++b) {
        std::vector<TCtrKey>& aCells = ABanks[b].m_aKeys;
        const TDBank& rDump = ACtrI.m_oCardsDump->m_aBanks[b];
        const size_t n = std::min<size_t>(aCells.size(), ABankLimit);
        nMarked +=
            AChoice.fSave ? PrepareWrite(rDump, b, aCells, n, AChoice) : PrepareRead(rDump, aCells, n, AChoice.fForce);
        const int nTop = ATopIdxs[b];
        if (nTop < 0 || n == 0 || int(n) - 1 < nTop)
            continue;
        if (AChoice.fSave)
            SettleWriteAboveTop(aCells, n, nTop);
        else
            SettleReadAboveTop(aCells, n, nTop);
    }
    return nMarked;
}

void MarkWrittenKeyCells(TCtrInfo& ACtrI, const std::array<std::vector<TCtrKey>, 2>& ACells)
{
    if (!ACtrI.m_oCardsDump)
        return;
    ForEachWriteCell(ACtrI.KeyBankCount(), ACells, TCtrSyncStatus::ssSucc, [&](size_t b, size_t i, const TCtrKey& c) {
        if (CellInStep(c, KeyInCell(ACtrI.m_oCardsDump->m_aBanks[b], i), b))
            ACtrI.SetKeyCellSyncFlag(uint8_t(b), int32_t(i), true);
    });
}

void StoreKeyCellsToWrite(TCtrInfo& ACtrI, const std::array<std::vector<TCtrKey>, 2>& ACells)
{
    ACtrI.ChangeStoredKeySync([&](TCardsDump& AStored) {
        ForEachWriteCell(ACtrI.KeyBankCount(), ACells, TCtrSyncStatus::ssPending,
                         [&](size_t b, size_t i, const TCtrKey&) {
                             AStored.m_aBanks[b].m_oKeySync.Set(int(i), false);
                         });
    });
}

void StoreWrittenKeyCells(TCtrInfo& ACtrI, const std::array<std::vector<TCtrKey>, 2>& ACells)
{
    ACtrI.ChangeStoredKeySync([&](TCardsDump& AStored) {
        ForEachWriteCell(ACtrI.KeyBankCount(), ACells, TCtrSyncStatus::ssSucc,
                         [&](size_t b, size_t i, const TCtrKey& c) {
                             if (CellInStep(c, KeyInCell(AStored.m_aBanks[b], i), b))
                                 AStored.m_aBanks[b].m_oKeySync.Set(int(i), true);
                         });
    });
}
