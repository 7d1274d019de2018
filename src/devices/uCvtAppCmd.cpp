/*
 * Runs one device command as an application command. A starter queues the work through a handle's
 * typed command with DoneHandler as its completion, and Started keeps the returned device command
 * so that UpdateStatus can poll its progress. The run ends in CmdDone, reached either from the
 * dispatcher's completion or directly from BreakCmd; it settles the final status, tells the
 * listeners and lets go of the device command. A non-null m_oCvtCmd therefore means that a command
 * is still attached.
 */
#include "devices/uCvtAppCmd.h"

TCvtAppCmd::~TCvtAppCmd()
{
    // The completion lambda holds a bare this, so it is cleared before the break; otherwise
    // breaking could call into an object being destroyed.
    if (m_oCvtCmd != nullptr) {
        m_oCvtCmd->FOnCmdDone = nullptr;
        if (m_oCvtCmd->m_pCvt != nullptr)
            m_oCvtCmd->m_pCvt->BreakCmd(m_oCvtCmd);
        m_oCvtCmd = nullptr;
    }
}

// The lambda takes no reference on this object, so whoever drops the device command early must
// clear its FOnCmdDone. It passes true because a completion from the dispatcher means the
// converter thread has finished.
TDDCmdDoneEvent TCvtAppCmd::DoneHandler()
{
    return [this](TDDCvtCmd* ASender) { CmdDone(ASender, true); };
}

void TCvtAppCmd::Started(TCvtHandle* AHandle, TDDCvtCmd* ACmd, bool AKeepName)
{
    m_pCvtH = AHandle;
    m_oCvtCmd = ACmd;
    // Without AKeepName, or with no name set yet, the device command's own title becomes the name.
    if (!AKeepName || m_sCmdName.isEmpty())
        m_sCmdName = m_oCvtCmd->GetCmdTitle();
}

// Gives S_OK for a command of another kind and for a parameter command that carried no items,
// leaving m_oParamsDone as it was.
HRESULT TCvtAppCmd::TakeParamsResult(TDDCvtCmd& ACmd)
{
    auto* p = std::get_if<TCtrParamsArgs>(&ACmd.m_oArgs);
    if (p == nullptr || !p->oItems)
        return S_OK;
    m_oParamsDone = std::move(p->oItems);
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    p->oItems.reset();
    return p->nPassedOver;
}

void TCvtAppCmd::CmdDone(TDDCvtCmd* ASender, bool AEnded)
{
    // A handler may release the last outside reference; this one keeps the object alive until the
    // function is left.
    AddRef();
    struct TFinally
    {
        TCvtAppCmd* p;
        ~TFinally()
        {
            // Cleared on leaving, so handlers can still read the device command, and before
            // ReleaseRef, which may run the destructor: that would otherwise break a command
            // already ended.
            p->m_oCvtCmd = nullptr;
            p->ReleaseRef();
        }
    } oFinally{this};
    m_hrStatus = ASender != nullptr ? ASender->Status() : E_ABORT;
    // Items are taken only from an ended command, since the converter thread could still be
    // writing them after a break.
    const HRESULT nPassedOver = ASender != nullptr && AEnded ? TakeParamsResult(*ASender) : S_OK;
    // A group the device layer passed over (and left pending) was not sent: no success.
    if (m_hrStatus >= 0 && nPassedOver < 0)
        m_hrStatus = nPassedOver;
    // Only a negative answer replaces the status: with S_OK from the device and S_FALSE (1) from
    // the check, S_OK stays.
    if (m_hrStatus >= 0 && FCheckDone) {
        const HRESULT nCheck = FCheckDone();
        if (nCheck < 0)
            m_hrStatus = nCheck;
    }
    // Set once the status is final, before either notification, so listeners see the outcome.
    m_fStatusChanged = true;
    CallAppCmdDone();
    // A copy: a handler detaches itself (its owner's command list) while it runs.
    if (const TAppCmdDoneEvent fn = FOnCmdDone)
        fn(this);
}

// Polled while the command runs; it raises m_fStatusChanged on a difference and never clears it
// here.
void TCvtAppCmd::UpdateStatus()
{
    if (m_oCvtCmd == nullptr)
        return;
    const int32_t nPos = m_oCvtCmd->m_nCurrent.load();
    const int32_t nMax = m_oCvtCmd->m_nTotal.load();
    if (nPos != m_nPos || nMax != m_nMax) {
        m_nPos = nPos;
        m_nMax = nMax;
        m_fStatusChanged = true;
    }
    if (m_oCvtCmd->m_pCvt != nullptr) {
        // The converter's change id spares rebuilding the text on each poll: it is fetched only
        // when the id differs from the last one seen.
        const uint32_t nChgId = m_oCvtCmd->m_pCvt->CmdStatusChgId();
        if (nChgId != m_nStatusChgId) {
            m_nStatusChgId = nChgId;
            m_sStatus = m_oCvtCmd->m_pCvt->GetCmdStatusText(m_oCvtCmd);
            m_fStatusChanged = true;
        }
    }
}

