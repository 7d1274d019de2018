// The document's converter and port operations: creation, the placeholder converter and port, removal.

#include "database/uDb.h"
#include "foundation/uAppEnv.h"
#include "foundation/uAppSettings.h"
#include "foundation/uException.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocBase.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesPortNames.h"

#include <algorithm>

namespace {
void RaiseDocFlag(TDbDocBase::TDbDocUFlag AFlag)
{
    if (g_pDbDocBase)
        g_pDbDocBase->AddUpdateFlag(AFlag);
}

bool DevSortOn()
{
    return g_pAppSettings && g_pAppSettings->m_nDevSort != 0;
}

} // namespace

TCvtInfo* TDbDocDevices::GetCvtInfo(TCvtModel AModel, int32_t ASn) const
{
    return m_oCvtMap.value(MakeCvtId(AModel, ASn), nullptr);
}

// Builds the converter, writes its row when a database is open, and only then puts it into the
// list and the map, so a failed insert leaves both as they were. The returned pointer is owned by
// m_oCvts.
TCvtInfo* TDbDocDevices::NewCvtInfo(TCvtModel AModel, int32_t ASn, const QString& AName, const QString& ADescription,
                                    bool AUseNormalMode, bool ACollapsed, bool ARestoreConnect, TCvtFwType AFwType,
                                    int64_t AAuthKey, int8_t ALockState, uint32_t AFwVersion, TDateTime AFwBuild,
                                    TCvtMode ACvtMode, TCvtScanDevices AScanDevs, TCtrScanMethod AScanMethod)
{
    TDocUpdateGuard upd;
    auto pNew = std::make_unique<TCvtInfo>();
    TCvtInfo* pCvt = pNew.get();
    pCvt->m_nModel = AModel;
    pCvt->m_nSn = ASn;
    pCvt->m_sName = AName;
    pCvt->m_sDescription = ADescription;
    pCvt->SetRestoreConnect(ARestoreConnect);
    pCvt->SetUseNormalMode(AUseNormalMode);
    pCvt->SetDevCollapsed(ACollapsed);
    pCvt->m_nAuthKey = AAuthKey;
    pCvt->m_nLock = ALockState;
    pCvt->m_nFwType = AFwType;
    pCvt->m_nFwVersion = AFwVersion;
    pCvt->m_dtFwBuild = AFwBuild;
    // Depends on the firmware type set just above; without an application environment the value is
    // 0.
    pCvt->m_nNewFwVersion = g_pAppEnv ? g_pAppEnv->GetNewCvtFwVersion(AModel, AFwVersion, pCvt->m_nFwType) : 0;
    pCvt->m_nCvtMode = ACvtMode;
    pCvt->m_nCtrsScanTypes = AScanDevs;
    pCvt->m_nCtrScanMethod = AScanMethod;
    // A known model with serial number -1 is left out of the map, so several such converters can
    // exist and GetCvtInfo does not find them. The undefined model with -1 is mapped, which lets
    // GetUnknownCvtInfo find its single placeholder.
    const bool fMapped = !(AModel != TCvtModel::CvtModelUndef && ASn == -1);
    const uint64_t nId = MakeCvtId(AModel, ASn);
    // Checked before anything is stored, so a duplicate id reaches neither the table nor the list.
    if (fMapped && m_oCvtMap.contains(nId))
        throw Exception(QStringLiteral("The converter is already in the document."));
    if (TDb* pDb = DocOpenedDb()) {
        // One transaction covers the insert and the firmware type update that follows it.
        TDbTransactionPtr pTrans = pDb->BeginTransaction();
        TDbDevRows::AddCvt(*pDb, *pCvt); // a failure frees the converter with pNew
        // The insert leaves the firmware type out; without this a known type would be lost at the next load.
        if (pCvt->m_nFwType != TCvtFwType::cvtfwUnknown)
            TDbDevRows::SetCvtFwType(*pDb, pCvt->m_nDbRecId, pCvt->m_nFwType);
        pDb->EndTransaction(pTrans, true);
    }
    // Moving the pointer into the list does not move the converter, so pCvt stays valid for the
    // map and the caller.
    m_oCvts.push_back(std::move(pNew));
    if (fMapped)
        m_oCvtMap.insert(nId, pCvt);
    RaiseDocFlag(TDbDocBase::TDbDocUFlag::ddufCvtList);
    if (DevSortOn())
        RequestDevSort();
    return pCvt;
}

