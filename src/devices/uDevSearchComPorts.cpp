// The device search's serial ports: the list of present ports of recognised USB devices, its
// refresh after device changes, the ports that wait for the insert delay, and the probes.

#include "devices/uDevSearch.h"

#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "platform/uComPortList.h"
#include "platform/uTick.h"
#include "storage/uDbDoc.h"

#include <QTimer>

#include <algorithm>

namespace {

using TSTMsg = TDevSearchThread::TCvtSTMsg;

// Plain character order, in which "COM10" comes before "COM2". The sorted lists here and the merge
// in UpdateComPorts rely on this one order, so changing it in one place would break lookups and
// comparisons.
bool NameLess(const QString& A, const QString& B)
{
    return QStringView(A).compare(QStringView(B), Qt::CaseSensitive) < 0;
}

// Converters that a port's USB identity alone tells, with no serial number: never probed.
bool IsFixedCvtModel(TCvtModel AModel)
{
    return AModel == TCvtModel::CvtModelQ814 || AModel == TCvtModel::CvtModelKorvo ||
           AModel == TCvtModel::CvtModelKorvo115;
}

// AList must be sorted by NameLess. The result points into the list and is valid until the list
// changes; null means the port is absent.
const TDevComPortInfo* FindComPortInfo(const std::vector<TDevComPortInfo>& AList, const QString& AName)
{
    auto it = std::lower_bound(AList.begin(), AList.end(), AName,
                               [](const TDevComPortInfo& e, const QString& s) { return NameLess(e.m_sPortName, s); });
    return it != AList.end() && it->m_sPortName == AName ? &*it : nullptr;
}

// The serial-port records of the document (the port map is ordered by kind, then name).
std::vector<TCvtPortInfo*> ComPortRecords(const TCvtPortToInfoMap& AMap)
{
    // The pointers are collected first so that callers loop over their own vector and not over the
    // map.
    std::vector<TCvtPortInfo*> a;
    for (int i = 0; i < AMap.Count(); ++i)
        if (AMap[i]->m_nPortType == TPortType::ptComPort)
            a.push_back(AMap[i]);
    return a;
}

} // namespace

// Returns the ports sorted by name without duplicates, as the merge in UpdateComPorts needs.
// Excluded ports and those whose USB identity is unknown are dropped.
std::vector<TDevComPortInfo> TDevSearch::EnumComPorts() const
{
    const TAppSettings& s = Settings();
    std::vector<TDevComPortInfo> aList;
    for (const TSysComPort& p : m_oComPortEnum->List()) {
        if (p.m_sPortName.isEmpty() || s.CheckExcludeComPort(p.m_sPortName))
            continue;
        // Built-in ports carry no USB identity and are never listed.
        if (!p.m_fUsb)
            continue;
        TDevComPortInfo e;
        e.m_sPortName = p.m_sPortName;
        if (!LookupUsbIdentity(p.m_nVendor, p.m_nProduct, e.m_fDeskReader, e.m_nRdModel))
            continue;
        // Starts as true so that a port whose product text cannot be read stays listed with its
        // model open.
        bool fRecognised = true;
        QString sText;
        // The product text is read only when the identity leaves the model open.
        if (e.m_nRdModel == TRdModel::rmModelUndef && TComPortEnum::ReadProductText(p, sText)) {
            // For a port not known as a desk reader, the text must name a converter or a reader.
            // If it names no converter, fRecognised turns false; a reader model found next makes
            // the port a desk reader and sets it true again. A known desk reader stays listed even
            // if the text tells nothing.
            if (!e.m_fDeskReader) {
                e.m_nCvtModel = UsbNameToCvtModel(sText);
                fRecognised = e.m_nCvtModel != TCvtModel::CvtModelUndef;
            }
            if (e.m_nCvtModel == TCvtModel::CvtModelUndef) {
                e.m_nRdModel = UsbNameToRdModel(sText);
                if (e.m_nRdModel != TRdModel::rmModelUndef) {
                    e.m_fDeskReader = true;
                    fRecognised = true;
                }
            }
        }
        if (!fRecognised)
            continue;
        auto it =
            std::lower_bound(aList.begin(), aList.end(), e.m_sPortName,
                             [](const TDevComPortInfo& a, const QString& b) { return NameLess(a.m_sPortName, b); });
        if (it != aList.end() && it->m_sPortName == e.m_sPortName)
            continue; // one device node, one port: the first one found stays
        aList.insert(it, std::move(e));
    }
    return aList;
}

