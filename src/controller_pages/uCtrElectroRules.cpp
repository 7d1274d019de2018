/*
 * Maps the electro-control flags to options and back, builds the page's texts, and carries the
 * configuration and the schedule zone between record and controller. StartElSync has PrepareElSync
 * mark the items the command takes along; when the command ends well, TakeElSync copies the result
 * for the caller's callback. ApplyElSync takes such a copy into the record and clears the change
 * bits of what is in step.
 */
#include "controller_pages/uCtrElectroRules.h"

#include "controller_work/uCtrTabWork.h"
#include "devices/uController.h"
#include "foundation/uAppTypes.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrIO.h"
#include "model/uDbTypesCtrInfo.h"
#include "platform/uCriticalSection.h"

#include <QCoreApplication>

namespace {

QString ElTr(const char* AText)
{
    return QCoreApplication::translate("TfmCtrElectroPg", AText);
}

const TDbTimeZone* EcZoneOf(const TCtrInfo& ACtrI)
{
    const TCtrIO* pIO = ACtrI.m_aIOs[0].get();
    return pIO != nullptr ? &pIO->m_aTimeZones[kEcTzIdx] : nullptr;
}

bool EcZoneOfInSync(const TCtrInfo& ACtrI)
{
    const TCtrIO* pIO = ACtrI.m_aIOs[0].get();
    // Without a first bank there is no zone to synchronise, so it counts as in step and
    // ElChangeMaskOf sets no schedule bit.
    return pIO == nullptr || (pIO->m_nTzSync & kEcTzMask) != 0;
}

QString ElBox(bool AOn, const QString& AText)
{
    return (AOn ? QStringLiteral("[v] ") : QStringLiteral("[ ] ")) + AText;
}

} // namespace

TEcOptions EcOptionsOf(uint8_t AFlags)
{
    TEcOptions r;
    r.fSchedule = (AFlags & kEcSchedule) != 0;
    r.fExtReader = (AFlags & kEcExtReader) != 0;
    r.fInvInput = (AFlags & kEcInvInput) != 0;
    r.fPwrOffForExit = (AFlags & kEcPwrOffForExit) != 0;
    r.fCardNoBlock = (AFlags & kEcCardNoBlock) != 0;
    return r;
}

uint8_t EcFlagsOf(uint8_t ACurrent, const TEcOptions& AOptions)
{
    // Only the enable bit is carried over, as TEcOptions has no field for it. The other bits are
    // built anew, so a cleared option really goes: current 0x03 with only fExtReader set gives
    // 0x05.
    uint8_t n = ACurrent & kEcEnable;
    if (AOptions.fExtReader)
        n |= kEcExtReader;
    if (AOptions.fCardNoBlock)
        n |= kEcCardNoBlock;
    if (AOptions.fPwrOffForExit)
        n |= kEcPwrOffForExit;
    if (AOptions.fInvInput)
        n |= kEcInvInput;
    if (AOptions.fSchedule)
        n |= kEcSchedule;
    return n;
}

uint32_t ElChangeMaskOf(const TCtrInfo& ACtrI)
{
    uint32_t n = 0;
    if (!EcZoneOfInSync(ACtrI))
        n |= kElChgSchedule;
    if (!ACtrI.m_fEcSync)
        n |= kElChgConfig;
    return n;
}

QString EcDaysText(uint8_t ADows, const QString& ALetters)
{
    QString s;
    // Both branches give 13 characters with day i at position 2 * i, the layout the dashes below
    // rely on. Letters after the seventh are ignored.
    if (ALetters.size() >= 7) {
        for (int i = 0; i < 7; ++i) {
            if (i > 0)
                s += QLatin1Char(' ');
            s += ALetters[i];
        }
    } else {
        s = QStringLiteral("M T W T F S S");
    }
    // Bit 0 is the first day. With the default letters 0x1F gives "M T W T F - -", as bits 5 and 6
    // are clear.
    for (int i = 0; i < 7; ++i)
        if ((ADows >> i & 1) == 0)
            s[2 * i] = QLatin1Char('-');
    return s;
}

