/*
 * Moves occupancy limits between the dialog's values, the controller record and the requests sent
 * to the controller. Apply stores one slot in the record and may then start a write through
 * StartMaxCvd19Sync, which has PrepareMaxCvd19Sync mark the chosen slots. A slot is one bit in the
 * enable, sync and selection masks and one index in the arrays of limits.
 */
#include "controller_pages/uMaxCvd19DlgData.h"

#include "controller_work/uCtrTabWork.h"
#include "devices/uCtrLink.h"
#include "foundation/uAppSettings.h"
#include "model/uDbTypesCtrInfo.h"

#include <algorithm>

// Slot 0 gives "Time zone 1" and slot 6 "Time zone 7"; 7 and anything above give "Ever".
QString Cvd19SlotName(int ASlot)
{
    if (ASlot >= kCvd19SlotCount - 1)
        return TMaxCvd19DlgData::tr("Ever");
    return TMaxCvd19DlgData::tr("Time zone %1").arg(ASlot + 1);
}

void PrepareMaxCvd19Sync(TCtrParamItems& AItems, const TCtrInfo& ACtrI, bool ASave, uint8_t ASlots)
{
    for (int i = 0; i < kCvd19SlotCount; ++i) {
        // The shift binds tighter than the "&", so this tests bit i: ASlots 0x05 selects slots 0
        // and 2 and leaves the other items untouched.
        if ((ASlots >> i & 1) == 0)
            continue;
        TCvd19Max& e = AItems.aCvd19Maxs[size_t(i)];
        if (ASave) {
            e.m_fEnabled = (ACtrI.m_nMaxCvdEnables >> i & 1) != 0;
            e.m_nLimit = ACtrI.m_aMaxCvds[size_t(i)];
            e.m_nSyncMode = TCtrSyncMode::smWrite;
        } else {
            e.m_nSyncMode = TCtrSyncMode::smRead;
        }
        e.m_nSyncStatus = TCtrSyncStatus::ssPending;
    }
}

bool StartMaxCvd19Sync(TCtrTabWork& AWork, bool ASave, uint8_t ASlots)
{
    if (!AWork.CtrEnabled() || AWork.CtrInfo() == nullptr)
        return false;
    TCtrParamItems rItems = AWork.Live().ParamItems(ParamGroupBit(TCtrParamKind::ctrpCvd19Maxs));
    PrepareMaxCvd19Sync(rItems, *AWork.CtrInfo(), ASave, ASlots);
    return AWork.SyncMaxCvd19(ASave, &rItems) != nullptr;
}

TMaxCvd19DlgData::TMaxCvd19DlgData(TCtrInfo* ACtrI, TCtrTabWork* AWork, int ASlot)
    : m_pCtrI(ACtrI), m_pWork(AWork), m_nSlot(ASlot)
{
    // Without a record or with a slot outside 0-7 the member defaults stay: disabled, with a
    // maximum of 65535.
    if (m_pCtrI != nullptr && ASlot >= 0 && ASlot < kCvd19SlotCount) {
        m_fEnabled = (m_pCtrI->m_nMaxCvdEnables >> ASlot & 1) != 0;
        m_nMax = m_pCtrI->m_aMaxCvds[size_t(ASlot)];
    }
    m_fWriteToCtrNow =
        g_pAppSettings != nullptr && g_pAppSettings->m_nAutoWriteCtr.Contains(TCtrParamKind::ctrpCvd19Maxs);
}

bool TMaxCvd19DlgData::WriteNowOffered() const
{
    return m_pWork != nullptr && m_pWork->CtrEnabled();
}

bool TMaxCvd19DlgData::Apply(bool AWriteNowShown)
{
    m_fWriteStarted = false;
    // Stored before the record and slot are checked, so the choice is remembered even when Apply
    // returns false.
    if (g_pAppSettings != nullptr)
        g_pAppSettings->SetAutoWriteCtrFlag(TCtrParamKind::ctrpCvd19Maxs, m_fWriteToCtrNow);
    if (m_pCtrI == nullptr || m_nSlot < 0 || m_nSlot >= kCvd19SlotCount)
        return false;
    const uint8_t nBit = uint8_t(1u << m_nSlot);
    // Clamped before the cast, since a plain cast would wrap: 70000 becomes 65535 here, not 4464.
    const uint16_t nMax = uint16_t(std::clamp(m_nMax, kMinMax, kMaxMax));
    const bool fUnchanged =
        ((m_pCtrI->m_nMaxCvdEnables & nBit) != 0) == m_fEnabled && m_pCtrI->m_aMaxCvds[size_t(m_nSlot)] == nMax;
    const bool fSync = fUnchanged && (m_pCtrI->m_nMaxCvdSync & nBit) != 0;
    m_pCtrI->SetMaxCvd(m_nSlot, m_fEnabled, nMax, fSync);
    // The sync bit is read again after SetMaxCvd. A slot still marked as in sync is not written,
    // so pressing "Apply" again on unchanged, synchronised values starts nothing.
    if (m_fWriteToCtrNow && AWriteNowShown && m_pWork != nullptr && m_pWork->IsCtrConnected() &&
        (m_pCtrI->m_nMaxCvdSync & nBit) == 0)
        m_fWriteStarted = StartMaxCvd19Sync(*m_pWork, true, nBit);
    return true;
}
