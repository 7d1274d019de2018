// The connection page's device handles: finding, making and releasing the page's converter and
// controller handles, and copying a controller record's settings into its live controller object.
#include "main_window/connection_page/uConnectPgHandles.h"

#include "controller_work/uCtrTabWork.h"
#include "foundation/uException.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace {

// The order of the page's converter handles: port type (ordinal), then port name (code units).
int CompareCvtHPort(TPortType AType1, const QString& AName1, TPortType AType2, const QString& AName2)
{
    // Searching and inserting both depend on this one order. Names compare by code unit, so
    // "COM10" comes before "COM2", and "COM3" and "com3" count as two ports.
    if (AType1 != AType2)
        return int(AType1) < int(AType2) ? -1 : 1;
    return AName1.compare(AName2, Qt::CaseSensitive);
}

} // namespace

// ---- TConnCtrH ---------------------------------------------------------------------------------------

TConnCtrH::TConnCtrH(TCtrHandle* AHandle, TCtrInfo* ACtrI, const TDispatcherOf& ADispatcher)
    : m_oCtrH(AHandle), m_pCtrI(ACtrI), m_rDispatcher(ADispatcher)
{
    // The record now keeps this object's address, so the entry must stay where it is; the lists
    // hold it by pointer for that reason.
    m_pCtrI->AddNotifyHandler<&TConnCtrH::CtrInfoChange>(this);
}

TConnCtrH::~TConnCtrH()
{
    // A null record means DropStale found it gone from the document, and there is nothing left to
    // unsubscribe from.
    if (m_pCtrI)
        m_pCtrI->RemoveNotifyHandler(this);
    if (TDevDispatcher* pDisp = m_oCtrH ? m_rDispatcher() : nullptr)
        pDisp->DestroyCtrHandle(m_oCtrH);
}

uint32_t TConnCtrH::CtrId() const
{
    // The id comes from the handle and not from the record, so sorting and searching never touch
    // m_pCtrI.
    return TCtrLink(m_oCtrH).Status().nCtrId;
}

void TConnCtrH::CtrInfoChange(TSimpleNotifier*)
{
    // One notification can carry both flags, so each is tested on its own.
    if (m_pCtrI->m_nU.Contains(TCtrIUFlag::ciufEvLogEnable))
        UpdateCtrEvReadIdx();
    if (m_pCtrI->m_nU.Contains(TCtrIUFlag::ciufOptions))
        UpdateCtrOptions();
}

void TConnCtrH::UpdateCtrEvReadIdx()
{
    ::UpdateCtrEvReadIdx(m_oCtrH, *m_pCtrI);
}

void TConnCtrH::UpdateCtrOptions()
{
    ::UpdateCtrOptions(m_oCtrH, *m_pCtrI);
}

// ---- TConnCvtH ---------------------------------------------------------------------------------------

bool TConnCvtH::SearchCtr(uint32_t ACtrId, int& VFoundIdx) const
{
    // With ids 3, 7, 9, searching 7 gives index 1 and true, 8 gives index 2 and false. For 10 the
    // result is the end, index 3, which must be ruled out before it is dereferenced.
    const auto it = std::lower_bound(m_oCtrs.begin(), m_oCtrs.end(), ACtrId,
                                     [](const std::unique_ptr<TConnCtrH>& p, uint32_t AId) { return p->CtrId() < AId; });
    VFoundIdx = int(it - m_oCtrs.begin());
    return it != m_oCtrs.end() && (*it)->CtrId() == ACtrId;
}

TCtrHandle* TConnCvtH::GetCtrById(uint32_t ACtrId) const
{
    int nIdx;
    return SearchCtr(ACtrId, nIdx) ? m_oCtrs[size_t(nIdx)]->m_oCtrH : nullptr;
}

// ---- the set ----------------------------------------------------------------------------------------

TConnDevHandles::TConnDevHandles(TDispatcherOf ADispatcher, TCvtHandleMessageEvent AOnCvtMessage,
                                 TCtrHandleMessageEvent AOnCtrMessage)
    : m_fnDispatcher(std::move(ADispatcher)), m_fnOnCvtMessage(std::move(AOnCvtMessage)),
      m_fnOnCtrMessage(std::move(AOnCtrMessage))
{
}

