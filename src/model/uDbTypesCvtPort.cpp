// The port record's setters, its controller operations and its move to another converter.

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFormat.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocBase.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvt.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uRecordWriteThrough.h"

#include <QCoreApplication>
#include <algorithm>

// Changes a port record, and its controllers, in step with the database and the owning converter.
// A setter compares first, returns false when nothing differs, and otherwise works inside a
// document bracket: the row where the value is stored, then the field, then the flag. Changes that
// can affect the converter's choice of port or its totals are followed by a recount there. SetCvt
// moves the port between converters, while DeleteCtrInfo and ClearCtrs remove or hand over
// controllers; these three depend on a strict order, because ownership passes or ends partway
// through.
void TCvtPortInfo::SetOption(TPortInfoOption AOpt, bool AValue)
{
    AValue ? m_nOptions.Include(AOpt) : m_nOptions.Exclude(AOpt);
}

void TCvtPortInfo::SetState(TPortInfoState AFlag, bool AValue)
{
    AValue ? m_nState.Include(AFlag) : m_nState.Exclude(AFlag);
}

// Tells whether a device list column must be refreshed for the given flags. A column without a
// case here returns false, so a new column that shows port data needs its own case.
bool TCvtPortInfo::IsDevColumnChanged(TDevColumnId AColId, TPortIUFlags AUpdates)
{
    using F = TPortIUFlag;
    switch (AColId) {
    case TDevColumnId::dciAddress:
        return AUpdates.Contains(F::piufName);
    case TDevColumnId::dciIP:
        return AUpdates.Contains(F::piufRemoteIP);
    case TDevColumnId::dciBusy:
        return AUpdates.Contains(F::piufBusy);
    // Missing means total minus present, so a change in either number alters the column.
    case TDevColumnId::dciMissingCtrs:
        return AUpdates.Contains(F::piufCtrList) || AUpdates.Contains(F::piufPresentCtrs);
    case TDevColumnId::dciPresentCtrs:
        return AUpdates.Contains(F::piufPresentCtrs);
    case TDevColumnId::dciConnectCtrs:
        return AUpdates.Contains(F::piufConnectCtrs);
    // The setters for status, connect date and auto connect all raise piufConnect, so these
    // columns share one test.
    case TDevColumnId::dciAutoConnect:
    case TDevColumnId::dciStatus:
    case TDevColumnId::dciConnectDate:
        return AUpdates.Contains(F::piufConnect);
    case TDevColumnId::dciAlwaysPresent:
        return AUpdates.Contains(F::piufPresent);
    default:
        return false;
    }
}

// A port without a converter counts as index 0 and is shown as number 1.
QString TCvtPortInfo::GetDisplayName() const
{
    return GetDisplayName(m_pCvtInfo ? m_pCvtInfo->IndexOfPort(this) : 0);
}

QString TCvtPortInfo::GetDisplayName(int APortIdx) const
{
    if (m_nPortType == TPortType::ptPortUndef)
        return QCoreApplication::translate("Converters", "Unknown port");
    // The pattern is translated before the number is put in, so one translation serves every
    // index. Indexes start at 0 and the shown numbers at 1.
    return Format(QCoreApplication::translate("Converters", "Port #%d"), {APortIdx + 1});
}

// ---- setters ----

namespace {
// With an undefined model the converter takes its default port whatever the presence, so callers
// skip the recount. The test also covers a port without a converter.
bool CvtModelKnown(const TCvtPortInfo& APort)
{
    return APort.m_pCvtInfo && APort.m_pCvtInfo->m_nModel != TCvtModel::CvtModelUndef;
}
} // namespace

bool TCvtPortInfo::SetSpeedAndAlwaysPresentFlag(int32_t ASpeed, bool AAlwaysPresent)
{
    // Both comparisons are made before anything is written, because the last step overwrites the
    // fields they look at. One row write stores both values, but each raises its own flag only if
    // it changed.
    const bool fSpeed = ASpeed != m_nSpeed;
    const bool fAlways = AAlwaysPresent != AlwaysPresent();
    return WriteThroughIn<TDocUpdateGuard>(
        fSpeed || fAlways, DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetPortSpeedAndAlwaysPresentFlag(db, m_nDbRecId, ASpeed, AAlwaysPresent); },
        [&] {
            if (fSpeed) {
                m_nSpeed = ASpeed;
                AddUpdateFlag(TPortIUFlag::piufXParam);
            }
            if (fAlways) {
                SetAlwaysPresent(AAlwaysPresent);
                AddUpdateFlag(TPortIUFlag::piufPresent);
                // The always present mark takes part in choosing the current port, and the
                // converter keeps a copy of it.
                if (CvtModelKnown(*this))
                    m_pCvtInfo->UpdateCurrentPort();
            }
        });
}

