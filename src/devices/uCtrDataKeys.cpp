// Key records over the wire.

#include "devices/uCtrData.h"
#include "devices/uCvtProto.h"
#include "devices/uDevSettings.h"
#include "foundation/uDebugLog.h"
#include "foundation/uFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

int TCtrData::BankCount() const
{
    return HasFlag(TCtrFlag::ctrfTwoBanks) ? 2 : 1;
}

// A dual-zone controller serves two doors whatever its number of banks; otherwise there is one
// door per bank.
int TCtrData::DoorCount() const
{
    return HasFlag(TCtrFlag::ctrfDualZone) ? 2 : BankCount();
}

bool TCtrData::Loggable(TLogLevel ALevel) const
{
    return DebugLog().IsLoggable(ALevel, TLogComponent::lcCtr);
}

// The level is tested again here, but AText has been built by then. Loops that format a line per
// record therefore ask Loggable first.
void TCtrData::Log(TLogLevel ALevel, TLogMsgType AType, const QString& AText) const
{
    if (Loggable(ALevel))
        DebugLog().AddMsg(AType, m_oCtr.m_sLogObjName, AText);
}

// Does nothing outside a command, as when the controller's step reads events by itself.
void TCtrData::AddProgress(int32_t ACount)
{
    if (TCvtCmd* p = m_pCvt->CurrCmd())
        p->m_nCurrent += ACount;
}

int TCtrData::KeyBlockRecords() const
{
    // A key size of 0 is treated as 1 to avoid a division by zero. With 48-byte blocks, 8-byte
    // records give six per block and 16-byte records three.
    return CtrRec::MaxBlockBytes / std::max<int>(m_oCtr.m_nKeySize, 1);
}

// Reads ACount consecutive records in one request and decodes them into VKeys, which must have
// room for them. The byte count is narrowed to eight bits, so callers keep ACount within
// KeyBlockRecords. VRaw, if given, receives a copy of the undecoded bytes, which WriteKeys
// compares with what it sent.
void TCtrData::ReadKeyBlock(int ABank, int AFirst, int ACount, TCtrKey* VKeys, QByteArray* VRaw)
{
    const int nSize = m_oCtr.m_nKeySize;
    const bool fWiegand = HasFlag(TCtrFlag::ctrfWiegand);
    const uint8_t* p = nullptr;
    m_pCvt->SendCtrRead(Addr(), m_oCtr.m_nReadCmd, uint8_t(ABank), CtrMem::AreaBank,
                        uint16_t(CtrMem::KeysOffset + nSize * AFirst), uint8_t(nSize * ACount), p);
    if (VRaw != nullptr)
        *VRaw = QByteArray(reinterpret_cast<const char*>(p), qsizetype(nSize) * ACount);
    const bool fLog = Loggable(TLogLevel::llDebug);
    for (int i = 0; i < ACount; ++i) {
        DecodeCtrKey(p + i * nSize, nSize, fWiegand, VKeys[i]);
        if (!fLog)
            continue;
        const TCtrKey& k = VKeys[i];
        if (k.m_fEnabled)
            Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
                Format(QStringLiteral("Key read: #%d.%d, \"%s\", %s, %s, %s"),
                       {ABank, AFirst + i, k.m_rKeyNum.ToString(m_oCtr.m_nKeyNumFmt), KeyTypeLetter(k.m_nKeyType),
                        AccessToStr(k.m_nAccess), KeyFlagsToStr(k.m_nKeyFlags)}));
        else
            Log(TLogLevel::llDebug, TLogMsgType::lmInfo,
                Format(QStringLiteral("Key read: #%d.%d, empty"), {ABank, AFirst + i}));
    }
}

