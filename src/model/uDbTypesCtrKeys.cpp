// The controller record's key-memory operations: opening, saving and reloading the memory, cells,
// bank entries, sync bits and deletions.

#include "model/uDbTypesCtrInfo.h"

#include "database/uDb.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "model/uDbCtrRows.h"

#include <cstring>

namespace {

// The level is asked first, a warning at warning level and the other types at info level.
void LogCardsDump(TLogMsgType AType, const QString& AText)
{
    const TLogLevel nLevel = AType == TLogMsgType::lmWarning ? TLogLevel::llWarning : TLogLevel::llInfo;
    if (DebugLog().IsLoggable(nLevel, TLogComponent::lcUndef))
        DebugLog().AddMsg(AType, QStringLiteral("CardsDump"), AText);
}

bool SameBits(const TBits& A, const TBits& B)
{
    // An empty set has no storage, and memcmp must not be handed its null pointer even for no bytes.
    return A.Size() == B.Size()
        && (A.ByteSize() == 0 || std::memcmp(A.Data(), B.Data(), std::size_t(A.ByteSize())) == 0);
}

// Every cell of the banks in use is in step.
bool AllCellsInStep(const TCardsDump& ADump, int ABankCount)
{
    // Only the first ABankCount banks are looked at, so an unused second bank cannot hold the
    // result at false.
    for (int b = 0; b < ABankCount; ++b)
        if (!ADump.m_aBanks[static_cast<std::size_t>(b)].m_oKeySync.AllSet())
            return false;
    return true;
}

} // namespace

// The common last step of key edits. Besides the update flag it raises the modified flag, without
// which CloseCardsDump would drop the edit instead of saving it.
void TCtrInfo::MarkKeysChanged()
{
    AddUpdateFlag(TCtrIUFlag::ciufKeys);
    SetCardsDumpModifiedFlag(true);
}

// The sign of m_nKeySort is ignored, so a sort by 3 or by -3 both match column 3. The keys are not
// sorted here, only marked as needing it.
void TCtrInfo::ResortMarkIf(TCtrKeyColumnId AColId)
{
    if (m_oCardsDump && std::abs(m_oCardsDump->m_nKeySort) == static_cast<int>(AColId))
        m_oCardsDump->m_fNeedSortKeys = true;
}

// The first call builds and loads the memory; later calls return the same object and just raise
// its count. Each successful call needs one CloseCardsDump.
TCardsDump* TCtrInfo::OpenCardsDump()
{
    if (!m_oCardsDump) {
        m_oCardsDump = std::make_unique<TCardsDump>();
        TCardsDump& rDump = *m_oCardsDump;
        rDump.SetMaxBankKeys(IOCount(), m_nMaxBankKeys);
        rDump.m_fModified = false;
        m_fCardsDumpLoadFailed = false;
        if (TDb* pDb = OpenedDb()) {
            // A memory that did not load stays attached without a holder and is never saved over the
            // stored keys.
            m_fCardsDumpLoadFailed = true;
            // The flag is already raised while the load runs, so a load that throws leaves it
            // raised too.
            m_fCardsDumpLoadFailed = !TDbCtrRows::LoadCtrCardsDump(*pDb, m_nDbRecId, rDump);
        }
        rDump.UpdateKeyNumMap();
        rDump.CorrectKeyCells(JoinMode());
        // Placing keys marks the memory modified, so one that has only just been opened may
        // already have something to save.
        if (rDump.m_fNeedAutoCell)
            DoAutoSetKeyCell();
    }
    ++m_oCardsDump->m_nRef;
    return m_oCardsDump.get();
}

