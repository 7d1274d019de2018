// Converter-level commands that act on a controller without a controller object: network
// address, door, lock mode, emergency door release, fire, evacuation, security, alarm, power,
// controller mode and clock. They run on the converter thread and end the current command.

#include "devices/uConverter.h"

#include <QDateTime>

namespace {

// The controller a state command (lock door, the switched modes, controller mode, clock) acts on.
TCtrTarget CtrStateTarget(TCvtCmd* ACmd)
{
    if (const auto* p = ACmd->ArgsIf<TLockDoorArgs>())
        return p->rCtr;
    if (const auto* p = ACmd->ArgsIf<TCvtCtrModeArgs>())
        return p->rCtr;
    if (const auto* p = ACmd->ArgsIf<TCvtSyncClockArgs>())
        return p->rCtr;
    // Commands with other arguments end here: Args raises ECvtError(E_INVALIDARG), for instance
    // for a command holding TCvtOpenDoorArgs.
    return ACmd->Args<TCtrSwitchArgs>().rCtr;
}

} // namespace

// Relies on the order of the enumeration: both ends belong to the range, and a model value
// inserted between them counts as a network converter at once.
bool TCvtThread::IsNetCvtModel(TCvtModel AModel)
{
    return uint8_t(AModel) >= uint8_t(TCvtModel::CvtModelQ814IP) &&
           uint8_t(AModel) <= uint8_t(TCvtModel::CvtModelOstrel6NfcWiFi);
}

// Refuses an address already in use before anything is sent, then lets the controller be found by
// serial number if it has one. A network converter in Advanced mode is turned away with
// ZR_E_CVTMODE.
void TCvtThread::DoCmdSetCtrAddr(TCvtCmd* ACmd)
{
    if (!CheckConnect()) {
        StopCurrCmd(m_nLastError);
        return;
    }
    if (IsNetCvtModel(Model()) && AdvancedMode()) {
        m_nLastError = ZR_E_CVTMODE;
        StopCurrCmd(m_nLastError);
        return;
    }
    const TSetCtrAddressArgs& rArgs = ACmd->Args<TSetCtrAddressArgs>();
    const uint32_t nCtrId = rArgs.nCtrId;
    const uint8_t nNewAddress = rArgs.nNewAddress;
    // An address is busy if a controller object uses it or the last scan found it. The controller
    // being changed is not left out, so giving it the address it already has is refused as well.
    bool fBusy = GetControllerByAddr(nNewAddress) != nullptr;
    {
        TCSLock oLock(m_oCS);
        for (auto& [nId, oInfo] : m_oScanCtrMap)
            fBusy = fBusy || oInfo->m_nAddress == nNewAddress;
    }
    if (fBusy) {
        m_nLastError = ZR_E_CTRADDRBUSY;
        StopCurrCmd(m_nLastError);
        return;
    }
    const uint8_t nModelCode = CtrIdToModelCode(nCtrId);
    // An id without a serial number (-1) leaves the present bus address as the one way to reach
    // the controller. Otherwise the address derived from the id is used, which does not depend on
    // the bus address being replaced.
    if (CtrIdToSn(nCtrId) == -1)
        SendSetCtrAddr(uint8_t(CtrIdToAddr(nCtrId)), nNewAddress, nModelCode);
    else
        SendSetCtrAddrByTivrelAddr(TCvtProto::TivrelAddressFromCtrId(nCtrId), TCvtProto::ELockFromModelCode(nModelCode),
                                   nNewAddress);
    // Recorded before the command ends, so whoever sees it completed finds the new address in
    // place.
    SetCtrAddressInfo(nCtrId, nNewAddress, true);
    StopCurrCmd(S_OK);
}

// Works from the bus address alone: the controller need not be known from a scan, and its
// capabilities are not checked.
void TCvtThread::DoCmdOpenDoor(TCvtCmd* ACmd)
{
    if (!CheckConnect()) {
        StopCurrCmd(m_nLastError);
        return;
    }
    const TCvtOpenDoorArgs& rArgs = ACmd->Args<TCvtOpenDoorArgs>();
    SendOpenDoor(rArgs.rCtr.nAddress, rArgs.fExit);
    StopCurrCmd(S_OK);
}

// Runs the commands that change a controller's state. Setting the clock needs the model code
// alone, taken from the id, so it comes first; the others need an entry from the scan, whose flags
// tell whether the controller supports the command.
void TCvtThread::DoCmdCtrState(TCvtCmd* ACmd)
{
    if (!CheckConnect()) {
        StopCurrCmd(m_nLastError);
        return;
    }
    const TCtrTarget rCtr = CtrStateTarget(ACmd);
    const uint8_t nAddress = rCtr.nAddress;
    const uint32_t nCtrId = rCtr.nCtrId;
    if (ACmd->m_nCmdKind == CvtCmdKind::SyncClock) {
        SendWriteClock(nAddress, TCvtProto::WriteCmdFromModelCode(CtrIdToModelCode(nCtrId)),
                       QDateTime::currentDateTime(), false);
        StopCurrCmd(S_OK);
        return;
    }
    TScanCtrInfo* pInfo = GetScanCtrInfoByCtrId(nCtrId);
    if (pInfo == nullptr) {
        m_nLastError = ZR_E_CTRNOTFOUND;
        StopCurrCmd(m_nLastError);
        return;
    }
    TCtrFlags nFlags;
    {
        TCSLock oLock(m_oCS);
        nFlags = pInfo->m_nCtrFlags;
    }
    // Kinds without a case of their own, such as LockDoor, count as supported.
    bool fSupported = true;
    switch (ACmd->m_nCmdKind) {
    case CvtCmdKind::OldEmergOpen:
        fSupported = nFlags.Contains(TCtrFlag::ctrfOldEmergOpen);
        break;
    case CvtCmdKind::FireMode:
    case CvtCmdKind::SecurityMode:
    case CvtCmdKind::AlarmMode:
        fSupported = nFlags.Contains(TCtrFlag::ctrfExtAsk);
        break;
    case CvtCmdKind::Evacuation:
        // Either flag is enough, because RunCtrStateCmd can carry out an evacuation by fire mode
        // or by the old emergency opening.
        fSupported = nFlags.Contains(TCtrFlag::ctrfOldEmergOpen) || nFlags.Contains(TCtrFlag::ctrfExtAsk);
        break;
    case CvtCmdKind::EcPower:
        fSupported = nFlags.Contains(TCtrFlag::ctrfElectro);
        break;
    case CvtCmdKind::CtrMode:
        fSupported = nFlags.Contains(TCtrFlag::ctrfModes);
        break;
    default:
        break;
    }
    if (!fSupported) {
        m_nLastError = ZR_E_CTRUNSUPPORTED;
        StopCurrCmd(m_nLastError);
        return;
    }
    RunCtrStateCmd(ACmd, pInfo);
    StopCurrCmd(S_OK);
}

