// The document's operations on the device tree that span converters, ports, controllers, groups,
// access rights and task triggers. Creating and deleting converters and ports themselves is the device
// lists' (TDbDocDevices).

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbCtrRows.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTriggers.h"
#include "storage/uDbDocTrans.h"

#include <QStringList>
#include <algorithm>

// ---- lookups ----

TCvtInfo* TDbDoc::GetCvtInfo(TCvtModel AModel, int32_t ASn) const
{
    return m_oDevs->GetCvtInfo(AModel, ASn);
}

// Returns null for a port that is not in the port map; the lookups by port below build on that.
TCvtPortInfo* TDbDoc::GetPortInfo(TPortType APortType, const QString& APortName) const
{
    TCvtPortInfo* pPort = nullptr;
    return m_oDevs->m_oPortMap.TryGetPort(APortType, APortName, pPort) ? pPort : nullptr;
}

TCvtInfo* TDbDoc::GetCvtInfo(TPortType APortType, const QString& APortName) const
{
    TCvtPortInfo* pPort = GetPortInfo(APortType, APortName);
    // Null has two causes here: the port is unknown, or it is known but has no converter.
    return pPort ? pPort->m_pCvtInfo : nullptr;
}

QString TDbDoc::GetCvtName(TCvtModel AModel, int32_t ASn) const
{
    TCvtInfo* p = GetCvtInfo(AModel, ASn);
    return p ? p->m_sName : QString();
}

QString TDbDoc::GetCvtName(TPortType APortType, const QString& APortName) const
{
    TCvtInfo* p = GetCvtInfo(APortType, APortName);
    return p ? p->m_sName : QString();
}

QString TDbDoc::GetDisplayCvtName(TCvtModel AModel, int32_t ASn, TPortType APortType, const QString& APortName) const
{
    // A serial number of -1 cannot tell converters apart, so the name is then looked up through
    // the port. Only when that name is empty, or no converter is found, is a display name made
    // from the model, serial number and port.
    const QString sName = ASn == -1 ? GetCvtName(APortType, APortName) : GetCvtName(AModel, ASn);
    return sName.isEmpty() ? GetCvtDisplayName(AModel, ASn, APortName) : sName;
}

QString TDbDoc::GetCtrName(uint32_t ACtrId) const
{
    TCtrInfo* p = GetCtrInfo(ACtrId);
    return p ? p->m_sName : QString();
}

bool TDbDoc::SetCtrName(uint32_t ACtrId, const QString& Value)
{
    TCtrInfo* p = GetCtrInfo(ACtrId);
    // False for an unknown id; otherwise the answer is the controller's own.
    return p && p->SetCtrName(Value);
}

QString TDbDoc::GetDisplayCtrName(uint32_t ACtrId, uint32_t ABankSize) const
{
    const QString sName = GetCtrName(ACtrId);
    return sName.isEmpty() ? CtrIdToDisplayName(ACtrId, ABankSize) : sName;
}

// Looks at the top-level groups only and compares names exactly, case included. The result is an
// index into that list, or -1; a nested group is found through GetCtrGroupByPath.
int TDbDoc::FindCtrGroupByName(const QString& AName) const
{
    const TCtrGroupList& oList = m_oDevs->m_oCtrGroups;
    for (std::size_t i = 0; i < oList.size(); ++i)
        if (oList[i]->m_sName == AName)
            return static_cast<int>(i);
    return -1;
}

// Walks down one level for each part between backslashes. For "North\Gate" it finds "North" among
// the top groups, then "Gate" among the groups of "North". One missing part gives null, never the
// part of the way already found.
TCtrGroup* TDbDoc::GetCtrGroupByPath(const QString& APath) const
{
    const TCtrGroupList* pList = &m_oDevs->m_oCtrGroups;
    TCtrGroup* pFound = nullptr;
    for (const QString& sName : APath.split(QLatin1Char('\\'))) {
        auto it = std::find_if(pList->begin(), pList->end(), [&sName](const auto& p) { return p->m_sName == sName; });
        if (it == pList->end())
            return nullptr;
        pFound = it->get();
        // The next part is searched only among the children of the group just found.
        pList = &pFound->m_oGroups;
    }
    return pFound;
}

void TDbDoc::_EnumAllCtrGroups(const TCtrGroupList& AList, const TCtrGroupFunc& AFunc)
{
    for (const auto& pGroup : AList) {
        // A group is handed to AFunc before its own subgroups are.
        const bool fGoOn = AFunc(pGroup.get());
        _EnumAllCtrGroups(pGroup->m_oGroups, AFunc);
        if (!fGoOn)
            break;
    }
}