// Only the close that brings the count to zero saves and frees. With two holders the first close
// returns at count 1, and its ASave has no effect.
void TCtrInfo::CloseCardsDump(bool ASave)
{
    if (!m_oCardsDump)
        return;
    if (--m_oCardsDump->m_nRef > 0)
        return;
    if (ASave && m_oCardsDump->m_fModified) {
        if (m_fCardsDumpLoadFailed) {
            LogCardsDump(
                TLogMsgType::lmWarning,
                Format(QStringLiteral("Key memory of controller %d not saved: it failed to load"), {m_nDbRecId}));
        } else if (TDb* pDb = OpenedDb()) {
            TDbCtrRows::SaveCardsDump(*pDb, m_nDbRecId, *m_oCardsDump, m_fCardsSync);
        }
    }
    // Changes not saved above are lost here, and pointers to the memory or its keys end with it.
    m_oCardsDump.reset();
    m_fCardsDumpLoadFailed = false;
}

// Saves while the memory stays open for its holders. Unlike CloseCardsDump it does not ask whether
// anything was modified.
void TCtrInfo::SaveCardsDump()
{
    if (!m_oCardsDump)
        return;
    if (m_fCardsDumpLoadFailed) {
        LogCardsDump(TLogMsgType::lmWarning,
                     Format(QStringLiteral("Key memory of controller %d not saved: it failed to load"), {m_nDbRecId}));
        return;
    }
    if (TDb* pDb = OpenedDb())
        TDbCtrRows::SaveCardsDump(*pDb, m_nDbRecId, *m_oCardsDump, m_fCardsSync);
    SetCardsDumpModifiedFlag(false);
}

// Refills the same object, so the pointers handed out by OpenCardsDump stay valid; pointers to
// single keys must not be kept across the call.
void TCtrInfo::ReloadCardsDump()
{
    if (!m_oCardsDump)
        return;
    TCtrUpdateGuard upd(*this);
    AddUpdateFlag(TCtrIUFlag::ciufKeys);
    TCardsDump& rDump = *m_oCardsDump;
    if (TDb* pDb = OpenedDb()) {
        m_fCardsDumpLoadFailed = true;
        m_fCardsDumpLoadFailed = !TDbCtrRows::LoadCtrCardsDump(*pDb, m_nDbRecId, rDump);
    }
    rDump.UpdateKeyNumMap();
    rDump.CorrectKeyCells(JoinMode());
    if (rDump.m_fNeedAutoCell)
        DoAutoSetKeyCell();
    UpdateCardsSyncFlag();
    // This has to come last: DoAutoSetKeyCell and UpdateCardsSyncFlag can both raise the modified
    // flag through MarkKeysChanged.
    SetCardsDumpModifiedFlag(false);
}

// Changes the sync bits of the stored row by way of a temporary memory. The open memory, if there
// is one, is neither read nor changed. Without an open database or a record id nothing happens and
// AChange is not called.
void TCtrInfo::ChangeStoredKeySync(const std::function<void(TCardsDump& AStored)>& AChange)
{
    TDb* pDb = OpenedDb();
    if (pDb == nullptr || m_nDbRecId == 0)
        return;
    const TDbCtrRows::TStoredCardsDump rStored = TDbCtrRows::LoadStoredCardsDump(*pDb, m_nDbRecId);
    TCardsDump oDump;
    oDump.SetMaxBankKeys(IOCount(), m_nMaxBankKeys);
    // With no stored keys loaded there are no bits to change, so a stored sync flag that claims
    // all is in step is taken back.
    if (TDbCtrRows::BlobToCardsDump(rStored.aBlob, rStored.fNull, oDump) != TDbCtrRows::TBlobLoadResult::blrLoaded) {
        if (rStored.fSync)
            TDbCtrRows::SaveCardsSyncFlag(*pDb, m_nDbRecId, false);
        return;
    }
    oDump.CorrectKeyCells(JoinMode());
    // Copied after CorrectKeyCells, so that only what AChange does to the bits counts as a
    // difference.
    const std::array<TBits, 2> aBefore{oDump.m_aBanks[0].m_oKeySync, oDump.m_aBanks[1].m_oKeySync};
    AChange(oDump);
    const bool fSync = AllCellsInStep(oDump, KeyBankCount());
    // The row is left alone when neither the overall flag nor a bit of either bank differs.
    if (fSync == rStored.fSync && SameBits(aBefore[0], oDump.m_aBanks[0].m_oKeySync) &&
        SameBits(aBefore[1], oDump.m_aBanks[1].m_oKeySync))
        return;
    TDbCtrRows::SaveCardsDumpSync(*pDb, m_nDbRecId, rStored, oDump, fSync);
}