TCvtInfo* TDbDocDevices::GetUnknownCvtInfo(bool ACanCreate)
{
    if (TCvtInfo* p = GetCvtInfo(TCvtModel::CvtModelUndef, -1))
        return p;
    if (!ACanCreate)
        return nullptr;
    return NewCvtInfo(TCvtModel::CvtModelUndef, -1, QString(), QString(), false, false, false, TCvtFwType::cvtfwUnknown,
                      -1, -1, 0, 0, TCvtMode::CvtModeUndef, TCvtScanDevices{TCvtScanDevice::csdNetController},
                      TCtrScanMethod::ctrsmAuto);
}

// A null ACvtI attaches the port to the placeholder converter, which is created if needed. The
// converter owns the port, while the port map only refers to it.
TCvtPortInfo* TDbDocDevices::NewPortInfo(TPortType APortType, const QString& APortName, int32_t ASpeed,
                                         bool AAlwaysPresent, bool ACollapsed, bool ARestoreConnect, int64_t AAuthKey,
                                         TCvtInfo* ACvtI)
{
    TDocUpdateGuard upd;
    TCvtInfo* pCvt = ACvtI ? ACvtI : GetUnknownCvtInfo(true);
    auto pNew = std::make_unique<TCvtPortInfo>(pCvt);
    TCvtPortInfo* pPort = pNew.get();
    pPort->m_nPortType = APortType;
    pPort->m_sPortName = APortName;
    // -1 asks for the default speed: -1 becomes 57600, while 115200 is kept as given.
    pPort->m_nSpeed = ASpeed == -1 ? 57600 : ASpeed;
    pPort->SetAlwaysPresent(AAlwaysPresent);
    pPort->SetDevCollapsed(ACollapsed);
    pPort->SetRestoreConnect(ARestoreConnect);
    pPort->m_nAuthKey = AAuthKey;
    // The row first: a failure leaves the document as it was.
    if (TDb* pDb = DocOpenedDb())
        TDbDevRows::AddPort(*pDb, *pPort, SaveConnectDates(), DocComputerName());
    m_oPortMap.AddPort(pPort);
    pCvt->m_oPorts.push_back(std::move(pNew));
    {
        // The inner block closes the converter's bracket here, before the port map flag is raised
        // and a sort is requested.
        TCvtUpdateGuard cvtUpd(*pCvt);
        pCvt->AddUpdateFlag(TCvtIUFlag::cviufPortList);
    }
    RaiseDocFlag(TDbDocBase::TDbDocUFlag::ddufPortMap);
    if (DevSortOn())
        RequestDevSort();
    return pPort;
}