// ---- creation ----

TCtrInfo* TDbDoc::NewCtrInfo(uint32_t ACtrId, int32_t AAddress, uint32_t ABankSize, TCtrFlags ACtrFlags,
                             uint32_t AFwVersion, TDateTime AFwBuild, TPassPointType APassPoint, bool AAlwaysPresent,
                             TCvtPortInfo* APortI, const QString& AName, const QString& ADescription)
{
    // Ids are unique in the document. The check comes before anything is created, and the message
    // shows the id as eight hex digits, so 0x1A2B reads 00001a2b.
    if (m_oCtrMap.contains(ACtrId))
        throw Exception(
            QStringLiteral("The controller %1 is already in the document").arg(ACtrId, 8, 16, QLatin1Char('0')));
    TUpdateGuard<TDbDoc> upd(*this);
    // A controller always hangs on a port, so one given without a port goes to the document's
    // unknown port.
    TCvtPortInfo* pPort = APortI ? APortI : m_oDevs->GetUnknownPortInfo(true);
    auto pNew = std::make_unique<TCtrInfo>(pPort);
    // The port takes over pNew below. The map, the list and the caller work with this plain
    // pointer, which is valid as long as the port keeps the controller.
    TCtrInfo* pCtr = pNew.get();
    pCtr->SetId(ACtrId, ABankSize);
    pCtr->m_nAddress = AAddress;
    pCtr->SetBankSizeAndFlags(ABankSize, ACtrFlags);
    pCtr->m_nFwVersion = AFwVersion;
    pCtr->m_dtFwBuild = AFwBuild;
    pCtr->m_nPassPoint = APassPoint;
    pCtr->SetAlwaysPresent(AAlwaysPresent);
    pCtr->m_sName = AName;
    pCtr->m_sDescription = ADescription;
    // The row first: a refused insert leaves the document as it was.
    if (Db().GetOpened())
        TDbCtrRows::AddCtr(Db(), *pCtr, g_pAppSettings && g_pAppSettings->m_fSaveConnectDate);
    m_oCtrMap.insert(ACtrId, pCtr);
    pPort->_AddCtr(std::move(pNew));
    AddUpdateFlag(TDbDocUFlag::ddufCtrMap);
    m_oCtrs.push_back(pCtr);
    AddUpdateFlag(TDbDocUFlag::ddufCtrList);
    // With a sort setting of 0 the controller simply stays at the end, where it was just added.
    if (g_pAppSettings && g_pAppSettings->m_nCtrSort != 0)
        m_fSortCtrs = true;
    return pCtr;
}

TCvtPortInfo* TDbDoc::AddOrUpdateCvt(TPortType APortType, const QString& APortName, TCvtModel AModel, int32_t ASpeed,
                                     bool AAlwaysPresent, TCvtFwType AFwType, int64_t AAuthKey, bool AUseNormalMode)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    // A speed of -1 stands for the default of 57600.
    if (ASpeed == -1)
        ASpeed = 57600;
    TCvtPortInfo* pPort = GetPortInfo(APortType, APortName);
    if (pPort)
        pPort->SetSpeedAndAlwaysPresentFlag(ASpeed, AAlwaysPresent);
    else
        pPort = m_oDevs->NewPortInfo(APortType, APortName, ASpeed, AAlwaysPresent, false, false, AAuthKey, nullptr);
    TCvtInfo* pCvt = pPort->m_pCvtInfo;
    if (AModel == TCvtModel::CvtModelQ814 || AModel == TCvtModel::CvtModelKorvo ||
        AModel == TCvtModel::CvtModelKorvo115) {
        // Converters of these three models are created with serial number -1, so GetDisplayCvtName
        // finds their name through the port.
        pCvt = m_oDevs->NewCvtInfo(AModel, -1, QString(), QString(), AUseNormalMode, false, false, AFwType, AAuthKey,
                                   -1, 0, 0, TCvtMode::CvtModeUndef,
                                   TCvtScanDevices{TCvtScanDevice::csdNetController, TCvtScanDevice::csdELock},
                                   TCtrScanMethod::ctrsmFast);
        pPort->SetCvt(pCvt);
    }
    // A key of -1 means none was given: the converter's present key is passed back to
    // SetProperties, which takes the full set of values.
    if (AAuthKey == -1)
        AAuthKey = pCvt->m_nAuthKey;
    pCvt->SetProperties(pCvt->m_sName, pCvt->m_sDescription, pCvt->Hidden(), AUseNormalMode, AFwType, AAuthKey,
                        pCvt->m_nCtrScanMethod, pCvt->m_nCtrsScanTypes);
    pCvt->SetDefaultPort(pPort, true);
    pCvt->UpdatePresentFlag(true);
    trans.Commit();
    return pPort;
}

