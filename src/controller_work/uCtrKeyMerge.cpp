// The merge of read key cells into a controller's key memory.
#include "controller_work/uCtrKeyMerge.h"

#include "devices/uCtrLink.h"
#include "foundation/uDateTime.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"

namespace {

// MarkBank puts this on every candidate and ApplyKeyCell takes it off each key it finds; Run
// deletes the keys that still carry it.
constexpr uint32_t kRemoveMark = dkmDelete;

uint32_t BankCellMask(int ABank)
{
    return ABank == 0 ? ckmCell : ckmCellOut;
}

// Unlike BankCellMask, this also covers the blocked state and access, for a key that is being
// placed in a cell. Taking a key out of a cell uses the narrower mask.
uint32_t BankPlaceMask(int ABank)
{
    return ABank == 0 ? ckmCell | ckmBlocked | ckmAccess : ckmCellOut | ckmBlockedOut | ckmAccessOut;
}

// Marks the keys that may be gone, then clears the marks of those the read cells hold. It keeps
// references to the record, the read cells and the options, so it must not outlive them, and the
// record's key memory must exist because the constructor dereferences it.
class TKeyMerge
{
public:
    TKeyMerge(TCtrInfo& ACtrI, const TCtrReadKeys& ARead, const TKeyMergeOptions& AOptions)
        : m_rCtrI(ACtrI), m_rRead(ARead), m_rOpt(AOptions), m_rDump(*ACtrI.m_oCardsDump),
          m_nBanks(ACtrI.KeyBankCount()), m_fOutKeys(ACtrI.OutKeyMode())
    {
        m_aMark[0] = dkmNoInAccess;
        // In join mode both banks share one mark, so a match in either clears it for both.
        m_aMark[1] = ACtrI.JoinMode() ? dkmNoInAccess : dkmNoOutAccess;
    }

    void Run()
    {
        // Every bank is marked before any is applied; otherwise marking the second bank could put
        // the removal mark back on a key the first had just matched.
        for (int b = 0; b < m_nBanks; ++b)
            MarkBank(b);
        for (int b = 0; b < m_nBanks; ++b)
            ApplyBank(b);
        // Waits for all banks, since a key found in just one of them must stay. The out cells are
        // dropped afterwards, so only surviving keys are looked at.
        m_rCtrI.DeleteKeysWithFlag(kRemoveMark, m_rOpt.fRemovedOutOfStep);
        if (m_fOutKeys)
            DropUnmatchedOutCells();
        Log(QStringLiteral("RereadCtrParamsDone: key sync ok"));
    }

private:
    void Log(const QString& AText) const
    {
        if (m_rOpt.fLog && DebugLog().IsLoggable(TLogLevel::llDebug, TLogComponent::lcUndef))
            DebugLog().AddMsg(TLogMsgType::lmInfo, QStringLiteral("tabCtr"), AText);
    }

    const std::vector<TReadKeyCell>& ReadCells(int ABank) const { return m_rRead.aBanks[size_t(ABank)]; }

    TDKey* KeyInCell(int ABank, int32_t ACell) const
    {
        const TDBank& rBank = m_rDump.m_aBanks[size_t(ABank)];
        return ACell >= 0 && ACell < rBank.CellCount() ? rBank.m_aKeyCells[size_t(ACell)] : nullptr;
    }

    // Keys in read cells of the bank and keys without a cell there are candidates for removal.
    void MarkBank(int ABank)
    {
        // The bank mark means not found in this bank, the removal mark not found in any bank so
        // far. A key whose cell in this bank was not read gets neither from this pass.
        const uint32_t nMark = m_aMark[size_t(ABank)] | kRemoveMark;
        for (const TReadKeyCell& c : ReadCells(ABank))
            if (TDKey* pKey = KeyInCell(ABank, c.nCell))
                pKey->m_nFlags |= nMark;
        for (const auto& pKey : m_rDump.m_oKeys)
            if (pKey->m_aBanks[size_t(ABank)].m_nCell < 0)
                pKey->m_nFlags |= nMark;
        Log(Format(QStringLiteral("RereadCtrParamsDone: step#1 Bank=%d, CtrKeyMax=%d, DumpKeyMax=%d, DumpSyncSize=%d"),
                   {ABank, int(ReadCells(ABank).size()), m_rDump.m_aBanks[size_t(ABank)].CellCount(),
                    int(m_rDump.m_aBanks[size_t(ABank)].m_oKeySync.Size())}));
    }

    void ApplyBank(int ABank)
    {
        Log(Format(QStringLiteral("RereadCtrParamsDone: step#2 Bank=%d, CtrKeyMax=%d, DumpKeyMax=%d"),
                   {ABank, int(ReadCells(ABank).size()), m_rDump.m_aBanks[size_t(ABank)].CellCount()}));
        // The keys a bank adds are indexed once at its end: a cell read later in the same bank never
        // looks for them (they carry no mark of the bank), the next bank does.
        TKeyIndexBatch oBatch(m_rDump);
        for (const TReadKeyCell& c : ReadCells(ABank)) {
            // A cell read as empty takes its cell away from the key the memory had there, but does
            // not delete the key here; the removal mark decides that.
            if (c.rKey.m_fEnabled)
                ApplyKeyCell(ABank, c);
            else if (TDKey* pKey = KeyInCell(ABank, c.nCell))
                m_rCtrI.SetKeyBankParams(pKey, uint8_t(ABank), BankCellMask(ABank), -2, false, 0);
            // Set for empty cells as well, because the memory now agrees with the controller there
            // too.
            m_rCtrI.SetKeyCellSyncFlag(uint8_t(ABank), c.nCell, true);
        }
    }