bool TCvtPortInfo::SetSpeedAndAuthKey(int32_t ASpeed, int64_t AAuthKey)
{
    return WriteThroughIn<TDocUpdateGuard>(
        ASpeed != m_nSpeed || AAuthKey != m_nAuthKey, DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetPortSpeedAndAuthKey(db, m_nDbRecId, ASpeed, AAuthKey); },
        [&] {
            m_nSpeed = ASpeed;
            m_nAuthKey = AAuthKey;
            AddUpdateFlag(TPortIUFlag::piufXParam);
        });
}

// Null means that connect dates are not kept or no database is open; the setters then change
// memory only.
TDb* TCvtPortInfo::ConnectDateDb() const
{
    return SaveConnectDates() ? DocOpenedDb() : nullptr;
}

bool TCvtPortInfo::SetConnectionStatus(TConnectionStatus AStatus)
{
    // Connecting stamps the port and its converter; the stored date, when kept, is written first.
    const bool fConnected = AStatus == TConnectionStatus::csConnected;
    // The time is taken once, so the row, the port and the converter carry the same moment.
    const TDateTime dtNow = fConnected ? Now() : TDateTime(0);
    return WriteThroughIn<TDocUpdateGuard>(
        AStatus != m_nConnectStatus, fConnected ? ConnectDateDb() : nullptr,
        [&](TDb& db) { TDbDevRows::SetPortConnectDate(db, m_nDbRecId, dtNow); },
        [&] {
            m_nConnectStatus = AStatus;
            // Copies the current port's status to the converter. It comes after the port's own
            // status is set, or the converter would copy the old one.
            if (m_pCvtInfo)
                m_pCvtInfo->_UpdateCurrentPort(false);
            AddUpdateFlag(TPortIUFlag::piufConnect);
            // Any status other than connected leaves the date of the last connection in place.
            if (!fConnected)
                return;
            m_dtConnectDate = dtNow;
            if (m_pCvtInfo) {
                // The converter takes the date directly, without the pass over all ports that
                // _UpdateConnectDate makes.
                m_pCvtInfo->m_dtConnectDate = dtNow;
                m_pCvtInfo->AddUpdateFlag(TCvtIUFlag::cviufXParam);
            }
        });
}

bool TCvtPortInfo::SetConnectDate(TDateTime Value)
{
    // The helper compares and assigns the field itself, so only the flag is left to raise.
    return WriteThroughFieldIn<TDocUpdateGuard>(
        m_dtConnectDate, Value, ConnectDateDb(),
        [&](TDb& db) { TDbDevRows::SetPortConnectDate(db, m_nDbRecId, Value); },
        [&] { AddUpdateFlag(TPortIUFlag::piufConnect); });
}

bool TCvtPortInfo::SetRestoreConnectFlag(bool Value)
{
    return WriteThroughIn<TDocUpdateGuard>(
        Value != RestoreConnect(), DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetPortRestoreConnectFlag(db, m_nDbRecId, Value); },
        [&] {
            SetRestoreConnect(Value);
            AddUpdateFlag(TPortIUFlag::piufConnect);
        });
}

bool TCvtPortInfo::SetAutoConnectFlag(bool Value)
{
    return WriteThroughIn<TDocUpdateGuard>(
        Value != AutoConnect(), DocOpenedDb(),
        [&](TDb& db) { TDbDevRows::SetPortAutoConnectFlag(db, m_nDbRecId, Value); },
        [&] {
            SetAutoConnect(Value);
            // Switching on starts with the success mark cleared; switching off leaves the mark as
            // it was.
            if (Value)
                SetAutoConnectOk(false);
            AddUpdateFlag(TPortIUFlag::piufConnect);
        });
}