// ---- deletion and clearing ----

void TDbDoc::DeletePortInfo(TCvtInfo* ACvtI, int APortIdx)
{
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    // at() throws for an index outside the list, before any controller or row has been touched; -1
    // turns into a huge unsigned number and is refused too.
    TCvtPortInfo* pPort = ACvtI->m_oPorts.at(static_cast<std::size_t>(APortIdx)).get();
    if (pPort->m_nPortType == TPortType::ptPortUndef) {
        // Counting down keeps the remaining indexes right while DeleteCtrInfo shortens the list.
        for (int i = pPort->CtrCount() - 1; i >= 0; --i)
            pPort->DeleteCtrInfo(i);
    } else {
        pPort->ClearCtrs(true);
    }
    if (Db().GetOpened())
        Db().DeleteRecord(QStringLiteral("port"), pPort->m_nDbRecId);
    trans.Commit();
    // Has to be asked while the port still exists; the erase below destroys it.
    const bool fWasDefault = ACvtI->m_pDefaultPort == pPort;
    // The port leaves the map, and the converter's current port if it was that, before the erase.
    // Otherwise both would hold a pointer to a destroyed port.
    m_oDevs->m_oPortMap.RemovePortInfo(pPort);
    if (ACvtI->m_pCurrentPort == pPort)
        ACvtI->m_pCurrentPort = nullptr;
    ACvtI->m_pDefaultPort = nullptr;
    ACvtI->m_oPorts.erase(ACvtI->m_oPorts.begin() + APortIdx);
    AddCvtInfoUpdateFlag(TCvtIUFlag::cviufPortList);
    AddUpdateFlag(TDbDocUFlag::ddufPortMap);
    // Comes after the erase, so that the port just removed cannot be chosen, and before the block
    // below, which takes the current port as the new default.
    ACvtI->UpdateCurrentPort();
    ACvtI->_UpdateConnectDate();
    if (fWasDefault) {
        if (TCvtPortInfo* pCurr = ACvtI->m_pCurrentPort) {
            ACvtI->m_pDefaultPort = pCurr;
            if (Db().GetOpened())
                TDbDevRows::SetPortDefaultFlag(Db(), pCurr->m_nDbRecId, true);
            AddPortInfoUpdateFlag(TPortIUFlag::piufXParam);
            // The sort setting is compared without its sign, so the list is sorted again for this
            // column in either direction.
            if (g_pAppSettings && std::abs(g_pAppSettings->m_nDevSort) == static_cast<int>(TDevColumnId::dciAddress))
                m_fSortDevs = true;
        }
        AddCvtInfoUpdateFlag(TCvtIUFlag::cviufXParam);
    }
}

// Finds the port's place in its converter and leaves the work to DeletePortInfo. After true the
// port is destroyed and APortI must not be used again; false means that it has no converter or is
// not in that converter's list.
bool TDbDoc::RemovePortInfo(TCvtPortInfo* APortI)
{
    TCvtInfo* pCvt = APortI->m_pCvtInfo;
    if (!pCvt)
        return false;
    for (std::size_t i = 0; i < pCvt->m_oPorts.size(); ++i)
        if (pCvt->m_oPorts[i].get() == APortI) {
            DeletePortInfo(pCvt, static_cast<int>(i));
            return true;
        }
    return false;
}

void TDbDoc::_ClearCtrInGroups(TCtrGroupList& AGroups)
{
    for (const auto& pGroup : AGroups) {
        // Groups keep their own lists of controllers, at each level of nesting, so the subgroups
        // have to be visited as well.
        pGroup->ClearCtrs();
        _ClearCtrInGroups(pGroup->m_oGroups);
    }
}