QString EcScheduleLine(const TDbTimeZone& AZone, const QString& ALetters)
{
    return QStringLiteral("%1  %2:%3 - %4:%5")
        .arg(EcDaysText(AZone.m_nDows, ALetters))
        .arg(AZone.m_nBeginHour, 2, 10, QLatin1Char('0'))
        .arg(AZone.m_nBeginMinute, 2, 10, QLatin1Char('0'))
        .arg(AZone.m_nEndHour, 2, 10, QLatin1Char('0'))
        .arg(AZone.m_nEndMinute, 2, 10, QLatin1Char('0'));
}

TEcStatusView EcStatusView(bool AKnown, uint8_t AState, TDateTime ATime)
{
    TEcStatusView r;
    // An unknown state is treated as 0, so the state text stays empty and the three boxes are
    // still listed, all unticked.
    const bool fKnown = AKnown && ATime != 0;
    const uint8_t n = fKnown ? AState : 0;
    if (fKnown) {
        int h = 0, m = 0, s = 0, ms = 0;
        DecodeTime(ATime, h, m, s, ms);
        r.sState = QStringLiteral("%1 (%2:%3:%4)")
                       .arg((n & 1) != 0 ? ElTr("Power on") : ElTr("Power off"))
                       .arg(h, 2, 10, QLatin1Char('0'))
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(s, 2, 10, QLatin1Char('0'));
    }
    // Bit 0x08 only picks the longer wording of the third line; its tick comes from 0x10 alone.
    // State 0x13 thus reads "Power on" with the first and third boxes ticked.
    r.aCauses << ElBox((n & 0x02) != 0, ElTr("time zone")) << ElBox((n & 0x04) != 0, ElTr("Remote command"))
              << ElBox((n & 0x10) != 0, (n & 0x08) != 0 ? ElTr("The key is brought to the reader (processing delays ...)")
                                                      : ElTr("The key is brought to the reader"));
    return r;
}

QString EcCommandDeviceName(const TCtrInfo& ACtrI)
{
    // Only the digits are made upper-case, so model code 10 gives "[0Ah]".
    if (ACtrI.Model() == TCtrModel::ctrModelUndef)
        return QStringLiteral("[%1h]").arg(QString::number(ACtrI.m_nModelCode, 16).rightJustified(2, QLatin1Char('0')).toUpper());
    return CtrModelToStrEx(ACtrI.Model(), ACtrI.m_nModelCode);
}

// ---- synchronisation ----

void PrepareElSync(TCtrParamItems& AItems, const TCtrInfo& ACtrI, bool ASave)
{
    const TCtrSyncMode nMode = ASave ? TCtrSyncMode::smWrite : TCtrSyncMode::smRead;
    TCtrTimeZone& z = AItems.aBanks[0].m_aTimeZones[kEcTzIdx];
    // A read needs only the marks below, as its values come from the controller. A write must
    // carry the record's values as they are now; ApplyElSync later compares them with the record.
    if (ASave) {
        AItems.rElConfig.m_nPowerConfig = ACtrI.m_nEcFlags;
        AItems.rElConfig.m_nPowerDelay = ACtrI.m_nEcDelay;
        if (const TDbTimeZone* p = EcZoneOf(ACtrI))
            p->CopyTo(z);
    }
    AItems.rElConfig.m_nSyncMode = nMode;
    AItems.rElConfig.m_nSyncStatus = TCtrSyncStatus::ssPending;
    z.m_nSyncMode = nMode;
    z.m_nSyncStatus = TCtrSyncStatus::ssPending;
}

TElSyncItems TakeElSync(const TCtrParamItems& AItems)
{
    return TElSyncItems{AItems.rElConfig, AItems.aBanks[0].m_aTimeZones[kEcTzIdx]};
}

