#include "model/uDbTypesCvt.h"

#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

TCvtPortInfo::TCvtPortInfo() = default;

TCvtPortInfo::~TCvtPortInfo() = default;

void TCvtPortInfo::BeginUpdate()
{
    if (g_pDbDoc)
        g_pDbDoc->BeginUpdate();
}

void TCvtPortInfo::EndUpdate()
{
    if (g_pDbDoc)
        g_pDbDoc->EndUpdate();
}

void TCvtPortInfo::AddUpdateFlag(TPortIUFlag AFlag)
{
    m_nUpdates.Include(AFlag);
    if (g_pDbDoc)
        g_pDbDoc->AddPortInfoUpdateFlag(AFlag);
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
    m_oCtrs.push_back(std::move(ACtrI));
    AddUpdateFlag(TPortIUFlag::piufCtrList);
}

std::unique_ptr<TCtrInfo> TCvtPortInfo::_RemoveCtr(const TCtrInfo* ACtrI)
{
    const int nIdx = IndexOfCtr(ACtrI);
    if (nIdx < 0)
        return nullptr;
    std::unique_ptr<TCtrInfo> p = std::move(m_oCtrs[static_cast<std::size_t>(nIdx)]);
    m_oCtrs.erase(m_oCtrs.begin() + nIdx);
    return p;
}

void TCvtPortInfo::CallCtrActivateFlagChanged(TCtrInfo* ACtrI)
{
    TUpdateGuard<TCvtPortInfo> upd(*this);
    m_nConnectCtrs += ACtrI->Activated() ? 1 : -1;
    AddUpdateFlag(TPortIUFlag::piufConnectCtrs);
}

void TCvtPortInfo::CallCtrPresentFlagChanged(TCtrInfo* ACtrI, TCtrInfoState AOldState)
{
    if (ACtrI->AlwaysPresent())
        return;
    const bool fOld =
        AOldState.Contains(TCtrIStateFlag::ctrisPresentInit) && AOldState.Contains(TCtrIStateFlag::ctrisPresent);
    if (fOld == ACtrI->IsPresent())
        return;
    TUpdateGuard<TCvtPortInfo> upd(*this);
    m_nPresentCtrs += ACtrI->IsPresent() ? 1 : -1;
    AddUpdateFlag(TPortIUFlag::piufPresentCtrs);
}

void TCvtPortInfo::CallCtrAlwaysPresentChanged(TCtrInfo* ACtrI)
{
    if (ACtrI->IsPresent())
        return;
    TUpdateGuard<TCvtPortInfo> upd(*this);
    m_nPresentCtrs += ACtrI->AlwaysPresent() ? 1 : -1;
    AddUpdateFlag(TPortIUFlag::piufPresentCtrs);
}