// Returns true only for a real change, so repeated calls with the same value raise no further
// update flag.
bool TCtrInfo::SetCardsDumpModifiedFlag(bool Value)
{
    if (!m_oCardsDump || m_oCardsDump->m_fModified == Value)
        return false;
    TCtrUpdateGuard upd(*this);
    m_oCardsDump->m_fModified = Value;
    AddUpdateFlag(TCtrIUFlag::ciufCdModified);
    return true;
}

// Gives a free cell to keys whose cell is -1; other negative numbers are left as they are. In join
// mode a key gets one cell in one of the banks, otherwise one in every bank in use.
void TCtrInfo::DoAutoSetKeyCell()
{
    if (!m_oCardsDump)
        return;
    TCardsDump& rDump = *m_oCardsDump;
    // The request counts as handled even if some keys find no room; they wait until something
    // raises the flag again.
    rDump.m_fNeedAutoCell = false;
    TCtrUpdateGuard upd(*this);
    std::array<int, 2> aPos{0, 0};
    bool fAny = false;
    auto Place = [&](TDKey* AKey, int b) {
        TDBank& bank = rDump.m_aBanks[static_cast<std::size_t>(b)];
        const int nMax = std::min(bank.CellCount(), static_cast<int>(m_nMaxBankKeys));
        // The search position of each bank is kept between keys. It need not go back, because this
        // run only fills cells and frees none.
        int& nPos = aPos[static_cast<std::size_t>(b)];
        while (nPos < nMax && bank.m_aKeyCells[static_cast<std::size_t>(nPos)])
            ++nPos;
        if (nPos >= nMax)
            return false;
        AKey->m_aBanks[static_cast<std::size_t>(b)].m_nCell = nPos;
        bank.m_aKeyCells[static_cast<std::size_t>(nPos)] = AKey;
        ++bank.m_nKeyCount;
        // The newly filled cell is out of step, and with it the whole memory.
        bank.m_oKeySync.Set(nPos, false);
        m_fCardsSync = false;
        fAny = true;
        return true;
    };
    if (JoinMode()) {
        for (const auto& p : rDump.m_oKeys) {
            if (p->m_aBanks[0].m_nCell != -1 || p->m_aBanks[1].m_nCell != -1)
                continue;
            // The bank with fewer keys is taken, and bank 0 on a tie: counts 3 and 2 choose bank
            // 1, then 3 and 3 choose bank 0.
            const int b = rDump.m_aBanks[0].m_nKeyCount > rDump.m_aBanks[1].m_nKeyCount ? 1 : 0;
            if (!Place(p.get(), b))
                break;
        }
    } else {
        const int nBanks = KeyBankCount();
        // The result of Place is ignored on purpose of the loop: a full bank must not stop the
        // other from being filled.
        for (const auto& p : rDump.m_oKeys)
            for (int b = 0; b < nBanks; ++b)
                if (p->m_aBanks[static_cast<std::size_t>(b)].m_nCell == -1)
                    Place(p.get(), b);
    }
    if (fAny)
        MarkKeysChanged();
}

