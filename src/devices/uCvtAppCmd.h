#pragma once

// A device command run as an application command: one converter-level command on a converter
// handle, or one controller command on a controller handle, queued through the dispatcher. Main
// thread only. The caller creates the command, sets what it needs (initiator, background mode, its
// own FOnCmdDone), calls exactly one starter and hands the command to the application object.

#include "devices/uDevDispatcher.h"
#include "foundation/uAppCmd.h"

#include <functional>

class TCvtAppCmd : public TZAppCmd
{
public:
    using TAppCmdDoneEvent = std::function<void(TCvtAppCmd* ASender)>;

    TCvtAppCmd() = default;
    // A device command still attached is broken without a completion.
    ~TCvtAppCmd() override;

    void UpdateStatus() override;
    // Breaks the device command (a queued one ends with E_ABORT) and completes at once; a later
    // completion from the dispatcher does not arrive.
    void BreakCmd() override;
    QString GetStatusText(bool AForMsgBox) const override;

    // Converter-handle starters.
    void CvtOpen(TCvtHandle* ACvtH);
    void StartCvtOpen(TCvtHandle* ACvtH);
    void StartSetCvtFirmware(TCvtHandle* ACvtH, const uint8_t* AData, uint32_t ASize);
    void StartSetCtrFirmware(TCvtHandle* ACvtH, uint32_t ACtrId, const uint8_t* AData, uint32_t ASize,
                             const QByteArray& AInfoStr);
    void StartSetCtrAddress(TCvtHandle* ACvtH, uint32_t ACtrId, uint8_t ANewAddress, TCtrModel AModel);
    void StartOpenDoor(TCvtHandle* ACvtH, uint8_t ACtrAddress, bool AExit, uint32_t ACtrId, TCtrModel AModel);
    void StartSetLockDoorMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, uint16_t ASetTime1,
                              uint16_t ASetTime2);
    void CvtSetOldEmergOpenMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn);
    void CvtSetFireMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn);
    void CvtSetEvacuationMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn);
    void CvtSetSecurityMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn);
    void CvtSetAlarmMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn);
    void CvtSetEcPower(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn);
    void CvtSetCtrMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, TCtrMode AMode);
    void CvtSyncClock(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId);

    // Controller-handle starters.
    void CtrOpen(TCtrHandle* ACtrH);
    void StartSetAddress(TCtrHandle* ACtrH, uint8_t ANewAddress);
    void StartGetCtrMode(TCtrHandle* ACtrH);
    void StartSetCtrMode(TCtrHandle* ACtrH, TCtrMode AMode);
    void StartSetOldEmergOpen(TCtrHandle* ACtrH, bool AOn);
    void StartGetEcState(TCtrHandle* ACtrH);
    void StartGetCtrConfig(TCtrHandle* ACtrH);
    void StartSetCtrConfig(TCtrHandle* ACtrH, const uint8_t* AData, uint32_t ASize);
    void StartReadInfoLines(TCtrHandle* ACtrH);
    void StartExtAsk(TCtrHandle* ACtrH);
    void StartSyncClock(TCtrHandle* ACtrH);
    void StartReadCtrMemory(TCtrHandle* ACtrH, uint32_t ABanks);
    // A parameter command carrying AItems for the groups AGroups. It fails with the reason when the
    // device layer passed over a group it was asked for and left the group's items pending.
    void StartReadCtrParams(TCtrHandle* ACtrH, uint32_t AGroups, TCtrParamItems AItems);
    void StartWriteCtrParams(TCtrHandle* ACtrH, uint32_t AGroups, TCtrParamItems AItems);
    void StartReadEvents(TCtrHandle* ACtrH, int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx);

    // What a parameter command read or confirmed, for its completion handler; null for another
    // command and for one broken before the converter thread ended it.
    const TCtrParamItems* ParamsDone() const { return m_oParamsDone ? &*m_oParamsDone : nullptr; }

    TAppCmdDoneEvent FOnCmdDone;
    // Asked when the device command succeeded, before the outcome is reported: a failure it returns
    // (work the device passed over without sending it) becomes the command's status.
    std::function<HRESULT()> FCheckDone;
    // The device command while it runs (the dispatcher owns it); null after completion.
    TDDCvtCmd* m_oCvtCmd = nullptr;
    TCvtHandle* m_pCvtH = nullptr;
    bool m_fAutoCmd = false;
    bool m_fOpenTab = false;
    QString m_sStatus;

protected:
    // AEnded: the converter thread has ended the command (its completion), so what it carries back is
    // complete and no longer written.
    void CmdDone(TDDCvtCmd* ASender, bool AEnded);
    // Takes over what an ended parameter command carries back; its failure for a group passed over.
    HRESULT TakeParamsResult(TDDCvtCmd& ACmd);

    std::optional<TCtrParamItems> m_oParamsDone;
    // Follows the device command a handle has just started; AKeepName keeps a name set before.
    void Started(TCvtHandle* AHandle, TDDCvtCmd* ACmd, bool AKeepName = false);
    TDDCmdDoneEvent DoneHandler();
};
