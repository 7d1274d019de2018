#include "devices/uCvtAppCmd.h"

TCvtAppCmd::~TCvtAppCmd()
{
    if (m_oCvtCmd != nullptr) {
        m_oCvtCmd->FOnCmdDone = nullptr;
        if (m_oCvtCmd->m_pCvt != nullptr)
            m_oCvtCmd->m_pCvt->BreakCmd(m_oCvtCmd);
        m_oCvtCmd = nullptr;
    }
}

TDDCmdDoneEvent TCvtAppCmd::DoneHandler()
{
    return [this](TDDCvtCmd* ASender) { CmdDone(ASender); };
}

void TCvtAppCmd::StartCvt(TCvtHandle* ACvtH, uint8_t AKind, int64_t A0, int64_t A1, int64_t A2, int64_t A3,
                          const uint8_t* AData, uint32_t ASize, const QByteArray& AText, bool AKeepName)
{
    m_pCvtH = ACvtH;
    m_oCvtCmd = ACvtH->m_pCvt->StartCmd(DoneHandler(), AKind, A0, A1, A2, A3, AData, ASize, AText);
    if (!AKeepName || m_sCmdName.isEmpty())
        m_sCmdName = m_oCvtCmd->GetCmdTitle();
}

void TCvtAppCmd::StartCtr(TCtrHandle* ACtrH, TController::TCmdKind AKind, int64_t A0, int64_t A1, int64_t A2,
                          const uint8_t* AData, uint32_t ASize)
{
    m_pCvtH = ACtrH;
    m_oCvtCmd = ACtrH->m_pCtr->StartCmd(DoneHandler(), AKind, A0, A1, A2, 0, AData, ASize);
    m_sCmdName = m_oCvtCmd->GetCmdTitle();
}

void TCvtAppCmd::CmdDone(TDDCvtCmd* ASender)
{
    AddRef();
    struct TFinally
    {
        TCvtAppCmd* p;
        ~TFinally()
        {
            p->m_oCvtCmd = nullptr;
            p->ReleaseRef();
        }
    } oFinally{this};
    m_hrStatus = ASender != nullptr ? ASender->Status() : E_ABORT;
    m_fStatusChanged = true;
    CallAppCmdDone();
    if (FOnCmdDone)
        FOnCmdDone(this);
}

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
    if (m_hrStatus == E_PENDING && !m_sStatus.isEmpty())
        s += (AForMsgBox ? QStringLiteral("\r\n") : QStringLiteral(": ")) + m_sStatus;
    return s;
}

void TCvtAppCmd::BreakCmd()
{
    TDDCvtCmd* p = m_oCvtCmd;
    if (p == nullptr)
        return;
    if (p->m_pCvt != nullptr)
        p->m_pCvt->BreakCmd(p);
    // The dispatcher will not call back; the completion runs now, once.
    p->FOnCmdDone = nullptr;
    CmdDone(p);
}

// Converter-handle starters --------------------------------------------------------------------------

void TCvtAppCmd::CvtOpen(TCvtHandle* ACvtH)
{
    StartCvt(ACvtH, CvtCmdKind::Connect);
}

void TCvtAppCmd::StartCvtOpen(TCvtHandle* ACvtH)
{
    ACvtH->m_pCvt->SetEnabled(true);
    StartCvt(ACvtH, CvtCmdKind::Connect);
}

void TCvtAppCmd::StartSetCvtFirmware(TCvtHandle* ACvtH, const uint8_t* AData, uint32_t ASize)
{
    StartCvt(ACvtH, CvtCmdKind::UpdateCvtFw, 0, 0, 0, 0, AData, ASize);
}

void TCvtAppCmd::StartSetCtrFirmware(TCvtHandle* ACvtH, uint32_t ACtrId, const uint8_t* AData, uint32_t ASize,
                                     const QByteArray& AInfoStr)
{
    StartCvt(ACvtH, CvtCmdKind::UpdateCtrFw, ACtrId, 0, 0, 0, AData, ASize, AInfoStr, true);
}

void TCvtAppCmd::StartSetCtrAddress(TCvtHandle* ACvtH, uint32_t ACtrId, uint8_t ANewAddress, TCtrModel AModel)
{
    StartCvt(ACvtH, CvtCmdKind::SetCtrAddr, ACtrId, ANewAddress, int64_t(AModel));
}

void TCvtAppCmd::StartOpenDoor(TCvtHandle* ACvtH, int32_t ACtrAddress, bool AExit, uint32_t ACtrId, TCtrModel AModel)
{
    StartCvt(ACvtH, CvtCmdKind::OpenDoor, AExit, ACtrAddress & 0xFF, ACtrId, int64_t(AModel));
}