// Moves a key to a cell, swapping with a key already there, or takes its cell away when ACell is
// negative. The memory must be open, ABank must be 0 or 1, and ACell must be below the bank's cell
// count, as they are used as indexes unchecked.
void TCtrInfo::SetKeyCell(TDKey* AKey, uint8_t ABank, int32_t ACell)
{
    TCardsDump& rDump = *m_oCardsDump;
    TDKeyBankParams& rEntry = AKey->m_aBanks[ABank];
    if (rEntry.m_nCell == ACell)
        return;
    TCtrUpdateGuard upd(*this);
    TDBank& bank = rDump.m_aBanks[ABank];
    if (ACell >= 0) {
        const int nOther = 1 - ABank;
        // In join mode a key holds a cell in one bank only, so a cell in the other bank is given
        // up first.
        if (JoinMode() && AKey->m_aBanks[static_cast<std::size_t>(nOther)].m_nCell >= 0) {
            if (rDump._FreeKeyCell(AKey, nOther))
                rDump.m_fNeedAutoCell = true;
            AKey->m_aBanks[static_cast<std::size_t>(nOther)].m_nCell = -1;
        }
        bank.m_oKeySync.Set(ACell, false);
        TDKey* pOccupant = bank.m_aKeyCells[static_cast<std::size_t>(ACell)];
        // The occupant is taken out of the count for now; it is counted again below if it can move
        // to the key's old cell.
        if (pOccupant) {
            pOccupant->m_aBanks[ABank].m_nCell = -1;
            --bank.m_nKeyCount;
        }
        const int32_t nOld = rEntry.m_nCell;
        // The old cell is used only if the table really points to this key there. Example: A moves
        // from cell 3 to cell 5 held by B. B goes to cell 3, both cells are out of step, and the
        // count falls by one and rises again.
        if (nOld >= 0 && nOld < bank.CellCount() && bank.m_aKeyCells[static_cast<std::size_t>(nOld)] == AKey) {
            bank.m_oKeySync.Set(nOld, false);
            bank.m_aKeyCells[static_cast<std::size_t>(nOld)] = pOccupant;
            if (pOccupant) {
                pOccupant->m_aBanks[ABank].m_nCell = nOld;
                ++bank.m_nKeyCount;
            }
        } else {
            // The key had no cell before, so it adds one to the count. An occupant it pushed out
            // stays at -1, which leaves the total as it was.
            ++bank.m_nKeyCount;
        }
        rEntry.m_nCell = ACell;
        bank.m_aKeyCells[static_cast<std::size_t>(ACell)] = AKey;
        m_fCardsSync = false;
    } else {
        if (rEntry.m_nCell >= 0) {
            rDump._FreeKeyCell(AKey, ABank);
            m_fCardsSync = false;
        }
        // The negative number itself is kept. Only -1 asks for automatic placement, and only while
        // the bank has room.
        rEntry.m_nCell = ACell;
        if (ACell == -1 && bank.m_nKeyCount < bank.CellCount())
            rDump.m_fNeedAutoCell = true;
    }
    ResortMarkIf(TCtrKeyColumnId::ckciCell);
    MarkKeysChanged();
}

// Sets those of a key's cell, block flag and access in one bank that AMask names; the other
// arguments are ignored. ABank picks which set of mask bits is tested, the plain ones for 0 and
// the "Out" ones for 1.
void TCtrInfo::SetKeyBankParams(TDKey* AKey, uint8_t ABank, uint32_t AMask, int32_t ACell, bool ABlocked,
                                uint8_t AAccess)
{
    TCtrUpdateGuard upd(*this);
    const uint32_t nCellBit = ABank == 0 ? ckmCell : ckmCellOut;
    const uint32_t nBlockedBit = ABank == 0 ? ckmBlocked : ckmBlockedOut;
    const uint32_t nAccessBit = ABank == 0 ? ckmAccess : ckmAccessOut;
    TDKeyBankParams& rEntry = AKey->m_aBanks[ABank];
    bool fChanged = false;
    if ((AMask & nBlockedBit) && rEntry.m_fBlocked != ABlocked) {
        rEntry.m_fBlocked = ABlocked;
        fChanged = true;
        ResortMarkIf(TCtrKeyColumnId::ckciBlocked);
        ResortMarkIf(TCtrKeyColumnId::ckciBlockedOut);
    }
    if ((AMask & nAccessBit) && rEntry.m_nAccess != AAccess) {
        rEntry.m_nAccess = AAccess;
        fChanged = true;
        ResortMarkIf(TCtrKeyColumnId::ckciAccess);
        ResortMarkIf(TCtrKeyColumnId::ckciAccessOut);
    }
    // SetKeyCell marks its own changes, so a call that only moves the key can leave at the test
    // below.
    if ((AMask & nCellBit) && rEntry.m_nCell != ACell)
        SetKeyCell(AKey, ABank, ACell);
    if (!fChanged)
        return;
    // Join mode gives the key's other entry the same block flag and access.
    if (JoinMode()) {
        TDKeyBankParams& rOther = AKey->m_aBanks[static_cast<std::size_t>(1 - ABank)];
        rOther.m_fBlocked = rEntry.m_fBlocked;
        rOther.m_nAccess = rEntry.m_nAccess;
    }
    if (rEntry.m_nCell >= 0) {
        m_oCardsDump->m_aBanks[ABank].m_oKeySync.Set(rEntry.m_nCell, false);
        m_fCardsSync = false;
    }
    MarkKeysChanged();
}

