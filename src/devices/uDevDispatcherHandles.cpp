// Command builders of the dispatcher's converters and controllers, and the handles' starters.

#include "devices/uDevDispatcher.h"

namespace {

std::unique_ptr<TDDCvtCmd> NewCmd(TDDCmdDoneEvent AOnCmdDone, uint8_t AKind, int64_t A0, int64_t A1, int64_t A2,
                                  int64_t A3, const uint8_t* AData, uint32_t ASize, const QByteArray& AText)
{
    auto oCmd = std::make_unique<TDDCvtCmd>();
    oCmd->FOnCmdDone = std::move(AOnCmdDone);
    oCmd->m_nCmdKind = AKind;
    oCmd->m_aArgs = {A0, A1, A2, A3};
    if (AData != nullptr && ASize > 0)
        oCmd->m_aData = QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize));
    oCmd->m_sText = AText;
    return oCmd;
}

} // namespace

TDispCvt::~TDispCvt()
{
    // The thread refers to the controller objects: it ends before they go.
    Stop(true);
    m_oHs.clear();
    m_oDispCtrMap.clear();
    m_oLateCtrs.clear();
}

void TDispCvt::GetParams(uint32_t& VSpeed, uint32_t& VProxyAuthKey, bool& VUseNormalMode, TCtrScanMethod& VMethod,
                         TCvtScanDevices& VDevs, uint32_t& VRequestTO, uint32_t& VCheckPeriod)
{
    TCSLock oLock(m_oCS);
    VSpeed = m_nSpeed;
    VProxyAuthKey = m_nProxyAuthKey;
    VUseNormalMode = m_fUseNormalMode;
    VMethod = m_nCtrScanMethod;
    VDevs = m_nScanDevs;
    VRequestTO = m_nRequestTO;
    VCheckPeriod = m_nCheckPortPeriod;
}

TDDCvtCmd* TDispCvt::StartCmd(TDDCmdDoneEvent AOnCmdDone, uint8_t AKind, int64_t A0, int64_t A1, int64_t A2, int64_t A3,
                              const uint8_t* AData, uint32_t ASize, const QByteArray& AText)
{
    auto oCmd = NewCmd(std::move(AOnCmdDone), AKind, A0, A1, A2, A3, AData, ASize, AText);
    TDDCvtCmd* p = oCmd.get();
    AddCmd(std::move(oCmd));
    return p;
}

bool TDispCvt::ValidHandleExist() const
{
    for (const auto& o : m_oHs)
        if (o)
            return true;
    return false;
}

TDDCvtCmd* TDispCtr::StartCmd(TDDCmdDoneEvent AOnCmdDone, TCmdKind AKind, int64_t A0, int64_t A1, int64_t A2,
                              int64_t A3, const uint8_t* AData, uint32_t ASize, const QByteArray& AText)
{
    auto oCmd = NewCmd(std::move(AOnCmdDone), uint8_t(AKind), A0, A1, A2, A3, AData, ASize, AText);
    oCmd->m_pCtr = this;
    TDDCvtCmd* p = oCmd.get();
    m_pCvt->AddCmd(std::move(oCmd));
    return p;
}

bool TDispCtr::ValidHandleExist() const
{
    for (const TCtrHandle* p : m_oHs)
        if (p != nullptr)
            return true;
    return false;
}

// TCvtHandle ---------------------------------------------------------------------------------------

TConnectionStatus TCvtHandle::ConnectionStatus() const
{
    return m_pCvt->GetConnectionStatus();
}

bool TCvtHandle::Connected() const
{
    return m_pCvt->Connected();
}

bool TCvtHandle::CtrSearch() const
{
    return m_pCvt->CtrSearch();
}

bool TCvtHandle::AdvancedMode() const
{
    return m_pCvt->AdvancedMode();
}

void TCvtHandle::SwitchOn()
{
    m_pCvt->SetEnabled(true);
}

void TCvtHandle::StartRescanCtrs()
{
    m_pCvt->StartRescanCtrs();
}

void TCvtHandle::SetParams(uint32_t ASpeed, uint8_t AStopBits, uint32_t AProxyAuthKey, bool AUseNormalMode,
                           uint32_t ARequestTO, uint32_t ACheckPortPeriod)
{
    m_pCvt->SetParams(ASpeed, AStopBits, AProxyAuthKey, AUseNormalMode, ARequestTO, ACheckPortPeriod);
}

TDDCvtCmd* TCvtHandle::Connect(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::Connect);
}

TDDCvtCmd* TCvtHandle::SetCvtFirmware(const uint8_t* AData, uint32_t ASize, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::UpdateCvtFw, 0, 0, 0, 0, AData, ASize);
}