// Encodes and sends the records in one request and returns the exact bytes sent, so that the
// caller can compare them with a read-back. The limit on ACount is the same as in ReadKeyBlock.
QByteArray TCtrData::WriteKeyBlock(int ABank, int AFirst, const TCtrKey* AKeys, int ACount)
{
    const int nSize = m_oCtr.m_nKeySize;
    const bool fWiegand = HasFlag(TCtrFlag::ctrfWiegand);
    QByteArray aData(qsizetype(nSize) * ACount, '\0');
    auto* p = reinterpret_cast<uint8_t*>(aData.data());
    for (int i = 0; i < ACount; ++i)
        EncodeCtrKey(AKeys[i], nSize, fWiegand, p + i * nSize);
    m_pCvt->SendCtrWrite(Addr(), m_oCtr.m_nWriteCmd, uint8_t(ABank), CtrMem::AreaBank,
                         uint16_t(CtrMem::KeysOffset + nSize * AFirst), p, uint8_t(aData.size()));
    if (Loggable(TLogLevel::llInfo)) {
        for (int i = 0; i < ACount; ++i) {
            const TCtrKey& k = AKeys[i];
            if (k.m_fEnabled) {
                // The flag byte as it went out.
                TCtrKey rSent;
                DecodeCtrKey(p + i * nSize, nSize, fWiegand, rSent);
                Log(TLogLevel::llInfo, TLogMsgType::lmInfo,
                    Format(QStringLiteral("Key written: #%d.%d, \"%s\", %s, %s, %s"),
                           {ABank, AFirst + i, k.m_rKeyNum.ToString(m_oCtr.m_nKeyNumFmt), KeyTypeLetter(k.m_nKeyType),
                            AccessToStr(k.m_nAccess), KeyFlagsToStr(rSent.m_nKeyFlags)}));
            } else {
                Log(TLogLevel::llInfo, TLogMsgType::lmInfo,
                    Format(QStringLiteral("Key erased: #%d.%d"), {ABank, AFirst + i}));
            }
        }
    }
    return aData;
}

// Reads outside the lock, then merges the result under it. Records that are not pending keep their
// local content.
void TCtrData::ReadKeys(int ABank, int AFirst, int ACount)
{
    std::vector<TCtrKey> aRead(static_cast<size_t>(ACount));
    ReadKeyBlock(ABank, AFirst, ACount, aRead.data());
    TCSLock oLock(m_pCvt->m_oCS);
    auto& aKeys = m_oCtr.m_aBanks[size_t(ABank)].m_aKeys;
    for (int i = 0; i < ACount && size_t(AFirst + i) < aKeys.size(); ++i) {
        TCtrKey& k = aKeys[size_t(AFirst + i)];
        if (k.m_nSyncStatus != TCtrSyncStatus::ssPending)
            continue;
        // A record waiting to be read takes the controller's content. One waiting to be written is
        // settled only if the controller already holds the same key; otherwise it stays pending
        // for WriteKeys.
        if (k.m_nSyncMode == TCtrSyncMode::smRead || k.SameKey(aRead[size_t(i)])) {
            k.Assign(aRead[size_t(i)]);
            k.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        }
    }
}

