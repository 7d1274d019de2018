/*
 * Keeps a port's list of controllers and its present and activated counts in step with what the
 * controller records report. Each count change raises a port flag and hands the old count to the
 * converter, which keeps totals of its own. The methods called by a controller expect it to hold
 * its new state already and to report each real change once, since they add or subtract one
 * instead of recounting.
 */
#include "model/uDbTypesCvt.h"

#include "foundation/uUpdateBracket.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"

TCvtPortInfo::TCvtPortInfo(TCvtInfo* ACvt) : m_pCvtInfo(ACvt) {}

TCvtPortInfo::~TCvtPortInfo() = default;

void TCvtPortInfo::BeginUpdate()
{
    if (g_pDbDocBase)
        g_pDbDocBase->BeginUpdate();
}

void TCvtPortInfo::EndUpdate()
{
    if (g_pDbDocBase)
        g_pDbDocBase->EndUpdate();
}

void TCvtPortInfo::AddUpdateFlag(TPortIUFlag AFlag)
{
    if (m_pCvtInfo && m_pCvtInfo->m_pCurrentPort == this)
        m_pCvtInfo->AddCurrPortUpdateFlag(AFlag);
    m_nUpdates.Include(AFlag);
    if (g_pDbDocBase)
        g_pDbDocBase->AddPortInfoUpdateFlag(AFlag);
}

int TCvtPortInfo::IndexOfCtr(const TCtrInfo* ACtrI) const
{
    for (int i = 0; i < CtrCount(); ++i)
        if (m_oCtrs[static_cast<std::size_t>(i)].get() == ACtrI)
            return i;
    return -1;
}

void TCvtPortInfo::_AddCtr(std::unique_ptr<TCtrInfo> ACtrI)
{
    TUpdateGuard<TCvtPortInfo> upd(*this);
    // Taken before the move, which leaves ACtrI empty; the converter still needs the pointer
    // afterwards.
    TCtrInfo* pCtrI = ACtrI.get();
    m_oCtrs.push_back(std::move(ACtrI));
    AddUpdateFlag(TPortIUFlag::piufCtrList);
    if (m_pCvtInfo)
        m_pCvtInfo->CallPortAddCtr(this, pCtrI);
}

std::unique_ptr<TCtrInfo> TCvtPortInfo::_RemoveCtr(const TCtrInfo* ACtrI)
{
    const int nIdx = IndexOfCtr(ACtrI);
    if (nIdx < 0)
        return nullptr;
    // Moved out before the erase, which would otherwise destroy the controller along with its list
    // entry.
    std::unique_ptr<TCtrInfo> p = std::move(m_oCtrs[static_cast<std::size_t>(nIdx)]);
    m_oCtrs.erase(m_oCtrs.begin() + nIdx);
    if (m_pCvtInfo) {
        TCvtUpdateGuard upd(*m_pCvtInfo);
        --m_pCvtInfo->m_nCtrCount;
        m_pCvtInfo->AddUpdateFlag(TCvtIUFlag::cviufCtrCount);
    }
    return p;
}

void TCvtPortInfo::CallCtrActivateFlagChanged(TCtrInfo* ACtrI)
{
    TUpdateGuard<TCvtPortInfo> upd(*this);
    const int32_t nOld = m_nConnectCtrs;
    m_nConnectCtrs += ACtrI->Activated() ? 1 : -1;
    AddUpdateFlag(TPortIUFlag::piufConnectCtrs);
    if (m_pCvtInfo)
        m_pCvtInfo->CallPortConnectCtrsChanged(this, nOld);
}

void TCvtPortInfo::CallCtrPresentFlagChanged(TCtrInfo* ACtrI, TCtrInfoState AOldState)
{
    if (ACtrI->AlwaysPresent())
        return;
    // Presence needs both bits. If only ctrisPresentInit was set before, fOld is false, and a
    // controller that is present now raises the count by one; a change that leaves the combined
    // result as it was counts nothing.
    const bool fOld =
        AOldState.Contains(TCtrIStateFlag::ctrisPresentInit) && AOldState.Contains(TCtrIStateFlag::ctrisPresent);
    if (fOld == ACtrI->IsPresent())
        return;
    TUpdateGuard<TCvtPortInfo> upd(*this);
    const int32_t nOld = m_nPresentCtrs;
    m_nPresentCtrs += ACtrI->IsPresent() ? 1 : -1;
    AddUpdateFlag(TPortIUFlag::piufPresentCtrs);
    if (m_pCvtInfo)
        m_pCvtInfo->CallPortPresentCtrsChanged(this, nOld);
}

void TCvtPortInfo::CallCtrAlwaysPresentChanged(TCtrInfo* ACtrI)
{
    // A present controller is counted already, so the option matters only for an absent one: with
    // 3 counted, switching it on gives 4 and switching it off again gives 3.
    if (ACtrI->IsPresent())
        return;
    TUpdateGuard<TCvtPortInfo> upd(*this);
    const int32_t nOld = m_nPresentCtrs;
    m_nPresentCtrs += ACtrI->AlwaysPresent() ? 1 : -1;
    AddUpdateFlag(TPortIUFlag::piufPresentCtrs);
    if (m_pCvtInfo)
        m_pCvtInfo->CallPortPresentCtrsChanged(this, nOld);
}