TDDCvtCmd* TCvtHandle::SetCtrFirmware(uint32_t ACtrId, const uint8_t* AData, uint32_t ASize, const QByteArray& AInfoStr,
                                      TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::UpdateCtrFw, ACtrId, 0, 0, 0, AData, ASize, AInfoStr);
}

TDDCvtCmd* TCvtHandle::SetCtrAddress(uint32_t ACtrId, TCtrModel ACtrModel, uint8_t ANewAddress,
                                     TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::SetCtrAddr, ACtrId, ANewAddress, int64_t(ACtrModel));
}

TDDCvtCmd* TCvtHandle::OpenDoor(uint8_t ACtrAddress, bool AExit, uint32_t ACtrId, TCtrModel AAModel,
                                TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::OpenDoor, AExit, ACtrAddress, ACtrId, int64_t(AAModel));
}

TDDCvtCmd* TCvtHandle::SetLockDoor(uint8_t ACtrAddress, uint32_t ACtrId, uint16_t ASetTime1, uint16_t ASetTime2,
                                   TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::LockDoor, ACtrAddress, ACtrId, ASetTime1, ASetTime2);
}

TDDCvtCmd* TCvtHandle::SetOldEmergOpen(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::OldEmergOpen, ACtrAddress, ACtrId, AOn);
}

TDDCvtCmd* TCvtHandle::SetFireMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::FireMode, ACtrAddress, ACtrId, AOn);
}

TDDCvtCmd* TCvtHandle::SetEvacuationMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::Evacuation, ACtrAddress, ACtrId, AOn);
}

TDDCvtCmd* TCvtHandle::SetSecurityMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::SecurityMode, ACtrAddress, ACtrId, AOn);
}

TDDCvtCmd* TCvtHandle::SetAlarmMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::AlarmMode, ACtrAddress, ACtrId, AOn);
}

TDDCvtCmd* TCvtHandle::SetEcPower(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::EcPower, ACtrAddress, ACtrId, AOn);
}

TDDCvtCmd* TCvtHandle::SetCtrMode(uint8_t ACtrAddress, uint32_t ACtrId, TCtrMode AMode, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::CtrMode, ACtrAddress, ACtrId, int64_t(AMode));
}

TDDCvtCmd* TCvtHandle::SyncCtrClock(uint8_t ACtrAddress, uint32_t ACtrId, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::SyncClock, ACtrAddress, ACtrId);
}

// TCtrHandle ---------------------------------------------------------------------------------------

using K = TController::TCmdKind;

TDDCvtCmd* TCtrHandle::Connect(TDDCmdDoneEvent AOnCmdDone)
{
    m_pCtr->SetEnabled(true);
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cConnect);
}

TDDCvtCmd* TCtrHandle::SetAddress(uint8_t ANewAddress, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetAddress, ANewAddress);
}

TDDCvtCmd* TCtrHandle::GetCtrMode(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetCtrMode);
}

TDDCvtCmd* TCtrHandle::SetCtrMode(TCtrMode AMode, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetCtrMode, int64_t(AMode));
}

TDDCvtCmd* TCtrHandle::OpenDoor(bool AExit, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cOpenDoor, AExit);
}

TDDCvtCmd* TCtrHandle::SetOldEmergOpen(bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetOldEmergOpen, AOn);
}

std::array<std::vector<TCtrKey>, 2> TCtrHandle::BankKeyCells() const
{
    std::array<std::vector<TCtrKey>, 2> aCells;
    TCSLock oLock(m_pCvt->m_oCS);
    for (size_t b = 0; b < aCells.size(); ++b)
        aCells[b] = m_pCtr->m_aBanks[b].m_aKeys;
    return aCells;
}

TDDCvtCmd* TCtrHandle::GetEcState(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetEcState);
}

TDDCvtCmd* TCtrHandle::SetEcPower(bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetEcPower, AOn);
}

TDDCvtCmd* TCtrHandle::GetCtrConfig(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetCtrConfig);
}

TDDCvtCmd* TCtrHandle::SetCtrConfig(const uint8_t* AData, uint32_t ASize, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetCtrConfig, 0, 0, 0, 0, AData, ASize);
}

TDDCvtCmd* TCtrHandle::GetInfoLines(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetInfoLines);
}

TDDCvtCmd* TCtrHandle::ExtAsk(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cExtAsk);
}

TDDCvtCmd* TCtrHandle::SyncClock(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSyncClock);
}

TDDCvtCmd* TCtrHandle::ReadCtrMemory(uint32_t ABanks, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cReadCtrMemory, ABanks);
}

TDDCvtCmd* TCtrHandle::ReadCtrParams(uint32_t AMask, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cReadCtrParams, AMask);
}

TDDCvtCmd* TCtrHandle::WriteCtrParams(uint32_t AMask, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cWriteCtrParams, AMask);
}

TDDCvtCmd* TCtrHandle::ReadEvents(int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cReadEvents, AIdx, ACount, AUpdateEvRdIdx);
}
