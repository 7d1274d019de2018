// The converter's values derived from its ports: presence, the current port, counts, connection date.

#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

// Derives a converter's presence, current port, controller counts and connection date from its
// ports, either by a pass over them or from the deltas that ports report. The recounts return
// false and raise no flag when the result is the same; otherwise the flag is raised inside a
// bracket, so nested calls end in one notification. UpdateAutoParams with AForce runs them all,
// each port recounting before the converter sums. The port list is only read here, so whoever
// changes it must follow with a delta call or a recount. ModifyCvtListStates stands apart and
// rewrites state bits without bracket or flag.
bool TCvtInfo::UpdatePresentFlag(bool AUpdateCurrPort)
{
    bool fInit = false;
    bool fPresent = false;
    for (const auto& p : m_oPorts) {
        if (!p->HasState(TPortInfoState::pisPresentInit))
            continue;
        fInit = true;
        if (p->HasState(TPortInfoState::pisPresent)) {
            fPresent = true;
            break;
        }
    }
    // The present bit matters only while a port is initialised. If the last initialised port goes,
    // fInit false against a stored true is already a change; if both are false, the present bit is
    // not compared.
    const bool fChanged = fInit != HasState(TCvtInfoState::cvisPresentInit) ||
                          (fInit && fPresent != HasState(TCvtInfoState::cvisPresent));
    SetState(TCvtInfoState::cvisPresentInit, fInit);
    SetState(TCvtInfoState::cvisPresent, fPresent);
    if (!fChanged)
        return false;
    TCvtUpdateGuard upd(*this);
    // Results of earlier connection attempts do not outlive a change of presence.
    SetState(TCvtInfoState::cvisRestoreConnectOk, false);
    SetState(TCvtInfoState::cvisAutoConnectOk, false);
    AddUpdateFlag(TCvtIUFlag::cviufPresent);
    if (AUpdateCurrPort)
        UpdateCurrentPort();
    return true;
}

bool TCvtInfo::UpdateCurrentPort()
{
    TCvtUpdateGuard upd(*this);
    return _UpdateCurrentPort(true);
}

// Without a known model the default port is taken as it is, even null. Otherwise a default port
// that is activated, present or always present wins over all others. Failing that, the order is
// first activated, first present, default, first of a defined kind. With an absent default A, a
// present B and an activated C the choice is C; without C it is B, and without B it is A.
bool TCvtInfo::_UpdateCurrentPort(bool ARaiseFlag)
{
    TCvtPortInfo* pPort = nullptr;
    if (m_nModel == TCvtModel::CvtModelUndef) {
        pPort = m_pDefaultPort;
    } else if (m_pDefaultPort &&
               (m_pDefaultPort->Activated() || m_pDefaultPort->IsPresent() || m_pDefaultPort->AlwaysPresent())) {
        pPort = m_pDefaultPort;
    } else {
        TCvtPortInfo* pPresent = nullptr;
        TCvtPortInfo* pFirst = nullptr;
        for (const auto& p : m_oPorts) {
            if (p->m_nPortType == TPortType::ptPortUndef)
                continue;
            // An activated port ends the search even if a present one was met earlier, so presence
            // is only remembered and not acted on inside the loop.
            if (p->Activated()) {
                pPort = p.get();
                break;
            }
            if (!pPresent && p->IsPresent())
                pPresent = p.get();
            if (!pFirst)
                pFirst = p.get();
        }
        if (!pPort)
            pPort = pPresent ? pPresent : (m_pDefaultPort ? m_pDefaultPort : pFirst);
    }
    bool fChanged = pPort != m_pCurrentPort;
    m_pCurrentPort = pPort;
    const bool fActivated = pPort && pPort->Activated();
    const bool fAlways = pPort && pPort->AlwaysPresent();
    fChanged |= fActivated != Activated() || fAlways != AlwaysPresent();
    SetState(TCvtInfoState::cvisActivated, fActivated);
    SetState(TCvtInfoState::cvisAlwaysPresent, fAlways);
    // The status is copied without counting as a change, so a new status alone gives neither
    // cviufCurrPort nor a true result.
    if (pPort)
        m_nConnectStatus = pPort->m_nConnectStatus;
    if (fChanged && ARaiseFlag)
        AddUpdateFlag(TCvtIUFlag::cviufCurrPort);
    return fChanged;
}

bool TCvtInfo::UpdateCtrCount()
{
    int32_t n = 0;
    for (const auto& p : m_oPorts)
        n += p->CtrCount();
    if (n == m_nCtrCount)
        return false;
    TCvtUpdateGuard upd(*this);
    m_nCtrCount = n;
    AddUpdateFlag(TCvtIUFlag::cviufCtrCount);
    return true;
}