// Compares the present ports with the previous list, starts or delays probes, and then settles the
// document's records. AInit is the first fill: probes start without the insert delay and no insert
// or remove events are sent. The rescan flags also probe ports that were there before.
void TDevSearch::UpdateComPorts(bool AInit, bool ARescanCvts, bool ARescanRds)
{
    m_fUpdateComPorts = false;
    TDbDoc& oDoc = Doc();
    const TAppSettings& s = Settings();
    const std::vector<TCvtPortInfo*> aOldRecords = ComPortRecords(oDoc.Devs().m_oPortMap);
    // Marks the records; the walk unmarks those whose port is found, and the ones still marked
    // afterwards are treated as gone. With the converter search off none is unmarked.
    for (TCvtPortInfo* p : aOldRecords)
        p->SetState(TPortInfoState::pisMarked, true);
    oDoc.SetAlllRdInfoMark();
    const bool fCvtUsb = m_nCvtTypes.Contains(TCvtType::cvtUSB);
    const bool fRdUsb = m_nRdTypes.Contains(TReaderType::rUsbReader);
    const bool fUsb = m_fEnabled && (fCvtUsb || fRdUsb);

    TUpdateGuard<TDbDoc> oUpd(oDoc);
    if (!fUsb) {
        {
            TCSLock oLock(m_oCS);
            m_oComPorts.clear();
        }
        m_oDelayedCom.clear();
        m_oDelayedComTimer->stop();
    } else {
        // The ports are enumerated before the lock is taken. After the swap aOld holds the
        // previous list and m_oComPorts the new one.
        std::vector<TDevComPortInfo> aOld = EnumComPorts();
        {
            TCSLock oLock(m_oCS);
            m_oComPorts.swap(aOld);
        }
        const std::vector<TDevComPortInfo>& aNew = m_oComPorts;
        std::size_t i = 0, j = 0;
        // Merges two sorted lists. With old COM3, COM5 and new COM5, COM7, the comparison gives -1
        // for COM3 (gone), 0 for COM5 (still present), and then 1 for COM7 (inserted) because the
        // old list is used up.
        while (i < aOld.size() || j < aNew.size()) {
            const int nCmp = i >= aOld.size()   ? 1
                             : j >= aNew.size() ? -1
                                                : QStringView(aOld[i].m_sPortName).compare(aNew[j].m_sPortName);
            if (nCmp < 0) { // gone
                // Drops a pending delay too, so a port pulled out during the insert delay is not
                // probed when the delay ends. Its record is settled after the walk.
                RemoveDelayedCom(aOld[i++].m_sPortName);
                continue;
            }
            const TDevComPortInfo& e = aNew[j++];
            bool fFound = false;
            if (fCvtUsb) {
                TCvtPortInfo* pPort = nullptr;
                // A known port keeps its record. A port without one whose USB identity already
                // tells the converter is bound straight away, with -1 for the missing serial
                // number.
                fFound = oDoc.Devs().m_oPortMap.TryGetPort(TPortType::ptComPort, e.m_sPortName, pPort);
                if (fFound)
                    pPort->SetState(TPortInfoState::pisMarked, false);
                else if (IsFixedCvtModel(e.m_nCvtModel))
                    BindPortToCvt(e.m_nCvtModel, -1, TPortType::ptComPort, e.m_sPortName);
            }
            // The call to AddOrUpdateRdInfo is needed for its effect on the document, for ports
            // still present as well as new ones, so it cannot move into the inserted branch. It
            // yields the index of the reader record; an undefined model there means the reader has
            // yet to be identified.
            const bool fReaderNew =
                fRdUsb && e.m_fDeskReader &&
                oDoc.m_oReaders[static_cast<std::size_t>(oDoc.AddOrUpdateRdInfo(TPortType::ptComPort, e.m_sPortName))]
                        .m_nModel == TRdModel::rmModelUndef;
            if (nCmp > 0) { // inserted
                if (e.m_fDeskReader) {
                    if (fReaderNew && AInit)
                        TryStartScanPort(TPortType::ptComPort, e.m_sPortName, true, e.m_nRdModel);
                    else if (fReaderNew)
                        AddDelayedCom(e.m_sPortName);
                } else if (!AInit) {
                    // The checks for known ports and for ports listed as no converter are left to
                    // ProcessDelayedComPorts, which makes them when the delay is over.
                    AddDelayedCom(e.m_sPortName);
                } else if (!fFound && e.m_nCvtModel != TCvtModel::CvtModelQ814 &&
                           (ARescanCvts || !s.IsNotCvtPort(e.m_sPortName))) {
                    // At the first fill a port that already has a record is not probed.
                    // ARescanCvts overrides the list of ports known not to be converters.
                    TryStartScanPort(TPortType::ptComPort, e.m_sPortName, false, e.m_nRdModel);
                }
            } else { // still present
                // The new list was advanced above, so both move on together. Ports still in the
                // insert delay are passed over, since their probe starts when it ends.
                ++i;
                if (e.m_fDeskReader) {
                    if (fRdUsb && ARescanRds && !IsDelayedCom(e.m_sPortName))
                        TryStartScanPort(TPortType::ptComPort, e.m_sPortName, true, e.m_nRdModel);
                } else if (fCvtUsb && ARescanCvts && !IsFixedCvtModel(e.m_nCvtModel) && !IsDelayedCom(e.m_sPortName)) {
                    TryStartScanPort(TPortType::ptComPort, e.m_sPortName, false, e.m_nRdModel);
                }
            }
        }
    }

    // The events go out after the walk: a handler may change the document's port list.
    std::vector<std::pair<bool, QString>> aEvents;
    // The records are read again, because BindPortToCvt may have added some during the walk.
    for (TCvtPortInfo* p : ComPortRecords(oDoc.Devs().m_oPortMap)) {
        if (p->HasState(TPortInfoState::pisMarked)) {
            // Read before SetPresentFlag changes it: a record that was absent already must not
            // report another removal on each refresh.
            const bool fWasPresent = p->HasState(TPortInfoState::pisPresent);
            p->SetPresentFlag(fUsb, false, true);
            if (!AInit && fWasPresent)
                aEvents.emplace_back(false, p->m_sPortName);
        } else if (p->SetPresentFlag(true, true, true) && !AInit) {
            aEvents.emplace_back(true, p->m_sPortName);
        }
    }
    oDoc.ResetRdInfoPresetFlag(ARescanRds);
    for (const auto& [fInsert, sName] : aEvents)
        if (fInsert)
            DoPortInsert(TPortType::ptComPort, sName, false);
        else
            DoPortRemove(TPortType::ptComPort, sName, false);
}

