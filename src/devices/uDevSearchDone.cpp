// The device search takes the thread's finished probes into the document.

#include "devices/uDevSearch.h"

#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <algorithm>

namespace {

// What the document needs of a finished probe, copied under the lock so that the document is
// written without holding it.
struct TProbeResult
{
    // Filled by position in ProcessDonePorts, so the order of these fields must match the
    // initializer there.
    TPortType m_nPortType;
    QString m_sPortName;
    HRESULT m_nStatus;
    TCvtModel m_nCvtModel;
    TRdModel m_nRdModel;
    int32_t m_nSn;
    uint32_t m_nFwVersion;
    TDateTime m_dtFwBuild;
    TCvtMode m_nMode;
    int64_t m_nAuthKey;
    QString m_sInfo;
};

} // namespace

// Works in two steps: under the lock it copies the finished probes and flags them as taken, then
// it updates the document from the copies with the lock released.
void TDevSearch::ProcessDonePorts()
{
    using TFlag = TDevScanPort::TCvtScanPortFlag;
    std::vector<TProbeResult> aDone;
    {
        TCSLock oLock(m_oCS);
        if (!m_oTr)
            return;
        for (auto it = m_oTr->m_oDonePorts.rbegin(); it != m_oTr->m_oDonePorts.rend(); ++it) {
            TDevScanPort& r = **it;
            // A taken probe stays in the list until the thread frees it, so a second call in
            // between must not apply its result twice.
            if (r.m_nFlags.Contains(TFlag::cspfDeleted))
                continue;
            r.m_nFlags.Include(TFlag::cspfDeleted);
            aDone.push_back(TProbeResult{r.m_nPortType, r.m_sPortName, r.m_nStatus, r.m_nCvtModel, r.m_nRdModel,
                                         r.m_nSn, r.m_nFwVersion, r.m_dtFwBuild, r.m_nMode, r.m_nAuthKey, r.m_sInfo});
        }
    }
    if (aDone.empty())
        return;
    // The taken probes are freed by the thread whatever happens to the document below.
    struct TCheckOnExit
    {
        TDevSearch* m_pOwner;
        ~TCheckOnExit() { m_pOwner->PostThreadMsg({TDevSearchThread::TCvtSTMsg::cstmCheckScanPorts}); }
    } oCheck{this};

    // oUpd is declared after oCheck and so is destroyed first: the update bracket closes before
    // the thread gets its message, also when an exception leaves the loop.
    TDbDoc& oDoc = Doc();
    TAppSettings& s = Settings();
    TUpdateGuard<TDbDoc> oUpd(oDoc);
    for (const TProbeResult& r : aDone) {
        if (r.m_nStatus == S_OK) {
            if (r.m_nRdModel != TRdModel::rmModelUndef)
                oDoc.SetReaderInfo(r.m_nPortType, r.m_sPortName, r.m_nRdModel, r.m_nSn, r.m_nFwVersion, r.m_dtFwBuild);
            // Not an alternative to the reader branch: a probe that carries both models updates
            // both records.
            if (r.m_nCvtModel != TCvtModel::CvtModelUndef) {
                TCvtPortInfo* pPort = nullptr;
                oDoc.Devs().m_oPortMap.TryGetPort(r.m_nPortType, r.m_sPortName, pPort);
                bool fCreated = false;
                TCvtInfo* pCvt = TakeCvtInfo(pPort, r.m_nCvtModel, r.m_nSn, r.m_nAuthKey, r.m_nFwVersion, r.m_dtFwBuild,
                                             r.m_nMode, &fCreated);
                if (!fCreated)
                    pCvt->SetDeviceInfo(r.m_nFwVersion, r.m_dtFwBuild, r.m_nAuthKey, r.m_nMode, r.m_sInfo);
                // A port without a record gets one already tied to the converter; SetCvt below
                // then serves the new and the existing record alike.
                if (pPort == nullptr)
                    pPort = oDoc.Devs().NewPortInfo(r.m_nPortType, r.m_sPortName, -1, false, false, false, r.m_nAuthKey,
                                                    pCvt);
                pPort->SetCvt(pCvt);
                pPort->SetPresentFlag(true, true, true);
            }
        } else if ((r.m_nStatus == ZR_E_NOANSWER || r.m_nStatus == ZR_E_BADANSWER) && !s.IsNotCvtPort(r.m_sPortName)) {
            // Only a missing or bad answer puts a port on this list; other failures, such as a
            // port that could not be opened, say nothing about the device behind it.
            QStringList& a = s.m_aNotCvtPorts;
            // Inserting at the lower bound keeps the list sorted: with "p1" and "p3" present, "p2"
            // goes in at index 1.
            a.insert(std::lower_bound(a.begin(), a.end(), r.m_sPortName), r.m_sPortName);
            s.SetModifiedFlag(true);
        }
    }
}
