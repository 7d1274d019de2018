// Command builders of the dispatcher's converters and controllers, and the handles' starters.

#include "devices/uDevDispatcher.h"

namespace {

// Turns the pages' calls into commands for the converter threads. A handle method packs its
// parameters into the arguments of one command kind and calls StartCmd of its converter or
// controller object. StartCmd builds the command with NewCmd, gives it to the converter's queue
// through AddCmd and returns a plain pointer to it. Controller commands go into the queue of the
// same converter, with m_pCtr naming the controller. The outcome comes through the callback stored
// in the command, not from the starter's return value.
std::unique_ptr<TDDCvtCmd> NewCmd(TDDCmdDoneEvent AOnCmdDone, uint8_t AKind, TCvtCmdArgs AArgs, QByteArray AData)
{
    auto oCmd = std::make_unique<TDDCvtCmd>();
    oCmd->FOnCmdDone = std::move(AOnCmdDone);
    oCmd->m_nCmdKind = AKind;
    oCmd->m_oArgs = std::move(AArgs);
    oCmd->m_aData = std::move(AData);
    return oCmd;
}

// Copies the caller's buffer, because the command runs later, when that buffer may be gone. A null
// pointer or a size of 0 gives an empty array.
QByteArray Bytes(const uint8_t* AData, uint32_t ASize)
{
    return AData != nullptr && ASize > 0 ? QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize))
                                         : QByteArray();
}

} // namespace

// The stop cannot be left to the base class: C++ destroys this class's members before the base
// destructor runs, so a thread still alive by then would work on freed controller objects.
TDispCvt::~TDispCvt()
{
    // The thread refers to the controller objects: it ends before they go.
    Stop(true);
    // Handles go first, since a controller handle keeps a plain pointer to a controller object
    // freed just below.
    m_oHs.clear();
    m_oDispCtrMap.clear();
    m_oLateCtrs.clear();
}

// One lock covers all seven reads, so the caller cannot get the speed from before a SetOpenParams
// call together with the proxy key from after it.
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

TDDCvtCmd* TDispCvt::StartCmd(TDDCmdDoneEvent AOnCmdDone, uint8_t AKind, TCvtCmdArgs AArgs, QByteArray AData)
{
    auto oCmd = NewCmd(std::move(AOnCmdDone), AKind, std::move(AArgs), std::move(AData));
    // Taken before the move, which leaves oCmd empty.
    TDDCvtCmd* p = oCmd.get();
    // The queue owns the command from here on. The caller may still use the pointer, because
    // completion and freeing take place on the main thread, after this call has returned.
    AddCmd(std::move(oCmd));
    return p;
}

// The size of the list is no answer, because released handles stay as empty entries until the next
// pack: a list of two empty entries gives false, just like an empty list.
bool TDispCvt::ValidHandleExist() const
{
    for (const auto& o : m_oHs)
        if (o)
            return true;
    return false;
}

TDDCvtCmd* TDispCtr::StartCmd(TDDCmdDoneEvent AOnCmdDone, TCmdKind AKind, TCvtCmdArgs AArgs, QByteArray AData)
{
    auto oCmd = NewCmd(std::move(AOnCmdDone), uint8_t(AKind), std::move(AArgs), std::move(AData));
    // Must be set before AddCmd, since the converter thread may pick up the command as soon as it
    // is queued.
    oCmd->m_pCtr = this;
    TDDCvtCmd* p = oCmd.get();
    m_pCvt->AddCmd(std::move(oCmd));
    return p;
}

// Looks at this controller's handles only; a plain converter handle on the same port does not keep
// the controller in use.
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

// The converter is shared by the handles of its port, so this switches it on for the other pages
// as well.
void TCvtHandle::SwitchOn()
{
    m_pCvt->SetEnabled(true);
}

void TCvtHandle::StartRescanCtrs()
{
    m_pCvt->StartRescanCtrs();
}

// Changes the shared thread, not just this handle. AProxyAuthKey is unsigned here, so the -1 that
// SetOpenParams takes as "keep the key" would arrive as 4294967295.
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
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::UpdateCvtFw, {}, Bytes(AData, ASize));
}

// A converter command that names its controller by id, so no controller handle is needed. The
// information text goes into the arguments, the firmware bytes into the command's data.
TDDCvtCmd* TCvtHandle::SetCtrFirmware(uint32_t ACtrId, const uint8_t* AData, uint32_t ASize, const QByteArray& AInfoStr,
                                      TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::UpdateCtrFw, TCtrFirmwareArgs{ACtrId, AInfoStr},
                            Bytes(AData, ASize));
}

TDDCvtCmd* TCvtHandle::SetCtrAddress(uint32_t ACtrId, TCtrModel ACtrModel, uint8_t ANewAddress,
                                     TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::SetCtrAddr,
                            TSetCtrAddressArgs{ACtrId, ACtrModel, ANewAddress});
}

// The inner braces group address and id, as in the other commands sent by address. The struct's
// order differs from the parameters': address 3, exit true and id 500 become {{3, 500}, true,
// AAModel}.
TDDCvtCmd* TCvtHandle::OpenDoor(uint8_t ACtrAddress, bool AExit, uint32_t ACtrId, TCtrModel AAModel,
                                TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::OpenDoor,
                            TCvtOpenDoorArgs{{ACtrAddress, ACtrId}, AExit, AAModel});
}