// With AUpdatePort the ports recount their controllers first. Pass false when the ports are
// already up to date, as after a deletion, and only their stored totals are added up.
bool TCvtInfo::UpdatePresentCtrCount(bool AUpdatePort)
{
    int32_t n = 0;
    for (const auto& p : m_oPorts) {
        if (AUpdatePort)
            p->UpdatePresentCtrCount();
        n += p->m_nPresentCtrs;
    }
    if (n == m_nPresentCtrs)
        return false;
    TCvtUpdateGuard upd(*this);
    m_nPresentCtrs = n;
    AddUpdateFlag(TCvtIUFlag::cviufPresentCtrs);
    return true;
}

bool TCvtInfo::UpdateConnectCtrCount(bool AUpdatePort)
{
    int32_t n = 0;
    for (const auto& p : m_oPorts) {
        if (AUpdatePort)
            p->UpdateConnectCtrCount();
        n += p->m_nConnectCtrs;
    }
    if (n == m_nConnectCtrs)
        return false;
    TCvtUpdateGuard upd(*this);
    m_nConnectCtrs = n;
    AddUpdateFlag(TCvtIUFlag::cviufConnectCtrs);
    return true;
}

// The newest date among the ports wins, and 0 means that no port has one.
bool TCvtInfo::_UpdateConnectDate()
{
    TDateTime dt = 0;
    for (const auto& p : m_oPorts)
        if (p->m_dtConnectDate != 0 && p->m_dtConnectDate > dt)
            dt = p->m_dtConnectDate;
    if (dt == m_dtConnectDate)
        return false;
    TCvtUpdateGuard upd(*this);
    m_dtConnectDate = dt;
    AddUpdateFlag(TCvtIUFlag::cviufConnect);
    return true;
}

void TCvtInfo::UpdateAutoParams(bool AForce)
{
    TCvtUpdateGuard upd(*this);
    if (AForce) {
        // False avoids choosing the current port twice, since the next call does it whether or not
        // presence changed.
        UpdatePresentFlag(false);
        UpdateCurrentPort();
        _UpdateConnectDate();
        UpdateCtrCount();
        UpdatePresentCtrCount(true);
        UpdateConnectCtrCount(true);
    }
    if (HasState(TCvtInfoState::cvisNewFwVersion))
        UpdateNewFwVersion();
}

void TCvtInfo::CallPortAddCtr(TCvtPortInfo* /*APortI*/, TCtrInfo* /*ACtrI*/)
{
    TCvtUpdateGuard upd(*this);
    ++m_nCtrCount;
    AddUpdateFlag(TCvtIUFlag::cviufCtrCount);
}

// Runs while the controller is still in the port's list. A recount would include it, hence the
// plain decrement.
void TCvtInfo::CallPortPreRemoveCtr(TCvtPortInfo* /*APortI*/, TCtrInfo* /*ACtrI*/)
{
    TCvtUpdateGuard upd(*this);
    --m_nCtrCount;
    AddUpdateFlag(TCvtIUFlag::cviufCtrCount);
}

void TCvtInfo::CallPortPresentCtrsChanged(TCvtPortInfo* APortI, int32_t AOldCount)
{
    if (APortI->m_nPresentCtrs == AOldCount)
        return;
    TCvtUpdateGuard upd(*this);
    // The port already holds its new count, so only the difference is added: a converter total of
    // 7 with a port going from 3 to 5 becomes 9.
    m_nPresentCtrs += APortI->m_nPresentCtrs - AOldCount;
    AddUpdateFlag(TCvtIUFlag::cviufPresentCtrs);
}

void TCvtInfo::CallPortConnectCtrsChanged(TCvtPortInfo* APortI, int32_t AOldCount)
{
    if (APortI->m_nConnectCtrs == AOldCount)
        return;
    TCvtUpdateGuard upd(*this);
    m_nConnectCtrs += APortI->m_nConnectCtrs - AOldCount;
    AddUpdateFlag(TCvtIUFlag::cviufConnectCtrs);
}

void ModifyCvtListStates(const TCvtList& AList, TCvtInfoStates ACvtSet, TCvtInfoStates ACvtClear,
                         TPortInfoStates APortSet, TPortInfoStates APortClear, TCtrInfoState ACtrSet,
                         TCtrInfoState ACtrClear)
{
    const bool fCtrs = !ACtrSet.IsEmpty() || !ACtrClear.IsEmpty();
    // Controllers are reached through their ports, so a controller mask alone also forces the port
    // loop.
    const bool fPorts = fCtrs || !APortSet.IsEmpty() || !APortClear.IsEmpty();
    for (const auto& pCvt : AList) {
        // Clearing comes before setting, so a bit given in both masks ends up set.
        pCvt->m_nState = ACvtSet + (pCvt->m_nState - ACvtClear);
        if (!fPorts)
            continue;
        for (const auto& pPort : pCvt->m_oPorts) {
            pPort->m_nState = APortSet + (pPort->m_nState - APortClear);
            if (!fCtrs)
                continue;
            for (const auto& pCtr : pPort->m_oCtrs)
                pCtr->m_nState = ACtrSet + (pCtr->m_nState - ACtrClear);
        }
    }
}