    void ApplyKeyCell(int ABank, const TReadKeyCell& ACell)
    {
        const TCtrKey& k = ACell.rKey;
        const uint32_t nMark = m_aMark[size_t(ABank)];
        TDKey* pKey =
            m_rCtrI.GetKeyForUpdate(ABank == 0 ? ACell.nCell : -1, ABank == 1 ? ACell.nCell : -1, k.m_rKeyNum, nMark);
        const bool fBlocked = k.m_nAccess == 0;
        uint8_t nAccess = k.m_nAccess;
        // A blocked key reads back with access 0, so its real access is not in the cell. A known
        // key keeps its own: with 7 in memory and 0 in the cell it ends up blocked with access 7.
        // A new key gets 255.
        if (nAccess == 0)
            nAccess = pKey ? pKey->m_aBanks[size_t(ABank)].m_nAccess : 255;
        if (pKey) {
            uint32_t nMask = ckmKeyAttrs;
            uint8_t nKeyFlags = k.m_nKeyFlags;
            TKeyNum rNum = k.m_rKeyNum;
            // A number read back shorter must not overwrite the full one in memory, so the number
            // is left out of the update.
            if (m_rRead.fShortNumbers && k.m_rKeyNum.GetLength() < pKey->m_rKeyNum.GetLength()) {
                nMask &= ~ckmNumber;
                nKeyFlags &= uint8_t(~0x20);
            }
            if (m_rOpt.fKeepNumFlags)
                rNum.nNumFlags = pKey->m_rKeyNum.nNumFlags;
            m_rCtrI.SetKey(pKey, nMask, &rNum, k.m_nKeyType, nKeyFlags);
            m_rCtrI.SetKeyBankParams(pKey, uint8_t(ABank), BankPlaceMask(ABank), ACell.nCell, fBlocked, nAccess);
            // Only this bank's mark goes. Outside join mode, a mark from the other bank stays
            // until that bank matches the key or DropUnmatchedOutCells uses it.
            pKey->m_nFlags &= ~(nMark | kRemoveMark);
            return;
        }
        const int32_t nIdx = m_rCtrI.AddKey(k.m_rKeyNum, k.m_nKeyType, k.m_nKeyFlags, m_dtNow);
        pKey = m_rDump.m_oKeys[nIdx];
        m_rCtrI.SetKeyBankParams(pKey, uint8_t(ABank), BankPlaceMask(ABank), ACell.nCell, fBlocked, nAccess);
        // A key new to the memory is known only in the bank being read, so it starts without a
        // cell in the other.
        if (m_fOutKeys) {
            const int nOther = (ABank + 1) % m_nBanks;
            m_rCtrI.SetKeyBankParams(pKey, uint8_t(nOther), BankCellMask(nOther), -2, false, 0);
            // The mark lets the second bank's pass find this key and place it instead of adding it
            // twice. Keys added by the second bank need none, as the first has already run.
            if (ABank == 0)
                pKey->m_nFlags |= m_aMark[1];
        }
    }

    // Entry/exit mode: a key the read did not find in a bank has no cell there.
    void DropUnmatchedOutCells()
    {
        // The pairs are collected first so that no key is changed while the key list is being
        // walked. A key can appear once for each bank.
        std::vector<std::pair<TDKey*, int>> aDrops;
        for (const auto& pKey : m_rDump.m_oKeys)
            for (int b = 0; b < 2; ++b)
                if (pKey->m_nFlags & m_aMark[size_t(b)])
                    aDrops.emplace_back(pKey.get(), b);
        for (auto [pKey, b] : aDrops)
            m_rCtrI.SetKeyBankParams(pKey, uint8_t(b), BankCellMask(b), -2, false, 0);
    }

    TCtrInfo& m_rCtrI;
    const TCtrReadKeys& m_rRead;
    const TKeyMergeOptions& m_rOpt;
    TCardsDump& m_rDump;
    const int m_nBanks;
    const bool m_fOutKeys;
    std::array<uint32_t, 2> m_aMark{};
    // The creation date of the keys a read adds: the moment of the read, taken once (the clock read
    // per key cost more than the rest of the merge).
    const TDateTime m_dtNow = Now();
};

} // namespace

TCtrReadKeys TakeReadKeyCells(const TCtrParamItems& AItems, TCtrFlags AFlags)
{
    TCtrReadKeys r;
    r.fShortNumbers = AFlags.Contains(TCtrFlag::ctrfWiegand) || AFlags.Contains(TCtrFlag::ctrfX2);
    for (size_t b = 0; b < r.aBanks.size(); ++b) {
        const std::vector<TCtrKey>& aKeys = AItems.aBanks[b].m_aKeys;
        // Cells that were not read are skipped, so the index is stored with each entry: if cells 0
        // and 3 were read, the second entry has nCell 3.
        for (size_t i = 0; i < aKeys.size(); ++i)
            if (aKeys[i].m_nSyncMode == TCtrSyncMode::smRead && aKeys[i].m_nSyncStatus == TCtrSyncStatus::ssSucc)
                r.aBanks[b].push_back({int32_t(i), aKeys[i]});
    }
    return r;
}

void MergeReadKeys(TCtrInfo& ACtrI, const TCtrReadKeys& ARead, const TKeyMergeOptions& AOptions)
{
    if (!ACtrI.m_oCardsDump)
        return;
    try {
        TKeyMerge(ACtrI, ARead, AOptions).Run();
    } catch (...) {
        // A removal mark left behind would make a later merge delete a key it had not judged. Key
        // changes made before the exception are not undone here.
        ACtrI.m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, kRemoveMark);
        ACtrI.UpdateCardsSyncFlag();
        throw;
    }
    ACtrI.m_oCardsDump->m_oKeys.ModifyAllKeyFlags(0, kRemoveMark);
    ACtrI.UpdateCardsSyncFlag();
}