// Both times travel as one inner pair: 5 and 10 give {{address, id}, {5, 10}}.
TDDCvtCmd* TCvtHandle::SetLockDoor(uint8_t ACtrAddress, uint32_t ACtrId, uint16_t ASetTime1, uint16_t ASetTime2,
                                   TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::LockDoor,
                            TLockDoorArgs{{ACtrAddress, ACtrId}, {ASetTime1, ASetTime2}});
}

// This method and the five after it use the same TCtrSwitchArgs and differ only in the command
// kind, so a mistaken kind would still compile and start a different command.
TDDCvtCmd* TCvtHandle::SetOldEmergOpen(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::OldEmergOpen,
                            TCtrSwitchArgs{{ACtrAddress, ACtrId}, AOn});
}

TDDCvtCmd* TCvtHandle::SetFireMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::FireMode, TCtrSwitchArgs{{ACtrAddress, ACtrId}, AOn});
}

TDDCvtCmd* TCvtHandle::SetEvacuationMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::Evacuation, TCtrSwitchArgs{{ACtrAddress, ACtrId}, AOn});
}

TDDCvtCmd* TCvtHandle::SetSecurityMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::SecurityMode,
                            TCtrSwitchArgs{{ACtrAddress, ACtrId}, AOn});
}

TDDCvtCmd* TCvtHandle::SetAlarmMode(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::AlarmMode, TCtrSwitchArgs{{ACtrAddress, ACtrId}, AOn});
}

TDDCvtCmd* TCvtHandle::SetEcPower(uint8_t ACtrAddress, uint32_t ACtrId, bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::EcPower, TCtrSwitchArgs{{ACtrAddress, ACtrId}, AOn});
}

TDDCvtCmd* TCvtHandle::SetCtrMode(uint8_t ACtrAddress, uint32_t ACtrId, TCtrMode AMode, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::CtrMode, TCvtCtrModeArgs{{ACtrAddress, ACtrId}, AMode});
}

TDDCvtCmd* TCvtHandle::SyncCtrClock(uint8_t ACtrAddress, uint32_t ACtrId, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCvt->StartCmd(std::move(AOnCmdDone), CvtCmdKind::SyncClock, TCvtSyncClockArgs{{ACtrAddress, ACtrId}});
}

// TCtrHandle ---------------------------------------------------------------------------------------

using K = TController::TCmdKind;

// Hides the converter's Connect and does not override it, as neither is virtual: called through a
// TCvtHandle pointer, Connect starts the converter's command and leaves the controller object as
// it was. The other methods here that share a name with a TCvtHandle method behave the same way.
TDDCvtCmd* TCtrHandle::Connect(TDDCmdDoneEvent AOnCmdDone)
{
    m_pCtr->SetEnabled(true);
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cConnect);
}

// Needs neither id nor model, unlike TCvtHandle::SetCtrAddress, because the command already points
// to its controller object.
TDDCvtCmd* TCtrHandle::SetAddress(uint8_t ANewAddress, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetAddress, TNewAddressArgs{ANewAddress});
}

// The default TCtrModeArgs asks for nothing; it is the place in which the mode comes back.
TDDCvtCmd* TCtrHandle::GetCtrMode(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetCtrMode, TCtrModeArgs{});
}

TDDCvtCmd* TCtrHandle::SetCtrMode(TCtrMode AMode, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetCtrMode, TCtrModeArgs{AMode});
}

TDDCvtCmd* TCtrHandle::OpenDoor(bool AExit, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cOpenDoor, TOpenDoorArgs{AExit});
}

TDDCvtCmd* TCtrHandle::SetOldEmergOpen(bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetOldEmergOpen, TOnOffArgs{AOn});
}

TDDCvtCmd* TCtrHandle::GetEcState(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetEcState);
}

TDDCvtCmd* TCtrHandle::SetEcPower(bool AOn, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetEcPower, TOnOffArgs{AOn});
}

TDDCvtCmd* TCtrHandle::GetCtrConfig(TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cGetCtrConfig);
}

// With null data or size 0 the command is still queued, carrying an empty array.
TDDCvtCmd* TCtrHandle::SetCtrConfig(const uint8_t* AData, uint32_t ASize, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cSetCtrConfig, {}, Bytes(AData, ASize));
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
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cReadCtrMemory, TReadMemoryArgs{ABanks});
}

// AItems is taken by value and moved on, so a caller that moves its list in avoids a copy. S_OK is
// only the starting value, set before the command has run.
TDDCvtCmd* TCtrHandle::ReadCtrParams(uint32_t AGroups, TCtrParamItems AItems, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cReadCtrParams, TCtrParamsArgs{AGroups, std::move(AItems), S_OK});
}

TDDCvtCmd* TCtrHandle::WriteCtrParams(uint32_t AGroups, TCtrParamItems AItems, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cWriteCtrParams,
                            TCtrParamsArgs{AGroups, std::move(AItems), S_OK});
}

// Index and count are passed on as given; no range is applied at this point.
TDDCvtCmd* TCtrHandle::ReadEvents(int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx, TDDCmdDoneEvent AOnCmdDone)
{
    return m_pCtr->StartCmd(std::move(AOnCmdDone), K::cReadEvents, TReadEventsArgs{AIdx, ACount, AUpdateEvRdIdx});
}
