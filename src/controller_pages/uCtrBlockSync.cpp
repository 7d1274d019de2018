/*
 * Moves one parameter block at a time between the controller record and the controller.
 * StartBlockSync copies the live items, has PrepareBlockItem mark the chosen one for reading or
 * writing, and starts the matching command through the tab's work. When the command ends well, its
 * completion handler extracts the block with TakeBlockItem and lets ApplyBlockItem decide what
 * enters the record. The three block types differ in fields but share a mode and a status, which
 * the templates handle for all of them.
 */
#include "controller_pages/uCtrBlockSync.h"

#include "controller_work/uCtrTabWork.h"
#include "devices/uCtrLink.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"

namespace {

template <class T> void MarkPending(T& AItem, bool ASave)
{
    // The mode set here comes back with the finished item, and ApplyBlockItem uses it to tell a
    // read from a write.
    AItem.m_nSyncMode = ASave ? TCtrSyncMode::smWrite : TCtrSyncMode::smRead;
    AItem.m_nSyncStatus = TCtrSyncStatus::ssPending;
}

template <class T> void TakeStatus(const T& AItem, TCtrBlockItem& VItem)
{
    VItem.m_nSyncMode = AItem.m_nSyncMode;
    VItem.m_nSyncStatus = AItem.m_nSyncStatus;
}

uint32_t BlockGroupBit(TCtrParamBlock ABlock)
{
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        return ParamGroupBit(TCtrParamKind::ctrpFire);
    case TCtrParamBlock::pbSecurity:
        return ParamGroupBit(TCtrParamKind::ctrpSecurity);
    case TCtrParamBlock::pbApbTime:
        return ParamGroupBit(TCtrParamKind::ctrpApbTime);
    }
    // Reached only by a value outside the enumeration; it selects no group.
    return 0;
}

} // namespace

void PrepareBlockItem(TCtrParamItems& AItems, const TCtrInfo& ACtrI, TCtrParamBlock ABlock, bool ASave)
{
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        // For a read the item keeps the values it came with, since the controller is to supply new
        // ones; only the marks change.
        if (ASave)
            AItems.rFire.Assign(ACtrI.m_nFireSrcFlags, ACtrI.m_nFireTemp);
        MarkPending(AItems.rFire, ASave);
        break;
    case TCtrParamBlock::pbSecurity:
        if (ASave)
            AItems.rSecurity.Assign(ACtrI.m_nSecSrcFlags, ACtrI.m_nSecAlarmTime);
        MarkPending(AItems.rSecurity, ASave);
        break;
    case TCtrParamBlock::pbApbTime:
        if (ASave) {
            AItems.rApbTime.m_fEnabled = ACtrI.m_fApbEnable;
            AItems.rApbTime.m_nMinutes = ACtrI.m_nApbTime;
        }
        MarkPending(AItems.rApbTime, ASave);
        break;
    }
}

TCtrBlockItem TakeBlockItem(const TCtrParamItems& AItems, TCtrParamBlock ABlock)
{
    // Fields that the block does not have keep their defaults: the enable flag for fire and
    // security, the source flags for the anti-passback time.
    TCtrBlockItem r;
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        r.m_nSrcFlags = AItems.rFire.m_nSrcFlags;
        r.m_nValue = AItems.rFire.m_nLimitTemp;
        TakeStatus(AItems.rFire, r);
        break;
    case TCtrParamBlock::pbSecurity:
        r.m_nSrcFlags = AItems.rSecurity.m_nSrcFlags;
        r.m_nValue = AItems.rSecurity.m_nAlarmTime;
        TakeStatus(AItems.rSecurity, r);
        break;
    case TCtrParamBlock::pbApbTime:
        r.m_fEnabled = AItems.rApbTime.m_fEnabled;
        r.m_nValue = AItems.rApbTime.m_nMinutes;
        TakeStatus(AItems.rApbTime, r);
        break;
    }
    return r;
}