bool TDevSearch::IsDelayedCom(const QString& AName) const
{
    return std::any_of(m_oDelayedCom.begin(), m_oDelayedCom.end(), [&](const auto& r) { return r.first == AName; });
}

// A port inserted again during its delay starts the delay anew. The timer is started only when
// idle, because starting a running QTimer restarts its interval and would hold back the other
// waiting ports.
void TDevSearch::AddDelayedCom(const QString& AName)
{
    auto it = std::lower_bound(m_oDelayedCom.begin(), m_oDelayedCom.end(), AName,
                               [](const auto& r, const QString& s) { return NameLess(r.first, s); });
    if (it != m_oDelayedCom.end() && it->first == AName)
        it->second = GetTickCount();
    else
        m_oDelayedCom.emplace(it, AName, GetTickCount());
    if (!m_oDelayedComTimer->isActive())
        m_oDelayedComTimer->start();
}

void TDevSearch::RemoveDelayedCom(const QString& AName)
{
    std::erase_if(m_oDelayedCom, [&](const auto& r) { return r.first == AName; });
    if (m_oDelayedCom.empty())
        m_oDelayedComTimer->stop();
}

// Handles the ports whose insert delay has run out. With a delay of 500, an entry stamped 10000 is
// left alone at tick 10400 and handled at 10500. Ports are looked up again in the present list,
// since things may have changed while they waited.
void TDevSearch::ProcessDelayedComPorts()
{
    TDbDoc& oDoc = Doc();
    const TAppSettings& s = Settings();
    std::vector<std::pair<QString, bool>> aReady;
    {
        TUpdateGuard<TDbDoc> oUpd(oDoc);
        const uint32_t nNow = GetTickCount();
        // Backwards, so that erasing an entry leaves the indexes still to come unchanged.
        for (std::size_t i = m_oDelayedCom.size(); i-- > 0;) {
            if (TickDiff(m_oDelayedCom[i].second, nNow) < s.m_nInsertComDelay)
                continue;
            // Copied, as the erase below destroys the entry that holds the name.
            const QString sName = m_oDelayedCom[i].first;
            m_oDelayedCom.erase(m_oDelayedCom.begin() + static_cast<std::ptrdiff_t>(i));
            bool fDeskReader = false;
            if (const TDevComPortInfo* e = FindComPortInfo(m_oComPorts, sName)) {
                fDeskReader = e->m_fDeskReader;
                if (e->m_nCvtModel == TCvtModel::CvtModelQ814)
                    BindPortToCvt(TCvtModel::CvtModelQ814, -1, TPortType::ptComPort, sName);
                else if (e->m_fDeskReader)
                    TryStartScanPort(TPortType::ptComPort, sName, true, e->m_nRdModel);
                else if (!oDoc.Devs().m_oPortMap.ContainsPort(TPortType::ptComPort, sName) && !s.IsNotCvtPort(sName))
                    TryStartScanPort(TPortType::ptComPort, sName, false, e->m_nRdModel);
            }
            // The port is reported as ready whether or not a probe was started; one no longer in
            // the list is passed on as not being a desk reader.
            aReady.emplace_back(sName, fDeskReader);
        }
        if (m_oDelayedCom.empty())
            m_oDelayedComTimer->stop();
    }
    // Runs after the update scope has ended and the walk is finished, so a handler may add or
    // remove delayed ports.
    for (const auto& [sName, fDeskReader] : aReady)
        DoPortReady(TPortType::ptComPort, sName, fDeskReader);
}