TDevDispatcher& TConnDevHandles::RunningDispatcher() const
{
    // Only the paths that create a handle come through here; lookups work without a dispatcher,
    // and releasing checks for null instead of throwing.
    TDevDispatcher* pDisp = m_fnDispatcher();
    if (pDisp == nullptr)
        throw Exception(QCoreApplication::translate("TfmConnectPg", "The device dispatcher is not running"));
    return *pDisp;
}

TConnDevHandles::~TConnDevHandles()
{
    Clear();
}

bool TConnDevHandles::SearchCvt(TPortType APortType, const QString& APortName, int& VFoundIdx) const
{
    int nLo = 0;
    int nHi = int(m_oCvtHs.size()) - 1;
    while (nLo <= nHi) {
        const int nMid = (nLo + nHi) / 2;
        const TDispCvt* pCvt = m_oCvtHs[size_t(nMid)]->Cvt();
        // A negative result means the middle entry sorts before the wanted port. Each entry in the
        // list must have its converter handle, because Cvt() is used unchecked.
        const int c = CompareCvtHPort(pCvt->PortType(), pCvt->PortName(), APortType, APortName);
        if (c == 0) {
            VFoundIdx = nMid;
            return true;
        }
        if (c < 0)
            nLo = nMid + 1;
        else
            nHi = nMid - 1;
    }
    // On a miss this is the place that keeps the list sorted, and CvtByPort inserts there. An
    // empty list skips the loop and gives 0.
    VFoundIdx = nLo;
    return false;
}

TConnCvtH* TConnDevHandles::CvtByPort(TPortType APortType, const QString& APortName, bool ACanCreate,
                                      TCvtModel AModel)
{
    int nIdx;
    if (SearchCvt(APortType, APortName, nIdx))
        return m_oCvtHs[size_t(nIdx)].get();
    if (!ACanCreate)
        return nullptr;
    // Asked for before anything is made, so the error leaves the set as it was.
    TDevDispatcher& rDisp = RunningDispatcher();
    auto oCvtH = std::make_unique<TConnCvtH>();
    oCvtH->m_oCvtH = rDisp.CreateCvtHandle(
        APortType, APortName, m_fnOnCvtMessage, AModel);
    // TConnCvtH does not release its converter handle, so a failed insert has to. The insert can
    // fail only while the vector grows, before the pointer is moved, so oCvtH still owns the entry
    // in the catch.
    try {
        m_oCvtHs.insert(m_oCvtHs.begin() + nIdx, std::move(oCvtH));
    } catch (...) {
        rDisp.DestroyCvtHandle(oCvtH->m_oCvtH);
        throw;
    }
    return m_oCvtHs[size_t(nIdx)].get();
}

TConnCvtH* TConnDevHandles::CvtByCtrId(uint32_t ACtrId)
{
    // No document, an unknown id and a controller without a port all give null, and the lookup
    // never creates a handle.
    const TCtrInfo* pCtrI = g_pDbDoc ? g_pDbDoc->GetCtrInfo(ACtrId) : nullptr;
    if (pCtrI == nullptr || pCtrI->m_pPort == nullptr)
        return nullptr;
    return CvtByPort(pCtrI->m_pPort->m_nPortType, pCtrI->m_pPort->m_sPortName, false);
}

TCtrHandle* TConnDevHandles::CtrHandleByCtrId(uint32_t ACtrId)
{
    TConnCvtH* pCvtH = CvtByCtrId(ACtrId);
    return pCvtH ? pCvtH->GetCtrById(ACtrId) : nullptr;
}

TCtrHandle* TConnDevHandles::OpenCtr(TConnCvtH* ACvtH, TCtrInfo* ACtrI)
{
    int nIdx;
    if (ACvtH->SearchCtr(ACtrI->Id(), nIdx))
        return ACvtH->m_oCtrs[size_t(nIdx)]->m_oCtrH;
    TDevDispatcher& rDisp = RunningDispatcher();
    TCtrHandle* pH = rDisp.CreateCtrHandle(
        ACvtH->Cvt(), ACtrI->Id(), ACtrI->Model(),
        m_fnOnCtrMessage, nullptr);
    std::unique_ptr<TConnCtrH> oCtrH;
    // Until a TConnCtrH exists nobody owns pH, so a failure here must give it back. Once the entry
    // is built its destructor does that, which is why the insert below stands outside the try.
    try {
        ACtrI->InitCurrentEventLog();
        // The converter is switched on before its controller; when the controller is already
        // enabled, neither is touched.
        if (!pH->m_pCtr->Enabled()) {
            ACvtH->Cvt()->SetEnabled(true);
            pH->m_pCtr->SetEnabled(true);
        }
        oCtrH = std::make_unique<TConnCtrH>(pH, ACtrI, m_fnDispatcher);
    } catch (...) {
        rDisp.DestroyCtrHandle(pH);
        throw;
    }
    ACvtH->m_oCtrs.insert(ACvtH->m_oCtrs.begin() + nIdx, std::move(oCtrH));
    return pH;
}

