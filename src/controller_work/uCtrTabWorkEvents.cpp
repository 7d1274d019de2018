// The controller tab's device work on events: reading ranges of the ring, appending new events to the
// event log, the upload after a connect in automatic-exit mode, and the handbooks.
#include "controller_work/uCtrEvLogFeed.h"
#include "controller_work/uCtrTabWork.h"

#include "model/uDbTypesCtrInfo.h"

void TCtrTabWork::ReadEvents(int32_t AIdx, int32_t ACount, bool AUpdateEvRdIdx, TCmdDone AOnCmdDone)
{
    StartCmd([&](TCvtAppCmd* C) { C->StartReadEvents(m_oCtrH, AIdx, ACount, AUpdateEvRdIdx); }, std::move(AOnCmdDone),
             true);
}

bool TCtrTabWork::CheckEventLogNew()
{
    return ::CheckEventLogNew(m_oCtrH, *m_pCtrI);
}

void TCtrTabWork::StartUploadLogEvents()
{
    if (m_oCtrH == nullptr)
        return;
    const TCtrStatus st = Live().Status();
    const int32_t nWrite = st.nEvWrIdx, nRingLen = st.nRingLen;
    const int32_t nFrom = m_pCtrI->m_nEvLogIdx;
    const std::optional<int32_t> nCount = EvLogUploadCount(nFrom, nWrite, nRingLen);
    if (!nCount) {
        SetAutoProcessStatus(S_OK);
        return;
    }
    try {
        StartCmd([&](TCvtAppCmd* C) { C->StartReadEvents(m_oCtrH, nFrom, *nCount, false); },
                 [this](TCvtAppCmd* C) { UploadEventsDone(C); }, false, true);
    } catch (...) {
        // The automatic processing would otherwise wait for this controller for ever.
        SetAutoProcessStatus(E_FAIL);
        throw;
    }
}

void TCtrTabWork::UploadEventsDone(TCvtAppCmd* ACmd)
{
    HRESULT nStatus = ACmd->m_hrStatus;
    RemoveCmdHandler(ACmd);
    if (nStatus >= 0 && !CheckEventLogNew())
        nStatus = E_FAIL;
    SetAutoProcessStatus(nStatus);
}

void TCtrTabWork::RefreshHandbook()
{
    m_pCtrI->UpdateHandBook(true);
}