QString TCvtAppCmd::GetStatusText(bool AForMsgBox) const
{
    QString s = TZAppCmd::GetStatusText(AForMsgBox);
    // m_sStatus is not emptied on completion, so the pending test keeps old progress text out of a
    // final result. Base text "A" with progress "B" reads "A: B", or two lines in a message box.
    if (m_hrStatus == E_PENDING && !m_sStatus.isEmpty())
        s += (AForMsgBox ? QStringLiteral("\r\n") : QStringLiteral(": ")) + m_sStatus;
    return s;
}

void TCvtAppCmd::BreakCmd()
{
    // Does nothing once completed, as CmdDone has cleared the member.
    TDDCvtCmd* p = m_oCvtCmd;
    if (p == nullptr)
        return;
    if (p->m_pCvt != nullptr)
        p->m_pCvt->BreakCmd(p);
    // The dispatcher will not call back; the completion runs now, once.
    p->FOnCmdDone = nullptr;
    // A result the thread set (never the break's) means the thread has ended it.
    CmdDone(p, p->Status() >= 0);
}

// Converter-handle starters: each goes through the handle's typed command of the same name.

void TCvtAppCmd::CvtOpen(TCvtHandle* ACvtH)
{
    Started(ACvtH, ACvtH->Connect(DoneHandler()));
}

void TCvtAppCmd::StartCvtOpen(TCvtHandle* ACvtH)
{
    // Unlike CvtOpen, this enables the converter before connecting.
    ACvtH->m_pCvt->SetEnabled(true);
    Started(ACvtH, ACvtH->Connect(DoneHandler()));
}

void TCvtAppCmd::StartSetCvtFirmware(TCvtHandle* ACvtH, const uint8_t* AData, uint32_t ASize)
{
    Started(ACvtH, ACvtH->SetCvtFirmware(AData, ASize, DoneHandler()));
}

void TCvtAppCmd::StartSetCtrFirmware(TCvtHandle* ACvtH, uint32_t ACtrId, const uint8_t* AData, uint32_t ASize,
                                     const QByteArray& AInfoStr)
{
    // The one starter that keeps a name the caller set beforehand.
    Started(ACvtH, ACvtH->SetCtrFirmware(ACtrId, AData, ASize, AInfoStr, DoneHandler()), true);
}

void TCvtAppCmd::StartSetCtrAddress(TCvtHandle* ACvtH, uint32_t ACtrId, uint8_t ANewAddress, TCtrModel AModel)
{
    // The handle takes the model before the new address, the reverse of this starter's order.
    Started(ACvtH, ACvtH->SetCtrAddress(ACtrId, AModel, ANewAddress, DoneHandler()));
}

void TCvtAppCmd::StartOpenDoor(TCvtHandle* ACvtH, uint8_t ACtrAddress, bool AExit, uint32_t ACtrId, TCtrModel AModel)
{
    Started(ACvtH, ACvtH->OpenDoor(ACtrAddress, AExit, ACtrId, AModel, DoneHandler()));
}

void TCvtAppCmd::StartSetLockDoorMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, uint16_t ASetTime1,
                                      uint16_t ASetTime2)
{
    Started(ACvtH, ACvtH->SetLockDoor(ACtrAddress, ACtrId, ASetTime1, ASetTime2, DoneHandler()));
}

void TCvtAppCmd::CvtSetOldEmergOpenMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    Started(ACvtH, ACvtH->SetOldEmergOpen(ACtrAddress, ACtrId, AOn, DoneHandler()));
}

void TCvtAppCmd::CvtSetFireMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    Started(ACvtH, ACvtH->SetFireMode(ACtrAddress, ACtrId, AOn, DoneHandler()));
}

void TCvtAppCmd::CvtSetEvacuationMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    Started(ACvtH, ACvtH->SetEvacuationMode(ACtrAddress, ACtrId, AOn, DoneHandler()));
}

void TCvtAppCmd::CvtSetSecurityMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    Started(ACvtH, ACvtH->SetSecurityMode(ACtrAddress, ACtrId, AOn, DoneHandler()));
}