bool TDbDoc::ClearCtrs()
{
    // False tells the caller that there was nothing to clear; no transaction is started then.
    if (m_oCtrMap.isEmpty() && m_oCtrs.empty())
        return false;
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    // Access rights, groups and task triggers all refer to controllers. They let go first, while
    // the controllers still exist.
    for (const auto& pFac : m_oFacs)
        for (TAccessRight* pAr : pFac->m_oARMap)
            pAr->ClearCtrPerms();
    _ClearCtrInGroups(m_oDevs->m_oCtrGroups);
    // Only triggers set to one particular controller are reset; those set to a group or to all
    // controllers keep their selection.
    ResetCtrTriggers([](TCtrTaskTrigger& T) { return T.m_nSelType == TCtrTaskTrigger::TCtrSelType::cstCtr; });
    if (Db().GetOpened())
        Db().ClearCtrs();
    trans.Commit();
    if (!m_oCtrs.empty()) {
        m_oCtrs.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCtrList);
    }
    if (!m_oCtrMap.isEmpty()) {
        m_oCtrMap.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCtrMap);
        AddPortInfoUpdateFlag(TPortIUFlag::piufCtrList);
    }
    // The ports own the controllers, so this is where they are destroyed. It comes last, when the
    // list and the map no longer point to them.
    for (const auto& pCvt : m_oDevs->m_oCvts)
        for (const auto& pPort : pCvt->m_oPorts)
            pPort->m_oCtrs.clear();
    AddPortInfoUpdateFlag(TPortIUFlag::piufCtrList);
    return true;
}

bool TDbDoc::ClearDevices()
{
    // Any one of the three being filled is enough to go on, so ports or controllers left without a
    // converter are cleared too.
    if (m_oDevs->m_oCvts.empty() && m_oDevs->m_oPortMap.Count() == 0 && m_oCtrMap.isEmpty())
        return false;
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    for (const auto& pFac : m_oFacs)
        for (TAccessRight* pAr : pFac->m_oARMap)
            pAr->ClearCtrPerms();
    _ClearCtrInGroups(m_oDevs->m_oCtrGroups);
    ResetCtrTriggers([](TCtrTaskTrigger& T) { return T.m_nSelType == TCtrTaskTrigger::TCtrSelType::cstCtr; });
    if (Db().GetOpened())
        TDbDevRows::ClearDevices(Db());
    trans.Commit();
    if (!m_oCtrs.empty()) {
        m_oCtrs.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCtrList);
    }
    if (!m_oCtrMap.isEmpty()) {
        m_oCtrMap.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCtrMap);
        AddPortInfoUpdateFlag(TPortIUFlag::piufCtrList);
    }
    // The lookup maps and the controller list are emptied before the converters, because they hold
    // plain pointers to what the converters own through their ports.
    if (m_oDevs->m_oPortMap.Count() > 0) {
        m_oDevs->m_oPortMap.Clear();
        AddUpdateFlag(TDbDocUFlag::ddufPortMap);
        AddCvtInfoUpdateFlag(TCvtIUFlag::cviufPortList);
    }
    if (!m_oDevs->m_oCvts.empty()) {
        m_oDevs->m_oCvtMap.clear();
        // Destroys the converters, and with them their ports and the controllers on those ports.
        m_oDevs->m_oCvts.clear();
        AddUpdateFlag(TDbDocUFlag::ddufCvtList);
    }
    return true;
}

// Works from the inside out: marked controllers, then marked ports, then converters. Each loop
// counts down, so with ports 1 and 2 of three marked, 2 goes first and 1 and 0 keep their indexes.
// Returns whether anything was deleted.
bool TDbDoc::DeleteMarkedDevices()
{
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    bool fDeleted = false;
    auto& oCvts = m_oDevs->m_oCvts;
    for (int c = static_cast<int>(oCvts.size()) - 1; c >= 0; --c) {
        TCvtInfo* pCvt = oCvts[static_cast<std::size_t>(c)].get();
        for (int p = pCvt->PortCount() - 1; p >= 0; --p) {
            TCvtPortInfo* pPort = pCvt->m_oPorts[static_cast<std::size_t>(p)].get();
            for (int i = pPort->CtrCount() - 1; i >= 0; --i)
                if (pPort->m_oCtrs[static_cast<std::size_t>(i)]->HasState(TCtrIStateFlag::ctrisMarked)) {
                    pPort->DeleteCtrInfo(i);
                    fDeleted = true;
                }
            // The controllers of a marked port need no mark of their own; DeletePortInfo deals
            // with those still on it.
            if (pPort->HasState(TPortInfoState::pisMarked)) {
                DeletePortInfo(pCvt, p);
                fDeleted = true;
            }
        }
        // The ports are counted after the loop above, so a converter that has just lost its last
        // port goes as well, marked or not.
        if (pCvt->PortCount() == 0 || pCvt->HasState(TCvtInfoState::cvisMarked)) {
            m_oDevs->DeleteCvtInfo(c);
            fDeleted = true;
        }
    }
    trans.Commit();
    return fDeleted;
}