// Kept in memory only. With AUpdateAuto false the caller must run UpdateCurrentPort itself, or the
// converter keeps its old activated bit and status.
bool TCvtPortInfo::SetActivateFlag(bool Value, bool AUpdateAuto)
{
    if (Value == Activated())
        return false;
    TDocUpdateGuard upd;
    SetActivated(Value);
    AddUpdateFlag(TPortIUFlag::piufActivated);
    // A port that is not activated cannot stay connected. This precedes the converter's update, so
    // that the converter copies the disconnected status.
    if (!Value && m_nConnectStatus != TConnectionStatus::csDisconnected) {
        m_nConnectStatus = TConnectionStatus::csDisconnected;
        AddUpdateFlag(TPortIUFlag::piufConnect);
    }
    if (AUpdateAuto && m_pCvtInfo)
        m_pCvtInfo->UpdateCurrentPort();
    return true;
}

bool TCvtPortInfo::SetPresentFlag(bool APresentInit, bool APresent, bool AUpdateCvtPresent)
{
    if (APresentInit == HasState(TPortInfoState::pisPresentInit) && APresent == HasState(TPortInfoState::pisPresent))
        return false;
    TDocUpdateGuard upd;
    SetState(TPortInfoState::pisPresentInit, APresentInit);
    SetState(TPortInfoState::pisPresent, APresent);
    AddUpdateFlag(TPortIUFlag::piufPresent);
    SetAutoConnectOk(false);
    if (AUpdateCvtPresent && CvtModelKnown(*this)) {
        // The current port is chosen again in any case. If ports A and B are present and B
        // disappears, the converter stays present and UpdatePresentFlag reports no change, yet the
        // current port may have to move from B to A.
        m_pCvtInfo->UpdatePresentFlag(false);
        m_pCvtInfo->UpdateCurrentPort();
    }
    return true;
}

bool TCvtPortInfo::SetDevCollapseFlag(bool ACollapsed)
{
    if (ACollapsed == DevCollapsed())
        return false;
    TDocUpdateGuard upd;
    SetDevCollapsed(ACollapsed);
    AddUpdateFlag(TPortIUFlag::piufDevCollapsed);
    // The collapsed state counts as a document change only when the settings ask for it to be
    // kept.
    if (g_pAppSettings && g_pAppSettings->m_fTablesCollapse && g_pDbDocBase)
        g_pDbDocBase->SetModified(true);
    return true;
}

// Held in memory only, so no database step is needed; the same goes for SetBusy.
bool TCvtPortInfo::SetRemoteIP(const QString& ARemoteIP)
{
    if (ARemoteIP == m_sRemoteIP)
        return false;
    TDocUpdateGuard upd;
    m_sRemoteIP = ARemoteIP;
    AddUpdateFlag(TPortIUFlag::piufRemoteIP);
    return true;
}

bool TCvtPortInfo::SetBusy(const QString& ABusy)
{
    if (ABusy == m_sBusy)
        return false;
    TDocUpdateGuard upd;
    m_sBusy = ABusy;
    AddUpdateFlag(TPortIUFlag::piufBusy);
    return true;
}