// The placeholder is the port of undefined kind with an empty name. One found in the map is
// returned unchanged; otherwise it is created under the placeholder converter, or null is returned
// when creation is not allowed.
TCvtPortInfo* TDbDocDevices::GetUnknownPortInfo(bool ACanCreate)
{
    TCvtPortInfo* pPort = nullptr;
    if (m_oPortMap.TryGetPort(TPortType::ptPortUndef, QString(), pPort))
        return pPort;
    if (!ACanCreate)
        return nullptr;
    TDocUpdateGuard upd;
    TCvtInfo* pCvt = GetUnknownCvtInfo(true);
    auto pNew = std::make_unique<TCvtPortInfo>(pCvt);
    pPort = pNew.get();
    pPort->m_nPortType = TPortType::ptPortUndef;
    // The stored default flag is that of the row: the placeholder port is its converter's default.
    TCvtPortInfo* pOldDefault = pCvt->m_pDefaultPort;
    pCvt->m_pDefaultPort = pPort;
    try {
        if (TDb* pDb = DocOpenedDb())
            TDbDevRows::AddPort(*pDb, *pPort, false, DocComputerName());
    } catch (...) {
        // The new port is freed when the error leaves this function, so the converter must not
        // keep it as its default.
        pCvt->m_pDefaultPort = pOldDefault;
        throw;
    }
    m_oPortMap.AddPort(pPort);
    pCvt->m_oPorts.push_back(std::move(pNew));
    // Unlike in NewPortInfo, this bracket stays open to the end of the function and so includes
    // UpdateCurrentPort.
    TCvtUpdateGuard cvtUpd(*pCvt);
    pCvt->AddUpdateFlag(TCvtIUFlag::cviufPortList);
    RaiseDocFlag(TDbDocBase::TDbDocUFlag::ddufPortMap);
    if (DevSortOn())
        RequestDevSort();
    // Called last, when the port is already the default and in the converter's list.
    pCvt->UpdateCurrentPort();
    return pPort;
}

// Finds the converter by address, not by model and serial number, so one that is not in the map
// can be removed too. Returns false when the list does not hold it.
bool TDbDocDevices::RemoveCvtInfo(TCvtInfo* ACvtI)
{
    for (std::size_t i = 0; i < m_oCvts.size(); ++i)
        if (m_oCvts[i].get() == ACvtI) {
            DeleteCvtInfo(static_cast<int>(i));
            return true;
        }
    return false;
}

// ACvtIdx must be a valid index, as it is not checked. Rows go in the order controllers, ports,
// converter; the object itself is freed last, so pCvt can be used until then.
void TDbDocDevices::DeleteCvtInfo(int ACvtIdx)
{
    TCvtInfo* pCvt = m_oCvts[static_cast<std::size_t>(ACvtIdx)].get();
    TDocUpdateGuard upd;
    TDb* pDb = DocOpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    // Controllers of a port of a defined kind move to the placeholder port; the placeholder port's own
    // controllers are deleted, so it goes last.
    for (bool fPlaceholders : {false, true})
        for (int i = pCvt->PortCount() - 1; i >= 0; --i) {
            TCvtPortInfo* pPort = pCvt->m_oPorts[static_cast<std::size_t>(i)].get();
            if ((pPort->m_nPortType == TPortType::ptPortUndef) != fPlaceholders)
                continue;
            pPort->ClearCtrs(true);
            if (pDb)
                TDbDevRows::RemovePort(*pDb, pPort->m_nDbRecId);
            // The map and the current and default pointers do not own the port, so they must let
            // go of it before the erase frees it.
            m_oPortMap.RemovePortInfo(pPort);
            if (pCvt->m_pCurrentPort == pPort)
                pCvt->m_pCurrentPort = nullptr;
            if (pCvt->m_pDefaultPort == pPort)
                pCvt->m_pDefaultPort = nullptr;
            pCvt->m_oPorts.erase(pCvt->m_oPorts.begin() + i);
        }
    if (pDb)
        TDbDevRows::RemoveCvt(*pDb, pCvt->m_nDbRecId);
    if (pDb)
        pDb->EndTransaction(pTrans, true);
    // Searches by value, so it also works for a converter that was never mapped. erase returns the
    // next position, which keeps the loop valid.
    for (auto it = m_oCvtMap.begin(); it != m_oCvtMap.end();)
        it = it.value() == pCvt ? m_oCvtMap.erase(it) : std::next(it);
    // The converter may have been found again by ClearCtrs above: look its place up once more.
    for (std::size_t i = 0; i < m_oCvts.size(); ++i)
        if (m_oCvts[i].get() == pCvt) {
            // This frees the converter; pCvt must not be used after it.
            m_oCvts.erase(m_oCvts.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    RaiseDocFlag(TDbDocBase::TDbDocUFlag::ddufCvtList);
    RaiseDocFlag(TDbDocBase::TDbDocUFlag::ddufPortMap);
}