void TCtrData::WriteKeys(int ABank, int AFirst, int ACount)
{
    const int32_t nTries = m_pCvt->RequestTries();
    const bool fCheck = GetDevSettings().m_fAdvCheckAtWrite;
    std::vector<TCtrKey> aCopy(static_cast<size_t>(ACount));
    for (int32_t nTry = 0; nTry < nTries; ++nTry) {
        {
            // The records are copied afresh on every try, so a retry sends edits made in the
            // meantime.
            TCSLock oLock(m_pCvt->m_oCS);
            const auto& aKeys = m_oCtr.m_aBanks[size_t(ABank)].m_aKeys;
            for (int i = 0; i < ACount; ++i)
                aCopy[size_t(i)] = aKeys[size_t(AFirst + i)];
        }
        const QByteArray aSent = WriteKeyBlock(ABank, AFirst, aCopy.data(), ACount);
        if (fCheck) {
            std::vector<TCtrKey> aRead(static_cast<size_t>(ACount));
            QByteArray aRaw;
            ReadKeyBlock(ABank, AFirst, ACount, aRead.data(), &aRaw);
            // Raw bytes are compared, not decoded keys, so a difference that decoding would hide
            // counts as well.
            if (aRaw != aSent) {
                Log(TLogLevel::llError, TLogMsgType::lmError,
                    Format(QStringLiteral("Key Write Check #%d.%d-%d: Read Data Does Not Match Written Data"),
                           {ABank, AFirst, AFirst + ACount - 1}));
                continue;
            }
        }
        TCSLock oLock(m_pCvt->m_oCS);
        // The top index is one past the last enabled record of the bank. This first step raises
        // it: with top 10 and a block 8 to 13 whose last enabled record is 11, the search from 13
        // down to 10 sets it to 12.
        int16_t& nTop = m_oCtr.m_aKeyTopIdxs[size_t(ABank)];
        const int nEnd = AFirst + ACount;
        if (nTop < nEnd) {
            for (int i = nEnd - 1; i >= std::max<int>(AFirst, nTop); --i)
                if (aCopy[size_t(i - AFirst)].m_fEnabled) {
                    nTop = int16_t(i + 1);
                    break;
                }
        }
        // Lowers the top index when the block holds the last used records: with top 12, erasing 8
        // to 13 brings it down to 8. Records below the block are not examined, and a top beyond
        // the block stays as it is.
        if (nTop > AFirst && nTop <= nEnd) {
            for (int i = nTop - 1; i >= AFirst && !aCopy[size_t(i - AFirst)].m_fEnabled; --i)
                nTop = int16_t(i);
        }
        auto& aKeys = m_oCtr.m_aBanks[size_t(ABank)].m_aKeys;
        for (int i = 0; i < ACount; ++i) {
            TCtrKey& k = aKeys[size_t(AFirst + i)];
            // A record edited while the request was running no longer matches the copy that was
            // sent. It stays pending, so the newer content still gets written.
            if (k.m_nSyncStatus == TCtrSyncStatus::ssPending && k.SameKey(aCopy[size_t(i)]))
                k.m_nSyncStatus = TCtrSyncStatus::ssSucc;
        }
        return;
    }
    // Nothing of this block is claimed written: its records stay pending.
    throw ECvtError(ZR_E_WRITEVALIDATION);
}

// Converts the controller's top address into a record index without storing it. An address that
// does not convert is logged and the bank counts as full, so no record is taken to lie above the
// top.
int16_t TCtrData::ReadKeyTopIdx(int ABank)
{
    uint16_t nAddr = 0;
    m_pCvt->SendReadKeyTopAddr(Addr(), m_oCtr.m_nReadCmd, uint8_t(ABank), nAddr);
    int32_t nIdx = 0;
    if (TCvtProto::TryKeyAddrToIdx(nAddr, int32_t(m_oCtr.m_nBankMaxKeys), m_oCtr.m_nKeySize, nIdx))
        return int16_t(nIdx);
    Log(TLogLevel::llWarning, TLogMsgType::lmWarning,
        Format(QStringLiteral("Wrong key top address = %d (Bank: %d, BankMaxKeys: %d, KeySize: %d)"),
               {nAddr, ABank, m_oCtr.m_nBankMaxKeys, m_oCtr.m_nKeySize}));
    return int16_t(m_oCtr.m_nBankMaxKeys);
}

void TCtrData::SetKeyTopIdxs(int16_t AIdx0, int16_t AIdx1)
{
    {
        TCSLock oLock(m_pCvt->m_oCS);
        // Both banks are compared and stored together, and nothing is notified if neither changed.
        // The notification is sent after the lock is released.
        if (m_oCtr.m_aKeyTopIdxs[0] == AIdx0 && m_oCtr.m_aKeyTopIdxs[1] == AIdx1)
            return;
        m_oCtr.m_aKeyTopIdxs = {AIdx0, AIdx1};
    }
    m_oCtr.Notify(TCtrNotification::ctrnKeyTopIdxChanged);
}