// Sends the command first and records the new state afterwards, so a send that throws leaves the
// scan entry as it was. The controller object is informed if the recorded state really changed.
void TCvtThread::RunCtrStateCmd(TCvtCmd* ACmd, TScanCtrInfo* AInfo)
{
    const TCtrTarget rCtr = CtrStateTarget(ACmd);
    const uint8_t nAddress = rCtr.nAddress;
    const uint8_t nModelCode = CtrIdToModelCode(rCtr.nCtrId);
    const uint8_t nReadCmd = TCvtProto::ReadCmdFromModelCode(nModelCode);
    const uint8_t nWriteCmd = TCvtProto::WriteCmdFromModelCode(nModelCode);
    const TCtrSwitchArgs* pSwitch = ACmd->ArgsIf<TCtrSwitchArgs>();
    const bool fOn = pSwitch != nullptr && pSwitch->fOn;
    TCtrFlags nFlags;
    {
        TCSLock oLock(m_oCS);
        nFlags = AInfo->m_nCtrFlags;
    }
    bool fChanged = false;
    switch (ACmd->m_nCmdKind) {
    case CvtCmdKind::LockDoor: {
        const std::array<uint16_t, 2> aOpenTimes = ACmd->Args<TLockDoorArgs>().aOpenTimes;
        const int nBanks = nFlags.Contains(TCtrFlag::ctrfTwoBanks) ? 2 : 1;
        for (int nBank = 0; nBank < nBanks; ++nBank) {
            uint16_t nOpen = 0, nControlClose = 0, nControlOpen = 0;
            bool fBigTime = false;
            // The lock times are written together, so the present ones are read first: the open
            // time is replaced, and both control times and the time format go back unchanged.
            SendReadLockTimes(nAddress, nReadCmd, uint8_t(nBank), nFlags, nOpen, nControlClose, nControlOpen, fBigTime);
            SendWriteLockTimes(nAddress, nWriteCmd, uint8_t(nBank), aOpenTimes[size_t(nBank)], nControlClose,
                               nControlOpen, fBigTime);
        }
        // The first bank decides: open times {0, 30} are recorded as a locked door, {30, 0} are
        // not.
        fChanged = SetScanCtrLockDoorInfo(AInfo, aOpenTimes[0] == 0, true);
        break;
    }
    case CvtCmdKind::OldEmergOpen:
        SendSetOldEmergOpen(nAddress, nWriteCmd, fOn);
        fChanged = SetScanCtrOldEmergOpenInfo(AInfo, fOn, true);
        break;
    case CvtCmdKind::FireMode:
        SendSetFireMode(nAddress, fOn);
        fChanged = SetScanCtrFireModeInfo(AInfo, fOn, true);
        break;
    case CvtCmdKind::Evacuation:
        // With ctrfExtAsk, switching on sends the fire mode alone, while switching off clears both
        // the fire mode and the old emergency opening, since either may hold the doors open.
        // Without that flag the old emergency opening is used in both directions.
        if (nFlags.Contains(TCtrFlag::ctrfExtAsk)) {
            SendSetFireMode(nAddress, fOn);
            fChanged = SetScanCtrFireModeInfo(AInfo, fOn, true);
        }
        if (!fOn || !nFlags.Contains(TCtrFlag::ctrfExtAsk)) {
            SendSetOldEmergOpen(nAddress, nWriteCmd, fOn);
            // The setter stands before "|| fChanged" on purpose: in the other order a change of
            // the fire mode would skip it and the entry would keep the old state.
            fChanged = SetScanCtrOldEmergOpenInfo(AInfo, fOn, true) || fChanged;
        }
        break;
    case CvtCmdKind::SecurityMode:
        SendSetSecurityMode(nAddress, fOn);
        fChanged = SetScanCtrSecurityModeInfo(AInfo, fOn, true);
        break;
    case CvtCmdKind::AlarmMode:
        SendSetAlarmMode(nAddress, fOn);
        fChanged = SetScanCtrAlarmModeInfo(AInfo, fOn, true);
        break;
    case CvtCmdKind::EcPower:
        SendSetEcPower(nAddress, fOn);
        fChanged = SetScanCtrEcPowerInfo(AInfo, fOn, true);
        break;
    case CvtCmdKind::CtrMode: {
        const TCtrMode nMode = ACmd->Args<TCvtCtrModeArgs>().nMode;
        SendSetCtrMode(nAddress, nMode);
        fChanged = SetScanCtrModeInfo(AInfo, nMode, true);
        break;
    }
    default:
        break;
    }
    if (fChanged)
        PassScanCtrInfoToCtr(AInfo, false);
}