void TCtrInfo::SetKeyBlocked(TDKey* AKey, uint8_t ABank, bool ABlocked)
{
    if (AKey->m_aBanks[ABank].m_fBlocked == ABlocked)
        return;
    TCtrUpdateGuard upd(*this);
    AKey->m_aBanks[ABank].m_fBlocked = ABlocked;
    m_oCardsDump->_SetKeySyncFlag(AKey, false);
    m_fCardsSync = false;
    ResortMarkIf(TCtrKeyColumnId::ckciBlocked);
    ResortMarkIf(TCtrKeyColumnId::ckciBlockedOut);
    MarkKeysChanged();
}

bool TCtrInfo::GetKeyCellSyncFlag(uint8_t ABank, int32_t ACell) const
{
    if (!m_oCardsDump || ABank > 1)
        return false;
    return m_oCardsDump->m_aBanks[ABank].m_oKeySync.Get(ACell);
}

// Returns true only if the bit changed; no open memory, a bad bank or a cell out of range gives
// false.
bool TCtrInfo::SetKeyCellSyncFlag(uint8_t ABank, int32_t ACell, bool AValue)
{
    if (!m_oCardsDump || ABank > 1 || ACell < 0 || ACell >= m_oCardsDump->m_aBanks[ABank].m_oKeySync.Size())
        return false;
    TBits& rBits = m_oCardsDump->m_aBanks[ABank].m_oKeySync;
    if (rBits.Get(ACell) == AValue)
        return false;
    TCtrUpdateGuard upd(*this);
    rBits.Set(ACell, AValue);
    // One cell out of step is enough to drop the overall flag at once. One cell coming into step
    // proves nothing about the rest, so a recount by UpdateCardsSyncFlag is requested instead.
    if (AValue != m_fCardsSync) {
        if (AValue)
            m_fUpdateCardSyncFlag = true;
        else
            m_fCardsSync = false;
    }
    MarkKeysChanged();
    return true;
}

// Recounts the overall flag from the bits of the banks in use and clears the request for it. True
// means the flag changed.
bool TCtrInfo::UpdateCardsSyncFlag()
{
    m_fUpdateCardSyncFlag = false;
    if (!m_oCardsDump)
        return false;
    const bool fSync = AllCellsInStep(*m_oCardsDump, KeyBankCount());
    if (fSync == m_fCardsSync)
        return false;
    TCtrUpdateGuard upd(*this);
    m_fCardsSync = fSync;
    MarkKeysChanged();
    return true;
}