void ApplyBlockItem(TCtrInfo& ACtrI, TCtrParamBlock ABlock, const TCtrBlockItem& AItem)
{
    // An item that is pending, failed or was never requested must not touch the record.
    if (AItem.m_nSyncStatus != TCtrSyncStatus::ssSucc || AItem.m_nSyncMode == TCtrSyncMode::smNone)
        return;
    // With smNone ruled out above, whatever is not a read is handled as a write.
    const bool fRead = AItem.m_nSyncMode == TCtrSyncMode::smRead;
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        if (fRead)
            ACtrI.SetFireParams(AItem.m_nSrcFlags, uint8_t(AItem.m_nValue), true);
        else if (ACtrI.m_nFireSrcFlags == AItem.m_nSrcFlags && ACtrI.m_nFireTemp == AItem.m_nValue)
            ACtrI.SetFireParams(ACtrI.m_nFireSrcFlags, ACtrI.m_nFireTemp, true);
        break;
    case TCtrParamBlock::pbSecurity:
        if (fRead)
            ACtrI.SetSecurityParams(AItem.m_nSrcFlags, uint8_t(AItem.m_nValue), true);
        else if (ACtrI.m_nSecSrcFlags == AItem.m_nSrcFlags && ACtrI.m_nSecAlarmTime == AItem.m_nValue)
            ACtrI.SetSecurityParams(ACtrI.m_nSecSrcFlags, ACtrI.m_nSecAlarmTime, true);
        break;
    case TCtrParamBlock::pbApbTime:
        if (fRead)
            ACtrI.SetApbTime(AItem.m_fEnabled, AItem.m_fEnabled ? AItem.m_nValue : ACtrI.m_nApbTime, true);
        else if (ACtrI.m_fApbEnable == AItem.m_fEnabled && (!AItem.m_fEnabled || ACtrI.m_nApbTime == AItem.m_nValue))
            ACtrI.SetApbTime(ACtrI.m_fApbEnable, ACtrI.m_nApbTime, true);
        break;
    }
}

bool StartBlockSync(TCtrTabWork& AWork, TCtrParamBlock ABlock, bool ASave, std::function<void()> ADone)
{
    if (!AWork.CtrEnabled())
        return false;
    const uint32_t nGroup = BlockGroupBit(ABlock);
    // A local copy, so preparing the item does not alter the live object.
    TCtrParamItems rItems = AWork.Live().ParamItems(nGroup);
    PrepareBlockItem(rItems, *AWork.CtrInfo(), ABlock, ASave);
    // AWork is captured by reference, so it must still exist whenever this handler runs.
    auto fnDone = [&AWork, ABlock, ADone = std::move(ADone)](TCvtAppCmd* ACmd) {
        const HRESULT nStatus = ACmd->m_hrStatus;
        // Done before the checks, so a failed command is removed from the tab's work too.
        AWork.RemoveCmdHandler(ACmd);
        // What the controller confirmed or reported comes with the command.
        const TCtrParamItems* pDone = ACmd->ParamsDone();
        // The controller handle may have gone while the command ran; in that case, as after a
        // failure, neither the record nor ADone is touched.
        if (nStatus < 0 || AWork.CtrH() == nullptr || pDone == nullptr)
            return;
        const TCtrBlockItem rItem = TakeBlockItem(*pDone, ABlock);
        {
            // The bracket closes before ADone is called, so the callback sees the finished update.
            // ADone runs even if ApplyBlockItem found nothing to take.
            TDocUpdateGuard oUpdate;
            ApplyBlockItem(*AWork.CtrInfo(), ABlock, rItem);
        }
        if (ADone)
            ADone();
    };
    // fnDone is moved from, which works because exactly one case runs.
    switch (ABlock) {
    case TCtrParamBlock::pbFire:
        AWork.SyncFireParams(ASave, std::move(fnDone), &rItems);
        break;
    case TCtrParamBlock::pbSecurity:
        AWork.SyncSecurityParams(ASave, std::move(fnDone), &rItems);
        break;
    case TCtrParamBlock::pbApbTime:
        AWork.SyncApbTime(ASave, std::move(fnDone), &rItems);
        break;
    }
    // True means the command was handed over, not that it has succeeded; success is reported
    // through ADone.
    return true;
}