// Tries the port's own converter, then the document's, and creates a new one last; VCreated
// becomes true just in that last case. The key, firmware and mode arguments go into a new record
// alone: an existing one is returned without being updated from them.
TCvtInfo* TDevSearch::TakeCvtInfo(TCvtPortInfo* APortI, TCvtModel AModel, int32_t ASn, int64_t AAuthKey,
                                  uint32_t AFwVersion, TDateTime AFwBuild, TCvtMode AMode, bool* VCreated)
{
    if (VCreated != nullptr)
        *VCreated = false;
    // Converters without a serial number are not indexed; the port's own one is kept rather than
    // replaced by a new, nameless one on every refresh.
    if (APortI != nullptr && APortI->m_pCvtInfo != nullptr && APortI->m_pCvtInfo->m_nModel == AModel &&
        APortI->m_pCvtInfo->m_nSn == ASn)
        return APortI->m_pCvtInfo;
    TDbDocDevices& oDevs = Doc().Devs();
    if (TCvtInfo* pCvt = oDevs.GetCvtInfo(AModel, ASn))
        return pCvt;
    if (VCreated != nullptr)
        *VCreated = true;
    return oDevs.NewCvtInfo(AModel, ASn, QString(), QString(), false, false, false, TCvtFwType::cvtfwUnknown, AAuthKey,
                            -1, AFwVersion, AFwBuild, AMode,
                            TCvtScanDevices{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock},
                            TCtrScanMethod::ctrsmFast);
}

// Creates the port record if there is none and returns true; otherwise the result is that of
// SetCvt on the existing record.
bool TDevSearch::BindPortToCvt(TCvtModel AModel, int32_t ASn, TPortType APortType, const QString& APortName)
{
    TDbDocDevices& oDevs = Doc().Devs();
    TCvtPortInfo* pPort = nullptr;
    oDevs.m_oPortMap.TryGetPort(APortType, APortName, pPort);
    TCvtInfo* pCvt = TakeCvtInfo(pPort, AModel, ASn, -1, 0, 0, TCvtMode::CvtModeUndef);
    if (pPort == nullptr) {
        oDevs.NewPortInfo(APortType, APortName, -1, false, false, false, -1, pCvt);
        return true;
    }
    return pPort->SetCvt(pCvt);
}

// Returns false when there is no search thread or the port is already being probed. The lock is
// held from the check through the start, so two callers cannot both queue a probe for one port.
// StartScanPort takes the same lock again, so it must stay one that a thread can enter repeatedly.
bool TDevSearch::TryStartScanPort(TPortType APortType, const QString& APortName, bool ADeskReader, TRdModel ARdModel)
{
    TCSLock oLock(m_oCS);
    if (!m_oTr)
        return false;
    if (APortType == TPortType::ptComPort ? m_oTr->FindComPort(APortName) != nullptr
                                          : m_oTr->FindTcpPort(APortName) != nullptr)
        return false;
    // A probe handed over but not yet taken in by the thread counts as running too.
    for (const std::unique_ptr<TDevScanPort>& p : m_oTr->m_oNewPorts)
        if (p->m_nPortType == APortType && p->m_sPortName == APortName)
            return false;
    StartScanPort(APortType, APortName, ADeskReader, ARdModel);
    return true;
}

void TDevSearch::StartScanPort(TPortType APortType, const QString& APortName, bool ADeskReader, TRdModel ARdModel)
{
    // Built before the lock is taken; if the thread is gone, the probe is freed on return and no
    // message is sent.
    auto oScan = std::make_unique<TDevScanPort>(APortType, APortName, ADeskReader, ARdModel);
    {
        TCSLock oLock(m_oCS);
        if (!m_oTr)
            return;
        m_oTr->m_oNewPorts.push_back(std::move(oScan));
    }
    // Posted after the probe is in m_oNewPorts, so that the thread finds it there when the message
    // arrives.
    PostThreadMsg({TSTMsg::cstmNewScanPort});
}