// Hands this port, with its controllers, from the old converter's list to the new one. A null
// target or the present converter returns false. The old converter may be removed before the call
// returns, so callers must not use a pointer to it afterwards.
bool TCvtPortInfo::SetCvt(TCvtInfo* ACvtI)
{
    if (!ACvtI || ACvtI == m_pCvtInfo)
        return false;
    TDocUpdateGuard upd;
    TCvtInfo* pOld = m_pCvtInfo;
    TDb* pDb = DocOpenedDb();
    // The row moves first: a failed write leaves the port where it was.
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    if (pDb)
        TDbDevRows::SetPortCvt(*pDb, m_nDbRecId, ACvtI->m_nDbRecId);
    // Owns this port between the two lists. Erasing the slot without moving the pointer out first
    // would destroy the object whose method is running.
    std::unique_ptr<TCvtPortInfo> pSelf;
    if (pOld) {
        const int nIdx = pOld->IndexOfPort(this);
        if (nIdx >= 0) {
            pSelf = std::move(pOld->m_oPorts[static_cast<std::size_t>(nIdx)]);
            pOld->m_oPorts.erase(pOld->m_oPorts.begin() + nIdx);
        }
        // These pointers own nothing. Left in place, they would let the old converter go on
        // choosing a port that now belongs to another.
        if (pOld->m_pDefaultPort == this)
            pOld->m_pDefaultPort = nullptr;
        if (pOld->m_pCurrentPort == this)
            pOld->m_pCurrentPort = nullptr;
    }
    m_pCvtInfo = ACvtI;
    // Without an old converter pSelf is null, and nothing is added to the new list.
    if (pSelf)
        ACvtI->m_oPorts.push_back(std::move(pSelf));
    {
        TCvtUpdateGuard cvtUpd(*ACvtI);
        ACvtI->AddUpdateFlag(TCvtIUFlag::cviufPortList);
        AddUpdateFlag(TPortIUFlag::piufXParam);
        // Presence, dates and counts are derived again from the ports, so the push into the list
        // must come before this.
        ACvtI->UpdateAutoParams(true);
    }
    if (g_pAppSettings && g_pAppSettings->m_nDevSort != 0 && g_pDocDevices)
        g_pDocDevices->RequestDevSort();
    // The block ends the old converter's bracket before the removal below, so the guard never
    // closes on a record that is gone.
    if (pOld) {
        TCvtUpdateGuard cvtUpd(*pOld);
        pOld->AddUpdateFlag(TCvtIUFlag::cviufPortList);
        pOld->UpdateAutoParams(true);
    }
    if (pOld && pOld->m_oPorts.empty() && g_pDocDevices)
        g_pDocDevices->RemoveCvtInfo(pOld);
    // Committing last keeps the removal of an emptied converter in the same transaction as the
    // moved row.
    if (pDb)
        pDb->EndTransaction(pTrans, true);
    return true;
}

// ---- controllers ----

bool TCvtPortInfo::UpdatePresentCtrCount()
{
    // Changes this port's total only. Callers that alter the list follow up with the converter's
    // recount, passing false because the ports are done.
    int32_t n = 0;
    for (const auto& p : m_oCtrs)
        if (p->AlwaysPresent() || p->IsPresent())
            ++n;
    if (n == m_nPresentCtrs)
        return false;
    TDocUpdateGuard upd;
    m_nPresentCtrs = n;
    AddUpdateFlag(TPortIUFlag::piufPresentCtrs);
    return true;
}

bool TCvtPortInfo::UpdateConnectCtrCount()
{
    int32_t n = 0;
    for (const auto& p : m_oCtrs)
        if (p->Activated())
            ++n;
    if (n == m_nConnectCtrs)
        return false;
    TDocUpdateGuard upd;
    m_nConnectCtrs = n;
    AddUpdateFlag(TPortIUFlag::piufConnectCtrs);
    return true;
}

// Returns the index of the first match, or -1. The index holds only until the list changes.
int TCvtPortInfo::FindCtrByAddress(int32_t Address) const
{
    for (std::size_t i = 0; i < m_oCtrs.size(); ++i)
        if (m_oCtrs[i]->m_nAddress == Address)
            return static_cast<int>(i);
    return -1;
}