// Gives the lowest free cell, or -1 when the bank is full, the bank number is above 1 or no memory
// is open.
int32_t TCtrInfo::FindFreeKeyCell(uint8_t ABank) const
{
    if (!m_oCardsDump || ABank > 1)
        return -1;
    const TDBank& bank = m_oCardsDump->m_aBanks[ABank];
    if (bank.m_nKeyCount >= bank.CellCount())
        return -1;
    for (int i = 0; i < bank.CellCount(); ++i)
        if (!bank.m_aKeyCells[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

// Join mode prefers the bank with fewer keys, with bank 0 on a tie, as DoAutoSetKeyCell does.
// VBank is set even when no cell is found.
bool TCtrInfo::FindFreeKeyCell(uint8_t& VBank, int32_t& VCell) const
{
    VBank = 0;
    if (JoinMode() && m_oCardsDump && m_oCardsDump->m_aBanks[1].m_nKeyCount < m_oCardsDump->m_aBanks[0].m_nKeyCount)
        VBank = 1;
    VCell = FindFreeKeyCell(VBank);
    return VCell >= 0;
}

// AIdx must be a valid index into an open memory.
void TCtrInfo::DeleteKey(int AIdx)
{
    TCardsDump& rDump = *m_oCardsDump;
    TDKey* pKey = rDump.m_oKeys[AIdx];
    TCtrUpdateGuard upd(*this);
    for (int b = 0; b < 2; ++b) {
        if (pKey->m_aBanks[static_cast<std::size_t>(b)].m_nCell < 0)
            continue;
        if (rDump._FreeKeyCell(pKey, b))
            rDump.m_fNeedAutoCell = true;
        m_fCardsSync = false;
    }
    // The map entry goes while the key still exists, since the deletion after it ends the key's
    // life.
    rDump.m_oKeyMap.Remove(pKey);
    rDump.m_oKeys.Delete(AIdx);
    MarkKeysChanged();
}

// Works in two passes, first freeing the cells of the flagged keys, then deleting the keys. With
// AUpdateSyncFlag false the overall sync flag is left as it stands.
bool TCtrInfo::DeleteKeysWithFlag(uint32_t AFlag, bool AUpdateSyncFlag)
{
    if (!m_oCardsDump)
        return false;
    TCardsDump& rDump = *m_oCardsDump;
    TCtrUpdateGuard upd(*this);
    for (int i = rDump.m_oKeys.Count() - 1; i >= 0; --i) {
        TDKey* pKey = rDump.m_oKeys[i];
        if (!(pKey->m_nFlags & AFlag))
            continue;
        for (int b = 0; b < 2; ++b) {
            if (pKey->m_aBanks[static_cast<std::size_t>(b)].m_nCell < 0)
                continue;
            if (rDump._FreeKeyCell(pKey, b, AUpdateSyncFlag))
                rDump.m_fNeedAutoCell = true;
            if (AUpdateSyncFlag)
                m_fCardsSync = false;
        }
    }
    // The same flag test as in the loop above, so a count of zero also means that no cell was
    // freed.
    const int nDeleted = rDump.m_oKeys.DeleteIf([AFlag](const TDKey* p) { return (p->m_nFlags & AFlag) != 0; });
    if (nDeleted == 0)
        return false;
    // The map is rebuilt as a whole, as the deletion did not take the keys out of it one by one.
    rDump.UpdateKeyNumMap();
    MarkKeysChanged();
    return true;
}

void TCtrInfo::ClearKeys()
{
    if (!m_oCardsDump || m_oCardsDump->m_oKeys.Count() == 0)
        return;
    TCardsDump& rDump = *m_oCardsDump;
    TCtrUpdateGuard upd(*this);
    for (int b = 0; b < 2; ++b) {
        TDBank& bank = rDump.m_aBanks[static_cast<std::size_t>(b)];
        for (int c = 0; c < bank.CellCount(); ++c) {
            // Only cells that held a key fall out of step; empty cells keep their bits.
            if (bank.m_aKeyCells[static_cast<std::size_t>(c)]) {
                bank.m_aKeyCells[static_cast<std::size_t>(c)] = nullptr;
                bank.m_oKeySync.Set(c, false);
                m_fCardsSync = false;
            }
        }
        bank.m_nKeyCount = 0;
    }
    // Cleared before the keys, so that the map does not refer to keys already gone.
    rDump.m_oKeyMap.Clear();
    rDump.m_oKeys.Clear();
    MarkKeysChanged();
}