void TCvtAppCmd::CvtSetAlarmMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    Started(ACvtH, ACvtH->SetAlarmMode(ACtrAddress, ACtrId, AOn, DoneHandler()));
}

void TCvtAppCmd::CvtSetEcPower(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    Started(ACvtH, ACvtH->SetEcPower(ACtrAddress, ACtrId, AOn, DoneHandler()));
}

void TCvtAppCmd::CvtSetCtrMode(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId, TCtrMode AMode)
{
    Started(ACvtH, ACvtH->SetCtrMode(ACtrAddress, ACtrId, AMode, DoneHandler()));
}

void TCvtAppCmd::CvtSyncClock(TCvtHandle* ACvtH, uint8_t ACtrAddress, uint32_t ACtrId)
{
    Started(ACvtH, ACvtH->SyncCtrClock(ACtrAddress, ACtrId, DoneHandler()));
}

// Controller-handle starters, likewise through the controller handle's typed commands.

void TCvtAppCmd::CtrOpen(TCtrHandle* ACtrH)
{
    // The controller is enabled first, then connected through its own handle.
    ACtrH->m_pCtr->SetEnabled(true);
    Started(ACtrH, ACtrH->Connect(DoneHandler()));
}

void TCvtAppCmd::StartSetAddress(TCtrHandle* ACtrH, uint8_t ANewAddress)
{
    Started(ACtrH, ACtrH->SetAddress(ANewAddress, DoneHandler()));
}

void TCvtAppCmd::StartGetCtrMode(TCtrHandle* ACtrH)
{
    Started(ACtrH, ACtrH->GetCtrMode(DoneHandler()));
}

void TCvtAppCmd::StartSetCtrMode(TCtrHandle* ACtrH, TCtrMode AMode)
{
    Started(ACtrH, ACtrH->SetCtrMode(AMode, DoneHandler()));
}

void TCvtAppCmd::StartSetOldEmergOpen(TCtrHandle* ACtrH, bool AOn)
{
    Started(ACtrH, ACtrH->SetOldEmergOpen(AOn, DoneHandler()));
}

void TCvtAppCmd::StartGetEcState(TCtrHandle* ACtrH)
{
    Started(ACtrH, ACtrH->GetEcState(DoneHandler()));
}

void TCvtAppCmd::StartGetCtrConfig(TCtrHandle* ACtrH)
{
    Started(ACtrH, ACtrH->GetCtrConfig(DoneHandler()));
}

void TCvtAppCmd::StartSetCtrConfig(TCtrHandle* ACtrH, const uint8_t* AData, uint32_t ASize)
{
    Started(ACtrH, ACtrH->SetCtrConfig(AData, ASize, DoneHandler()));
}

void TCvtAppCmd::StartReadInfoLines(TCtrHandle* ACtrH)
{
    Started(ACtrH, ACtrH->GetInfoLines(DoneHandler()));
}

void TCvtAppCmd::StartExtAsk(TCtrHandle* ACtrH)
{
    Started(ACtrH, ACtrH->ExtAsk(DoneHandler()));
}

void TCvtAppCmd::StartSyncClock(TCtrHandle* ACtrH)
{
    Started(ACtrH, ACtrH->SyncClock(DoneHandler()));
}

void TCvtAppCmd::StartReadCtrMemory(TCtrHandle* ACtrH, uint32_t ABanks)
{
    // ABanks is a bit mask as described at TReadMemoryArgs: 5 means bank 0 and the events' area.
    Started(ACtrH, ACtrH->ReadCtrMemory(ABanks, DoneHandler()));
}

// AGroups combines ParamGroupBit values; a group numbered 2 contributes 1 << 2 = 4. The items come
// back through ParamsDone.
void TCvtAppCmd::StartReadCtrParams(TCtrHandle* ACtrH, uint32_t AGroups, TCtrParamItems AItems)
{
    // Moved because the items hold both key banks and this by-value copy is not needed afterwards.
    Started(ACtrH, ACtrH->ReadCtrParams(AGroups, std::move(AItems), DoneHandler()));
}

void TCvtAppCmd::StartWriteCtrParams(TCtrHandle* ACtrH, uint32_t AGroups, TCtrParamItems AItems)
{
    Started(ACtrH, ACtrH->WriteCtrParams(AGroups, std::move(AItems), DoneHandler()));
}

void TCvtAppCmd::StartReadEvents(TCtrHandle* ACtrH, int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx)
{
    Started(ACtrH, ACtrH->ReadEvents(AIdx, ACount, AUpdateEvRdIdx, DoneHandler()));
}