// Index must be valid, as it is not checked. References in access rights, groups and tasks go
// first, then the row, then the commit, and only then the records in memory.
void TCvtPortInfo::DeleteCtrInfo(int Index)
{
    // The raw pointer stays valid until the erase from m_oCtrs, which destroys the controller.
    // Every use of it has to come before that.
    TCtrInfo* pCtrI = m_oCtrs[static_cast<std::size_t>(Index)].get();
    TDocUpdateGuard upd;
    TDb* pDb = DocOpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    if (g_pDocDevices && g_pDocDevices->m_fnRemoveCtrFromAccessRights)
        g_pDocDevices->m_fnRemoveCtrFromAccessRights(pCtrI);
    if (g_pDocDevices) {
        g_pDocDevices->_RemoveCtrFromGroups(g_pDocDevices->m_oCtrGroups, pCtrI);
        if (g_pDocDevices->m_fnRemoveCtrFromTasks)
            g_pDocDevices->m_fnRemoveCtrFromTasks(pCtrI);
    }
    if (pDb)
        pDb->DeleteRecord(QStringLiteral("ctr"), pCtrI->m_nDbRecId);
    // Everything that can fail is done: commit before memory changes.
    if (pDb)
        pDb->EndTransaction(pTrans, true);
    // The converter lowers its total by one here, while the controller still exists and can be
    // passed along.
    if (m_pCvtInfo)
        m_pCvtInfo->CallPortPreRemoveCtr(this, pCtrI);
    if (g_pDbDocBase) {
        auto& oList = g_pDbDocBase->m_oCtrs;
        auto it = std::find(oList.begin(), oList.end(), pCtrI);
        if (it != oList.end()) {
            oList.erase(it);
            g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufCtrList);
        }
        auto itMap = g_pDbDocBase->m_oCtrMap.find(pCtrI->m_nId);
        // The map entry is dropped only if it points to this very controller; another one with the
        // same id keeps its entry.
        if (itMap != g_pDbDocBase->m_oCtrMap.end() && itMap.value() == pCtrI) {
            g_pDbDocBase->m_oCtrMap.erase(itMap);
            g_pDbDocBase->AddUpdateFlag(TDbDocBase::TDbDocUFlag::ddufCtrMap);
        }
    }
    m_oCtrs.erase(m_oCtrs.begin() + Index);
    AddUpdateFlag(TPortIUFlag::piufCtrList);
    // A deleted controller that was present or connected leaves the counts.
    const bool fPresent = UpdatePresentCtrCount();
    // Both recounts are stored before being tested. Calling them inside the condition would skip
    // the second whenever the first returned true.
    const bool fConnect = UpdateConnectCtrCount();
    if (m_pCvtInfo && (fPresent || fConnect)) {
        TCvtUpdateGuard cvtUpd(*m_pCvtInfo);
        m_pCvtInfo->UpdatePresentCtrCount(false);
        m_pCvtInfo->UpdateConnectCtrCount(false);
    }
}

// Empties the port by moving its controllers to the unknown port or by deleting them. The unknown
// port cannot move them to itself, so there they are deleted even when a move is asked for.
void TCvtPortInfo::ClearCtrs(bool AMoveToUnkPort)
{
    if (m_oCtrs.empty())
        return;
    TDocUpdateGuard upd;
    if (AMoveToUnkPort && m_nPortType != TPortType::ptPortUndef && g_pDocDevices) {
        TCvtPortInfo* pUnk = g_pDocDevices->GetUnknownPortInfo(true);
        if (TDb* pDb = DocOpenedDb())
            TDbDevRows::MoveCtrs(*pDb, m_nDbRecId, pUnk->m_nDbRecId);
        // The back pointers are changed while this list still owns the controllers; the next loop
        // leaves null pointers behind.
        for (auto& p : m_oCtrs) {
            TCtrUpdateGuard ctrUpd(*p);
            p->m_pPort = pUnk;
            p->AddUpdateFlag(TCtrIUFlag::ciufPort);
        }
        for (auto& p : m_oCtrs)
            pUnk->m_oCtrs.push_back(std::move(p));
        // Must come before the recounts, which would otherwise follow the emptied pointers.
        m_oCtrs.clear();
        AddUpdateFlag(TPortIUFlag::piufCtrList);
        pUnk->AddUpdateFlag(TPortIUFlag::piufCtrList);
        UpdatePresentCtrCount();
        UpdateConnectCtrCount();
        pUnk->UpdatePresentCtrCount();
        pUnk->UpdateConnectCtrCount();
        // Both converters add up again from their ports. If they are one and the same, the second
        // pass finds nothing changed.
        for (TCvtInfo* pCvt : {m_pCvtInfo, pUnk->m_pCvtInfo}) {
            if (!pCvt)
                continue;
            TCvtUpdateGuard cvtUpd(*pCvt);
            pCvt->UpdateCtrCount();
            pCvt->UpdatePresentCtrCount(false);
            pCvt->UpdateConnectCtrCount(false);
        }
        return;
    }
    // Runs backwards so that an erase never shifts an index still to come: three controllers go as
    // 2, 1, 0. Each deletion has its own transaction, so a failure partway keeps the earlier ones.
    for (int i = CtrCount() - 1; i >= 0; --i)
        DeleteCtrInfo(i);
}