void TCvtAppCmd::StartSetLockDoorMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, uint16_t ASetTime1,
                                      uint16_t ASetTime2)
{
    StartCvt(ACvtH, CvtCmdKind::LockDoor, ACtrAddress & 0xFF, ACtrId, ASetTime1, ASetTime2);
}

void TCvtAppCmd::CvtSetOldEmergOpenMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    StartCvt(ACvtH, CvtCmdKind::OldEmergOpen, ACtrAddress & 0xFF, ACtrId, AOn);
}

void TCvtAppCmd::CvtSetFireMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    StartCvt(ACvtH, CvtCmdKind::FireMode, ACtrAddress & 0xFF, ACtrId, AOn);
}

void TCvtAppCmd::CvtSetEvacuationMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    StartCvt(ACvtH, CvtCmdKind::Evacuation, ACtrAddress & 0xFF, ACtrId, AOn);
}

void TCvtAppCmd::CvtSetSecurityMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    StartCvt(ACvtH, CvtCmdKind::SecurityMode, ACtrAddress & 0xFF, ACtrId, AOn);
}

void TCvtAppCmd::CvtSetAlarmMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    StartCvt(ACvtH, CvtCmdKind::AlarmMode, ACtrAddress & 0xFF, ACtrId, AOn);
}

void TCvtAppCmd::CvtSetEcPower(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, bool AOn)
{
    StartCvt(ACvtH, CvtCmdKind::EcPower, ACtrAddress & 0xFF, ACtrId, AOn);
}

void TCvtAppCmd::CvtSetCtrMode(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId, TCtrMode AMode)
{
    StartCvt(ACvtH, CvtCmdKind::CtrMode, ACtrAddress & 0xFF, ACtrId, int64_t(AMode));
}

void TCvtAppCmd::CvtSyncClock(TCvtHandle* ACvtH, int32_t ACtrAddress, uint32_t ACtrId)
{
    StartCvt(ACvtH, CvtCmdKind::SyncClock, ACtrAddress & 0xFF, ACtrId);
}

// Controller-handle starters -------------------------------------------------------------------------

using K = TController::TCmdKind;

void TCvtAppCmd::CtrOpen(TCtrHandle* ACtrH)
{
    ACtrH->m_pCtr->SetEnabled(true);
    StartCtr(ACtrH, K::cConnect);
}

void TCvtAppCmd::StartSetAddress(TCtrHandle* ACtrH, uint8_t ANewAddress)
{
    StartCtr(ACtrH, K::cSetAddress, ANewAddress);
}

void TCvtAppCmd::StartGetCtrMode(TCtrHandle* ACtrH)
{
    StartCtr(ACtrH, K::cGetCtrMode);
}

void TCvtAppCmd::StartSetCtrMode(TCtrHandle* ACtrH, TCtrMode AMode)
{
    StartCtr(ACtrH, K::cSetCtrMode, int64_t(AMode));
}

void TCvtAppCmd::StartSetOldEmergOpen(TCtrHandle* ACtrH, bool AOn)
{
    StartCtr(ACtrH, K::cSetOldEmergOpen, AOn);
}

void TCvtAppCmd::StartGetEcState(TCtrHandle* ACtrH)
{
    StartCtr(ACtrH, K::cGetEcState);
}

void TCvtAppCmd::StartGetCtrConfig(TCtrHandle* ACtrH)
{
    StartCtr(ACtrH, K::cGetCtrConfig);
}

void TCvtAppCmd::StartSetCtrConfig(TCtrHandle* ACtrH, const uint8_t* AData, uint32_t ASize)
{
    StartCtr(ACtrH, K::cSetCtrConfig, 0, 0, 0, AData, ASize);
}

void TCvtAppCmd::StartReadInfoLines(TCtrHandle* ACtrH)
{
    StartCtr(ACtrH, K::cGetInfoLines);
}

void TCvtAppCmd::StartExtAsk(TCtrHandle* ACtrH)
{
    StartCtr(ACtrH, K::cExtAsk);
}

void TCvtAppCmd::StartSyncClock(TCtrHandle* ACtrH)
{
    StartCtr(ACtrH, K::cSyncClock);
}

void TCvtAppCmd::StartReadCtrMemory(TCtrHandle* ACtrH, uint32_t ABanks)
{
    StartCtr(ACtrH, K::cReadCtrMemory, ABanks);
}

void TCvtAppCmd::StartReadCtrParams(TCtrHandle* ACtrH, uint32_t AMask)
{
    StartCtr(ACtrH, K::cReadCtrParams, AMask);
}

void TCvtAppCmd::StartWriteCtrParams(TCtrHandle* ACtrH, uint32_t AMask)
{
    StartCtr(ACtrH, K::cWriteCtrParams, AMask);
}

void TCvtAppCmd::StartReadEvents(TCtrHandle* ACtrH, int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx)
{
    StartCtr(ACtrH, K::cReadEvents, AIdx, ACount, AUpdateEvRdIdx);
}
