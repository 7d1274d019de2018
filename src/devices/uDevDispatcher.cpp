// The device dispatcher: converters by port, controller objects by id, handles and the delivery of
// notifications on the main thread.

#include "devices/uDevDispatcher.h"

#include "devices/uDevSettings.h"
#include "foundation/uAppSettings.h"
#include "foundation/uDebugLog.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <algorithm>

// Keeps one converter object per port, with its controller objects by id; the first handle asking
// for one creates it and releasing the last handle closes it. A converter's thread posts a window
// message whose number encodes its slot; the window procedure maps it back to the converter,
// collects its pending notifications and passes them to listeners, finished commands and handles.
// Handles released during that delivery are only blanked; the lists are packed, and whatever has
// no handles left is closed, when the outermost delivery ends. Stored settings are applied before
// a converter starts or a controller is attached.
extern TAppSettings* g_pAppSettings;

namespace {

bool CvtLess(TPortType AType1, const QString& AName1, TPortType AType2, const QString& AName2)
{
    // The type decides first, the name only within one type. The converter list is sorted by this
    // order and searched by bisection, so both must use the same comparison. Being ordinal, it
    // puts COM10 before COM2.
    if (AType1 != AType2)
        return AType1 < AType2;
    // Ordinal comparison of the 16-bit characters: names differing in case are different ports.
    return QStringView(AName1).compare(QStringView(AName2), Qt::CaseSensitive) < 0;
}

void LogDeliveryError(const QString& AMessage)
{
    if (DebugLog().IsLoggable(TLogLevel::llError, TLogComponent::lcCvt))
        DebugLog().AddMsg(TLogMsgType::lmError, QStringLiteral("DevDisp"), AMessage);
}

// Runs one callback of a delivery; a raise is logged and the rest of the batch still gets delivered.
template <class F> void DeliverOne(F&& ACall)
{
    try {
        ACall();
    } catch (const Exception& e) {
        LogDeliveryError(e.Message());
    } catch (const std::exception& e) {
        LogDeliveryError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

TDevDispatcher::TDevDispatcher()
    : m_oWindow(std::make_unique<TMessageWindow>([this](TMessage& AMsg) { WndProc(AMsg); }))
{
    // Without an application settings object the shared device settings stay as they are.
    if (g_pAppSettings != nullptr)
        SetDevSettings(DevSettingsFrom(*g_pAppSettings));
}

TDevDispatcher::~TDevDispatcher()
{
    // The window goes first, so no posted notification can enter WndProc while the converters are
    // being taken down. No close events are raised on this path, unlike in CloseCvt.
    m_oWindow.reset();
    // Each converter stops and waits for its thread before it frees its handles and controllers. Its
    // commands still pending end with E_ABORT here, as when the converter is closed: an application
    // command following one never outlives it. A completion may start a command on any converter,
    // one already completed too (a stopped converter queues it ended): the rounds go on until a round
    // has completed nothing.
    for (auto it = m_oCvtMap.rbegin(); it != m_oCvtMap.rend(); ++it)
        (*it)->Stop(true);
    for (bool fAny = true; fAny;) {
        fAny = false;
        // CompleteDoneCmds stands on the left of the || so that it runs for each converter, even
        // when an earlier one in the round has already completed something.
        for (auto it = m_oCvtMap.rbegin(); it != m_oCvtMap.rend(); ++it)
            fAny = CompleteDoneCmds(it->get()) || fAny;
    }
    // The slots hold plain pointers; the map owns the converters, and their threads were stopped
    // above.
    m_oCvtMap.clear();
    m_aCvtSlots.clear();
}

bool TDevDispatcher::FindCvt(TPortType APortType, const QString& APortName, int& VIdx) const
{
    // The 0 is a dummy search value; the lambda compares with the captured port. VIdx is set in
    // both cases: with COM1 and COM3 of one type open, a search for COM2 returns false and VIdx 1,
    // the place where inserting keeps the order. It is valid only until the list changes.
    const auto it = std::lower_bound(m_oCvtMap.begin(), m_oCvtMap.end(), 0, [&](const auto& p, int) {
        return CvtLess(p->PortType(), p->PortName(), APortType, APortName);
    });
    VIdx = int(it - m_oCvtMap.begin());
    return it != m_oCvtMap.end() && (*it)->PortType() == APortType && (*it)->PortName() == APortName;
}

bool TDevDispatcher::IsCvtOpened(TPortType APortType, const QString& APortName) const
{
    int n;
    return FindCvt(APortType, APortName, n);
}

TDispCvt* TDevDispatcher::GetCvt(TPortType APortType, const QString& APortName) const
{
    int n;
    return FindCvt(APortType, APortName, n) ? m_oCvtMap[size_t(n)].get() : nullptr;
}

bool TDevDispatcher::IsCtrOpened(TDispCvt* ACvt, uint32_t ACtrId) const
{
    return ACvt != nullptr && ACvt->m_oDispCtrMap.count(ACtrId) != 0;
}

TCvtHandle* TDevDispatcher::CreateCvtHandle(TPortType APortType, const QString& APortName,
                                            TCvtHandleMessageEvent AOnMessage, TCvtModel AForceModel)
{
    int nIdx;
    TDispCvt* pCvt;
    if (FindCvt(APortType, APortName, nIdx)) {
        pCvt = m_oCvtMap[size_t(nIdx)].get();
    } else {
        auto oCvt = std::make_unique<TDispCvt>();
        pCvt = oCvt.get();
        // A freed slot is reused before the list grows: with slots 0 and 2 taken and 1 empty, the
        // new converter gets slot 1 and posts message kCvtMsgBase + 1. Slots never move, because
        // the message number is handed to the thread for its whole life.
        const auto itFree = std::find(m_aCvtSlots.begin(), m_aCvtSlots.end(), nullptr);
        const size_t nSlot = size_t(itFree - m_aCvtSlots.begin());
        try {
            if (itFree == m_aCvtSlots.end())
                m_aCvtSlots.push_back(pCvt);
            else
                *itFree = pCvt;
            pCvt->m_nSlotIdx = int32_t(nSlot);
            pCvt->Setup(APortType, APortName,
                        TCvtThread::MakePostNotify(m_oWindow->Handle(), kCvtMsgBase + uint32_t(nSlot)), AForceModel);
            ApplyCvtSettings(pCvt);
            // The hook runs after the settings, so it can override them, and before the thread
            // starts. It must not open or close converters: nIdx was computed earlier and is still
            // used for the insertion below.
            if (m_fnPrepareCvt)
                m_fnPrepareCvt(pCvt);
            m_oCvtMap.insert(m_oCvtMap.begin() + nIdx, std::move(oCvt));
        } catch (...) {
            // If push_back itself failed, the slot was never added and nSlot equals the list's
            // size, hence the check. Otherwise the slot is blanked, so that it does not point to
            // the converter about to be freed.
            if (nSlot < m_aCvtSlots.size())
                m_aCvtSlots[nSlot] = nullptr;
            throw;
        }
        // Started only once the slot and the map both hold the converter, so its first message can
        // be resolved.
        pCvt->Start();
        DoOpenCvt(pCvt);
    }
    try {
        pCvt->m_oHs.push_back(std::make_unique<TCvtHandle>(pCvt, std::move(AOnMessage)));
    } catch (...) {
        // An empty list means that no other handle uses the converter, so it is closed again; one
        // that already had handles stays open.
        if (pCvt->m_oHs.empty())
            CloseCvt(pCvt);
        throw;
    }
    return pCvt->m_oHs.back().get();
}

TCvtHandle* TDevDispatcher::CloneCvtHandle(TCvtHandle* AH, TCvtHandleMessageEvent AOnMessage)
{
    // AH must be a live handle: its converter is then open, and nothing has to be started or
    // announced. The converter owns the new handle, as it does the others.
    TDispCvt* pCvt = AH->m_pCvt;
    pCvt->m_oHs.push_back(std::make_unique<TCvtHandle>(pCvt, std::move(AOnMessage)));
    return pCvt->m_oHs.back().get();
}

void TDevDispatcher::DestroyCvtHandle(TCvtHandle*& oH)
{
    if (oH == nullptr)
        return;
    TDispCvt* pCvt = oH->m_pCvt;
    auto it = std::find_if(pCvt->m_oHs.begin(), pCvt->m_oHs.end(), [&](const auto& p) { return p.get() == oH; });
    // The search above reads oH by reference, so the caller's pointer may be cleared only after
    // it.
    oH = nullptr;
    if (it == pCvt->m_oHs.end())
        return;
    // During a delivery the entry is blanked instead of erased, which keeps the indexes of the
    // running loops valid. The list therefore stays non-empty and the close below waits for Pack2;
    // until then a converter without live handles is just disabled.
    if (m_nDispatching2 > 0) {
        it->reset();
        m_fPack2 = true;
        if (!pCvt->ValidHandleExist())
            pCvt->SetEnabled(false);
    } else {
        pCvt->m_oHs.erase(it);
    }
    if (pCvt->m_oHs.empty())
        CloseCvt(pCvt);
}

TCtrHandle* TDevDispatcher::CreateCtrHandle(TDispCvt* ACvt, uint32_t ACtrId, TCtrModel AModel,
                                            TCtrHandleMessageEvent AOnCtrMessage, TCvtHandleMessageEvent AOnCvtMessage)
{
    TDispCtr* pCtr;
    if (auto it = ACvt->m_oDispCtrMap.find(ACtrId); it != ACvt->m_oDispCtrMap.end()) {
        pCtr = it->second.get();
    } else {
        auto oCtr = std::make_unique<TDispCtr>(ACvt);
        pCtr = oCtr.get();
        try {
            pCtr->Setup(ACtrId, AModel);
            ApplyCtrSettings(pCtr);
            ACvt->m_oDispCtrMap.emplace(ACtrId, std::move(oCtr));
            // Attached last, when the controller is set up and in the map, as this makes it known
            // to the converter.
            ACvt->AttachCtr(pCtr);
        } catch (...) {
            // Erasing the map's entry frees the object; otherwise oCtr still holds it.
            if (auto it = ACvt->m_oDispCtrMap.find(ACtrId); it != ACvt->m_oDispCtrMap.end() && it->second.get() == pCtr)
                ACvt->m_oDispCtrMap.erase(it);
            throw;
        }
        DoOpenCtr(pCtr);
    }
    auto oH = std::make_unique<TCtrHandle>(ACvt, pCtr, std::move(AOnCtrMessage), std::move(AOnCvtMessage));
    TCtrHandle* pH = oH.get();
    try {
        // The controller's list only refers to the handle; the converter's list owns it. If the
        // second insertion fails, the reference is taken back, and a controller left without
        // handles is closed.
        pCtr->m_oHs.push_back(pH);
        ACvt->m_oHs.push_back(std::move(oH));
    } catch (...) {
        pCtr->m_oHs.erase(std::remove(pCtr->m_oHs.begin(), pCtr->m_oHs.end(), pH), pCtr->m_oHs.end());
        if (pCtr->m_oHs.empty())
            CloseCtr(pCtr);
        throw;
    }
    return pH;
}

void TDevDispatcher::DestroyCtrHandle(TCtrHandle*& oH)
{
    if (oH == nullptr)
        return;
    TDispCtr* pCtr = oH->m_pCtr;
    TDispCvt* pCvt = oH->m_pCvt;
    TCtrHandle* pH = oH;
    oH = nullptr;
    auto itCtr = std::find(pCtr->m_oHs.begin(), pCtr->m_oHs.end(), pH);
    auto itCvt = std::find_if(pCvt->m_oHs.begin(), pCvt->m_oHs.end(), [&](const auto& p) { return p.get() == pH; });
    // The controller's reference is blanked before the owning entry frees the handle. Both lists
    // keep their length, so neither object is closed below until Pack2 has run.
    if (m_nDispatching2 > 0) {
        if (itCtr != pCtr->m_oHs.end())
            *itCtr = nullptr;
        if (itCvt != pCvt->m_oHs.end())
            itCvt->reset();
        m_fPack2 = true;
        if (!pCtr->ValidHandleExist())
            pCtr->SetEnabled(false);
        if (!pCvt->ValidHandleExist())
            pCvt->SetEnabled(false);
    } else {
        if (itCtr != pCtr->m_oHs.end())
            pCtr->m_oHs.erase(itCtr);
        if (itCvt != pCvt->m_oHs.end())
            pCvt->m_oHs.erase(itCvt);
    }
    // Closing the converter also closes its controllers and reports them, so the controller is
    // closed separately only when the converter stays.
    if (pCvt->m_oHs.empty())
        CloseCvt(pCvt);
    else if (pCtr->m_oHs.empty())
        CloseCtr(pCtr);
}

void TDevDispatcher::ApplyCvtSettings(TDispCvt* ACvt)
{
    uint32_t nSpeed;
    uint32_t nKey;
    bool fNormal;
    TCtrScanMethod nMethod;
    TCvtScanDevices nDevs;
    uint32_t nRequestTO;
    uint32_t nCheckPeriod;
    // Starts from the converter's current values, so whatever neither the application settings nor
    // the document supplies stays unchanged. Stop bits are not among them and default to 0.
    ACvt->GetParams(nSpeed, nKey, fNormal, nMethod, nDevs, nRequestTO, nCheckPeriod);
    uint8_t nStopBits = 0;
    if (g_pAppSettings != nullptr) {
        nStopBits = g_pAppSettings->m_nCvtStopBits;
        nRequestTO = uint32_t(g_pAppSettings->m_nCvtRequestTO);
        nCheckPeriod = g_pAppSettings->m_nCvtCheckPeriod;
    }
    if (g_pDbDoc != nullptr) {
        TCvtPortInfo* pPort = nullptr;
        if (g_pDbDoc->Devs().m_oPortMap.TryGetPort(ACvt->PortType(), ACvt->PortName(), pPort) && pPort != nullptr &&
            pPort->m_pCvtInfo != nullptr) {
            TCvtInfo* pInfo = pPort->m_pCvtInfo;
            // The speed stored for this thread's own port: the converter's current port is settled only
            // once it is connected, and a speed taken from it then would change and reconnect at once.
            if (pPort->m_nSpeed > 0)
                nSpeed = uint32_t(pPort->m_nSpeed);
            // A stored key of -1 means none is set, and the current key is kept.
            if (pInfo->m_nAuthKey != -1)
                nKey = uint32_t(pInfo->m_nAuthKey);
            fNormal = pInfo->GetUseNormalMode();
            nMethod = pInfo->m_nCtrScanMethod;
            nDevs = pInfo->m_nCtrsScanTypes;
        }
    }
    ACvt->SetParams(nSpeed, nStopBits, nKey, fNormal, nRequestTO, nCheckPeriod);
    ACvt->SetCtrScanParam(nMethod, nDevs);
}

void TDevDispatcher::ApplyCtrSettings(TDispCtr* ACtr)
{
    if (g_pDbDoc == nullptr)
        return;
    const auto it = g_pDbDoc->m_oCtrMap.find(ACtr->m_nCtrId);
    if (it == g_pDbDoc->m_oCtrMap.end() || it.value() == nullptr)
        return;
    const TCtrInfo* pInfo = it.value();
    // The flags are changed together under the converter's lock.
    TCSLock oLock(ACtr->m_pCvt->m_oCS);
    ACtr->m_fOneReader = pInfo->Model() == TCtrModel::ctrmOstrel2Net && pInfo->OneReader();
    ACtr->m_fInvertReaders = pInfo->InvertReaders();
    ACtr->m_fAutoSyncClock = pInfo->AutoSyncClock();
    ACtr->m_fQuickEventPolling = pInfo->QuickEvent();
    if (pInfo->EventLog() && pInfo->m_nEvLogIdx != -1)
        ACtr->m_nEvReadIdx = int16_t(pInfo->m_nEvLogIdx);
}

void TDevDispatcher::UpdateCvtsSettings()
{
    for (const auto& o : m_oCvtMap)
        ApplyCvtSettings(o.get());
}

void TDevDispatcher::UpdateCommonCtrSettings()
{
    // The shared settings are replaced first, so the threads find the new values when they are
    // told to update.
    if (g_pAppSettings != nullptr)
        SetDevSettings(DevSettingsFrom(*g_pAppSettings));
    for (const auto& o : m_oCvtMap)
        o->UpdateThread();
}

void TDevDispatcher::BreakAllCmds()
{
    for (const auto& o : m_oCvtMap)
        o->BreakAllCmds();
}

void TDevDispatcher::CloseCvt(TDispCvt* ACvt)
{
    int nIdx;
    if (!FindCvt(ACvt->PortType(), ACvt->PortName(), nIdx) || m_oCvtMap[size_t(nIdx)].get() != ACvt)
        return;
    // Taken out of the map and the slots before the thread stops. A completion callback then sees
    // the port as closed, a message still queued finds an empty slot, and a repeated call for this
    // converter returns at the check above.
    std::unique_ptr<TDispCvt> oCvt = std::move(m_oCvtMap[size_t(nIdx)]);
    m_oCvtMap.erase(m_oCvtMap.begin() + nIdx);
    if (ACvt->m_nSlotIdx >= 0 && size_t(ACvt->m_nSlotIdx) < m_aCvtSlots.size())
        m_aCvtSlots[size_t(ACvt->m_nSlotIdx)] = nullptr;
    // oCvt frees the converter with its handles and controllers also when a step below raises.
    ACvt->Stop(true);
    CompleteDoneCmds(ACvt);
    for (auto& [nId, oCtr] : ACvt->m_oDispCtrMap)
        DoCloseCtr(oCtr.get());
    DoCloseCvt(ACvt);
}

void TDevDispatcher::CloseCtr(TDispCtr* ACtr)
{
    TDispCvt* pCvt = ACtr->DispCvt();
    std::unique_ptr<TDispCtr> oCtr;
    for (auto it = pCvt->m_oDispCtrMap.begin(); it != pCvt->m_oDispCtrMap.end(); ++it) {
        if (it->second.get() == ACtr) {
            // Removed from the map first, so a callback run below can no longer find this
            // controller by its id; oCtr keeps the object alive for the close event.
            oCtr = std::move(it->second);
            pCvt->m_oDispCtrMap.erase(it);
            break;
        }
    }
    if (!oCtr)
        return;
    ACtr->SetDetachFlag();
    if (!pCvt->DetachCtrWithFlag(kDetachTimeOut)) {
        // The thread is stuck in a request: the object stays alive until the thread has ended.
        LogDeliveryError(QStringLiteral("The converter thread did not release controller ") +
                         CtrIdToStr(ACtr->m_nCtrId) + QStringLiteral(" in time; it is freed with its converter"));
        pCvt->m_oLateCtrs.push_back(std::move(oCtr));
    }
    CompleteDoneCmds(pCvt);
    DoCloseCtr(ACtr);
}

bool TDevDispatcher::CompleteDoneCmds(TDispCvt* ACvt)
{
    for (bool fAny = false;; fAny = true) {
        std::unique_ptr<TCvtCmd> oCmd = ACvt->ExtractDoneCmd();
        if (!oCmd)
            return fAny;
        // Commands of other kinds, or without a handler, are simply freed. A handler must not keep
        // the pointer, since the command is freed at the end of this pass.
        if (auto* p = dynamic_cast<TDDCvtCmd*>(oCmd.get()); p != nullptr && p->FOnCmdDone) {
            const TDDCmdDoneEvent fn = p->FOnCmdDone;
            DeliverOne([&] { fn(p); });
        }
    }
}

void TDevDispatcher::WndProc(TMessage& AMsg)
{
    if (AMsg.Msg >= kCvtMsgBase && AMsg.Msg < kCvtMsgBase + m_aCvtSlots.size())
        ProcessCvtMsg(int32_t(AMsg.Msg - kCvtMsgBase));
}

void TDevDispatcher::ProcessCvtMsg(int32_t ASlot)
{
    try {
        if (ASlot < 0 || size_t(ASlot) >= m_aCvtSlots.size() || m_aCvtSlots[size_t(ASlot)] == nullptr)
            return;
        TDispCvt* pCvt = m_aCvtSlots[size_t(ASlot)];
        const TCvtNotifs nMsgs = pCvt->GetNotifications();
        if (nMsgs.IsEmpty())
            return;
        DoCvtNotify(pCvt, nMsgs);
        // A counter rather than a flag, because a callback that runs a message loop can start
        // another delivery inside this one.
        ++m_nDispatching2;
        struct TEnd
        {
            TDevDispatcher* p;
            ~TEnd() { p->EndDispatch2(); }
        } oEnd{this};
        if (nMsgs.Contains(TCvtThread::TCvtNotification::cvtnCmdDone))
            CompleteDoneCmds(pCvt);
        if (nMsgs.Contains(TCvtThread::TCvtNotification::cvtnCtrNotify)) {
            // A copy, because a callback may open a controller and change the map meanwhile.
            std::vector<TDispCtr*> aCtrs;
            for (auto& [nId, oCtr] : pCvt->m_oDispCtrMap)
                aCtrs.push_back(oCtr.get());
            for (TDispCtr* pCtr : aCtrs) {
                const TCtrNotifs nCtrMsgs = pCtr->GetNotifications();
                if (nCtrMsgs.IsEmpty())
                    continue;
                DoCtrNotify(pCtr, nCtrMsgs);
                // Indexes stay valid: released handles are only blanked during the delivery.
                for (size_t i = 0; i < pCtr->m_oHs.size(); ++i) {
                    TCtrHandle* pH = pCtr->m_oHs[i];
                    if (pH != nullptr && pH->OnCtrMessage) {
                        // A copy: the callback may release its own handle.
                        const TCtrHandleMessageEvent fn = pH->OnCtrMessage;
                        DeliverOne([&] { fn(pH, nCtrMsgs); });
                    }
                }
            }
        }
        // The size is read again on each pass, so a handle that a callback adds also gets this
        // notification.
        for (size_t i = 0; i < pCvt->m_oHs.size(); ++i) {
            TCvtHandle* pH = pCvt->m_oHs[i].get();
            if (pH != nullptr && pH->OnCvtMessage) {
                const TCvtHandleMessageEvent fn = pH->OnCvtMessage;
                DeliverOne([&] { fn(pH, nMsgs); });
            }
        }
    } catch (const Exception& e) {
        LogDeliveryError(e.Message());
    } catch (const std::exception& e) {
        LogDeliveryError(QString::fromLocal8Bit(e.what()));
    }
}

void TDevDispatcher::EndDispatch2()
{
    --m_nDispatching2;
    // With two nested deliveries the inner one ends at 1 and packs nothing; the outer one reaches
    // 0 and packs, when no loop is using the lists any more.
    if (m_nDispatching2 == 0 && m_fPack2)
        Pack2();
}

void TDevDispatcher::Pack2()
{
    // Cleared first, so a release in a delivery nested in the closing below can request another
    // packing.
    m_fPack2 = false;
    for (size_t i = m_oCvtMap.size(); i-- > 0;) {
        // Closing a converter runs callbacks that may close others. If three shrink to one while
        // index 2 is handled, index 1 is skipped and index 0 is still packed.
        if (i >= m_oCvtMap.size())
            continue;
        TDispCvt* pCvt = m_oCvtMap[i].get();
        auto& aHs = pCvt->m_oHs;
        aHs.erase(std::remove(aHs.begin(), aHs.end(), nullptr), aHs.end());
        if (aHs.empty()) {
            CloseCvt(pCvt);
            continue;
        }
        std::vector<TDispCtr*> aCtrs;
        for (auto& [nId, oCtr] : pCvt->m_oDispCtrMap)
            aCtrs.push_back(oCtr.get());
        for (auto it = aCtrs.rbegin(); it != aCtrs.rend(); ++it) {
            auto& aCtrHs = (*it)->m_oHs;
            aCtrHs.erase(std::remove(aCtrHs.begin(), aCtrHs.end(), nullptr), aCtrHs.end());
            if (aCtrHs.empty())
                CloseCtr(*it);
        }
    }
}

// Events, to the last registered listener first ----------------------------------------------------

void TDevDispatcher::DoOpenCvt(TDispCvt* ACvt)
{
    // Fired when the converter's thread has been started but, for a new converter, before its
    // first handle exists. The notification set is empty, as nothing has been collected yet.
    Dispatch<TDevDispatcherEvents>([&](TDevDispatcherEvents* p) {
        if (p->OnOpenCvt)
            p->OnOpenCvt(this, ACvt, {});
    });
}

void TDevDispatcher::DoCloseCvt(TDispCvt* ACvt)
{
    // The converter is already stopped and out of the map, but it lives until CloseCvt returns; a
    // listener may read it and must not keep the pointer.
    Dispatch<TDevDispatcherEvents>([&](TDevDispatcherEvents* p) {
        if (p->OnCloseCvt)
            p->OnCloseCvt(this, ACvt, {});
    });
}

void TDevDispatcher::DoCvtNotify(TDispCvt* ACvt, TCvtNotifs AMsgs)
{
    // Listeners hear of the notifications before command handlers and handles do.
    Dispatch<TDevDispatcherEvents>([&](TDevDispatcherEvents* p) {
        if (p->OnCvtNotify)
            p->OnCvtNotify(this, ACvt, AMsgs);
    });
}

void TDevDispatcher::DoOpenCtr(TDispCtr* ACtr)
{
    Dispatch<TDevDispatcherEvents>([&](TDevDispatcherEvents* p) {
        if (p->OnOpenCtr)
            p->OnOpenCtr(this, ACtr, {});
    });
}

void TDevDispatcher::DoCloseCtr(TDispCtr* ACtr)
{
    // When a whole converter closes, this comes for each of its controllers before the converter's
    // own close event.
    Dispatch<TDevDispatcherEvents>([&](TDevDispatcherEvents* p) {
        if (p->OnCloseCtr)
            p->OnCloseCtr(this, ACtr, {});
    });
}

void TDevDispatcher::DoCtrNotify(TDispCtr* ACtr, TCtrNotifs AMsgs)
{
    // Called only with a non-empty set, ahead of the controller's handles.
    Dispatch<TDevDispatcherEvents>([&](TDevDispatcherEvents* p) {
        if (p->OnCtrNotify)
            p->OnCtrNotify(this, ACtr, AMsgs);
    });
}