bool TConnDevHandles::CloseCtr(uint32_t ACtrId, TConnCvtH* ACvtH)
{
    // This lookup goes through the document, so for a controller the document no longer knows the
    // caller has to pass the converter entry.
    if (ACvtH == nullptr)
        ACvtH = CvtByCtrId(ACtrId);
    if (ACvtH == nullptr)
        return false;
    int nIdx;
    if (!ACvtH->SearchCtr(ACtrId, nIdx))
        return false;
    // Taken out first: releasing the handle may call back into the page.
    std::unique_ptr<TConnCtrH> oCtrH = std::move(ACvtH->m_oCtrs[size_t(nIdx)]);
    // The move left a null in the slot, which a SearchCtr called during the release would
    // dereference.
    ACvtH->m_oCtrs.erase(ACvtH->m_oCtrs.begin() + nIdx);
    oCtrH.reset();
    return true;
}

void TConnDevHandles::CloseCvt(TPortType APortType, const QString& APortName)
{
    int nIdx;
    if (!SearchCvt(APortType, APortName, nIdx))
        return;
    // The entry leaves the set before anything is released. Its controllers then go one by one
    // from the last, each off the list before its destructor runs, and the converter handle goes
    // after all of them.
    std::unique_ptr<TConnCvtH> oCvtH = std::move(m_oCvtHs[size_t(nIdx)]);
    m_oCvtHs.erase(m_oCvtHs.begin() + nIdx);
    while (!oCvtH->m_oCtrs.empty()) {
        std::unique_ptr<TConnCtrH> oCtrH = std::move(oCvtH->m_oCtrs.back());
        oCvtH->m_oCtrs.pop_back();
    }
    TCvtHandle* pH = oCvtH->m_oCvtH;
    oCvtH->m_oCvtH = nullptr;
    oCvtH.reset();
    if (TDevDispatcher* pDisp = pH != nullptr ? m_fnDispatcher() : nullptr)
        pDisp->DestroyCvtHandle(pH);
}

void TConnDevHandles::Clear()
{
    // Without the dispatcher its handles are gone with it: only the entries are left to drop.
    if (m_fnDispatcher() == nullptr) {
        // The entries' destructors still unsubscribe from their records here; they just find no
        // dispatcher to give a handle to.
        m_oCvtHs.clear();
        return;
    }
    // The loop ends only because each CloseCvt finds and removes the last entry, so the list must
    // be sorted as SearchCvt expects.
    while (!m_oCvtHs.empty()) {
        const TDispCvt* pCvt = m_oCvtHs.back()->Cvt();
        CloseCvt(pCvt->PortType(), pCvt->PortName());
    }
}

void TConnDevHandles::DropStale()
{
    bool fAny = false;
    for (const auto& pCvtH : m_oCvtHs)
        fAny = fAny || !pCvtH->m_oCtrs.empty();
    if (!fAny)
        return;
    // Compared only: a record the document let go is never read.
    QSet<const TCtrInfo*> aAlive;
    // Without a document the set stays empty and every controller handle is let go; the converter
    // handles remain open.
    if (g_pDbDoc)
        for (const TCtrInfo* p : std::as_const(g_pDbDoc->m_oCtrMap))
            aAlive.insert(p);
    // The inner loop runs backwards so that an erase does not shift entries still to be checked.
    // Its index is tested before it is decremented: for two entries the body sees 1, then 0, and
    // an empty list is skipped.
    for (const auto& pCvtH : m_oCvtHs)
        for (size_t i = pCvtH->m_oCtrs.size(); i-- > 0;) {
            TConnCtrH* pCtrH = pCvtH->m_oCtrs[i].get();
            if (aAlive.contains(pCtrH->m_pCtrI))
                continue;
            // Cleared before the erase, because the entry's destructor would otherwise unsubscribe
            // from a record that may no longer exist.
            pCtrH->m_pCtrI = nullptr;
            pCvtH->m_oCtrs.erase(pCvtH->m_oCtrs.begin() + std::ptrdiff_t(i));
        }
}