uint32_t ApplyElSync(TCtrInfo& ACtrI, const TElSyncItems& AItems, uint32_t AChgMask)
{
    uint32_t nMask = AChgMask;
    const TCtrTimeZone& z = AItems.rZone;
    const TDbTimeZone* pZone = EcZoneOf(ACtrI);
    // Only an item that finished well and was really part of the synchronisation counts; otherwise
    // its change bit is kept as passed in.
    if (pZone != nullptr && z.m_nSyncStatus == TCtrSyncStatus::ssSucc && z.m_nSyncMode != TCtrSyncMode::smNone) {
        // Starts as a copy of the record's zone, so after a write SetTz gets the values the record
        // already has, while a read replaces them through Assign.
        TDbTimeZone r = *pZone;
        bool fSet = true;
        if (z.m_nSyncMode == TCtrSyncMode::smRead)
            r.Assign(z);
        else
            fSet = pZone->SameTimeZone(z, false);
        // After a write this is false when the record's zone was changed while the command ran.
        // The controller then holds older values, so the schedule bit must stay set.
        if (fSet) {
            ACtrI.SetTz(0, kEcTzIdx, r.m_fEnabled, r.m_nBeginHour, r.m_nBeginMinute, r.m_nEndHour, r.m_nEndMinute,
                        r.m_nDows, false, true);
            nMask &= ~kElChgSchedule;
        }
    }
    const TElectroConfig& c = AItems.rConfig;
    if (c.m_nSyncStatus == TCtrSyncStatus::ssSucc && c.m_nSyncMode != TCtrSyncMode::smNone) {
        if (c.m_nSyncMode == TCtrSyncMode::smRead)
            ACtrI.SetEcParams(c.m_nPowerConfig, c.m_nPowerDelay, true);
        else if (ACtrI.m_nEcFlags == c.m_nPowerConfig && ACtrI.m_nEcDelay == c.m_nPowerDelay)
            ACtrI.SetEcParams(c.m_nPowerConfig, c.m_nPowerDelay, true);
        // The bit follows the record's own flag: after a write whose values no longer match the
        // record, SetEcParams is not called and the bit stays unless the record is in step anyway.
        if (ACtrI.m_fEcSync)
            nMask &= ~kElChgConfig;
    }
    return nMask;
}

bool StartElSync(TCtrTabWork& AWork, bool ASave, std::function<void(const TElSyncItems&)> ADone)
{
    if (!AWork.CtrEnabled())
        return false;
    constexpr uint32_t kGroup = ParamGroupBit(TCtrParamKind::ctrpEC);
    TCtrParamItems rItems = AWork.Live().ParamItems(kGroup);
    PrepareElSync(rItems, *AWork.CtrInfo(), ASave);
    // AWork is captured by reference, so it must live until the handler has run or been removed.
    auto fnDone = [&AWork, ADone = std::move(ADone)](TCvtAppCmd* ACmd) {
        const HRESULT nStatus = ACmd->m_hrStatus;
        // Done before any check, so the handler is removed after a failed command as well.
        AWork.RemoveCmdHandler(ACmd);
        // What the controller confirmed or reported comes with the command.
        const TCtrParamItems* pDone = ACmd->ParamsDone();
        // A negative status is a failure, and a null handle means the tab has let go of its
        // controller meanwhile. ADone is not called in these cases.
        if (nStatus < 0 || AWork.CtrH() == nullptr || pDone == nullptr)
            return;
        const TElSyncItems rDone = TakeElSync(*pDone);
        TDocUpdateGuard oUpdate;
        if (ADone)
            ADone(rDone);
    };
    AWork.SyncElParams(ASave, std::move(fnDone), &rItems);
    // True tells only that the synchronisation was requested; its outcome is known once ADone
    // runs, and a failure does not reach the caller here.
    return true;
}
