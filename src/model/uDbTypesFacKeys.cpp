// Facility keys: setters, holder links, the key index and access; adding keys.

#include "foundation/uGuiTypes.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbTypesFacility.h"
#include "storage/uDb.h"
#include "storage/uDbFacRows.h"

#include <initializer_list>

namespace {
template <class T> int64_t RecId(const T* p)
{
    return p ? p->m_nDbRecId : 0;
}

void ResortKeys(TFacility& AFac, std::initializer_list<TFacKeyColumnId> ACols)
{
    const int nCol = AbsSortCol(AFac.m_nKeySort);
    for (TFacKeyColumnId c : ACols)
        if (static_cast<int>(c) == nCol)
            AFac.m_fSortKeys = true;
}
} // namespace

bool TFacKey::SetDescription(const QString& AValue)
{
    if (AValue == m_sDescription)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetKeyDescription(*pDb, m_nDbRecId, AValue);
    m_sDescription = AValue;
    m_pFacility->AddKeyUpdateFlag(TFacKeyUFlag::fkufDescription);
    ResortKeys(*m_pFacility, {TFacKeyColumnId::fkciDescription});
    return true;
}

bool TFacKey::SetFunctional(bool AValue)
{
    if (AValue == m_fFunctional)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetKeyFunctional(*pDb, m_nDbRecId, AValue);
    m_fFunctional = AValue;
    m_pFacility->AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
    ResortKeys(*m_pFacility, {TFacKeyColumnId::fkciFunctional});
    return true;
}

bool TFacKey::SetAccessRight(TAccessRight* AValue, bool AWrite)
{
    if (AValue == m_pAccessRight)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (AWrite)
        if (TDb* pDb = m_pFacility->OpenDb())
            TDbFacRows::SetKeyAccessRight(*pDb, m_nDbRecId, RecId(AValue));
    m_pAccessRight = AValue;
    m_pFacility->AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
    ResortKeys(*m_pFacility, {TFacKeyColumnId::fkciAccessRight});
    return true;
}

bool TFacKey::SetArIndividual(bool AValue)
{
    if (AValue == m_fArIndividual)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetKeyArIndividual(*pDb, m_nDbRecId, AValue);
    m_fArIndividual = AValue;
    m_pFacility->AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
    ResortKeys(*m_pFacility, {TFacKeyColumnId::fkciArIndividual});
    return true;
}

void TFacKey::RefileKeyNum(const TKeyNum& AValue)
{
    m_pFacility->_RefileKey(this, AValue);
    m_pFacility->SetResetKeyLinks();
    m_pFacility->AddKeyUpdateFlag(TFacKeyUFlag::fkufKeyNum);
    ResortKeys(*m_pFacility, {TFacKeyColumnId::fkciNumber, TFacKeyColumnId::fkciShort, TFacKeyColumnId::fkciDual});
}

bool TFacKey::SetKeyNum(const TKeyNum& AValue)
{
    if (AValue == m_rKeyNum)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (TDb* pDb = m_pFacility->OpenDb())
        TDbFacRows::SetKeyProperties(*pDb, m_nDbRecId, AValue, m_fFunctional, m_nKeyType, RecId(m_pEmployee),
                                     RecId(m_pAccessRight), m_fArIndividual, m_sDescription);
    RefileKeyNum(AValue);
    return true;
}

void TFacKey::MoveToHolder(TEmployee* AValue)
{
    if (AValue)
        AValue->_AddKey(this);
    if (m_pEmployee)
        m_pEmployee->_RemoveKey(this);
    m_pEmployee = AValue;
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufKeyList);
    m_pFacility->AddKeyUpdateFlag(TFacKeyUFlag::fkufEmployee);
    ResortKeys(*m_pFacility, {TFacKeyColumnId::fkciEmployee});
}

bool TFacKey::SetEmployee(TEmployee* AValue, bool AWrite)
{
    if (AValue == m_pEmployee)
        return false;
    TUpdateGuard<TFacility> upd(*m_pFacility);
    if (AWrite)
        if (TDb* pDb = m_pFacility->OpenDb())
            TDbFacRows::SetKeyEmployee(*pDb, m_nDbRecId, RecId(AValue));
    MoveToHolder(AValue);
    return true;
}

bool TFacKey::SetProperties(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                            TAccessRight* AAccessRight, bool AArIndividual, const QString& ADescription)
{
    if (AKeyNum == m_rKeyNum && AFunctional == m_fFunctional && AKeyType == m_nKeyType && AEmployee == m_pEmployee &&
        AAccessRight == m_pAccessRight && AArIndividual == m_fArIndividual && ADescription == m_sDescription)
        return false;
    TFacility& oFac = *m_pFacility;
    TUpdateGuard<TFacility> upd(oFac);
    if (TDb* pDb = oFac.OpenDb())
        TDbFacRows::SetKeyProperties(*pDb, m_nDbRecId, AKeyNum, AFunctional, AKeyType, RecId(AEmployee),
                                     RecId(AAccessRight), AArIndividual, ADescription);
    if (AKeyNum != m_rKeyNum)
        RefileKeyNum(AKeyNum);
    if (AFunctional != m_fFunctional) {
        m_fFunctional = AFunctional;
        oFac.AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
        ResortKeys(oFac, {TFacKeyColumnId::fkciFunctional});
    }
    if (AKeyType != m_nKeyType) {
        m_nKeyType = AKeyType;
        oFac.AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
        ResortKeys(oFac, {TFacKeyColumnId::fkciType});
    }
    if (AEmployee != m_pEmployee)
        MoveToHolder(AEmployee);
    if (AArIndividual != m_fArIndividual) {
        m_fArIndividual = AArIndividual;
        oFac.AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
        ResortKeys(oFac, {TFacKeyColumnId::fkciArIndividual});
    }
    if (AAccessRight != m_pAccessRight) {
        m_pAccessRight = AAccessRight;
        oFac.AddKeyUpdateFlag(TFacKeyUFlag::fkufXParam);
        ResortKeys(oFac, {TFacKeyColumnId::fkciAccessRight});
    }
    if (ADescription != m_sDescription) {
        m_sDescription = ADescription;
        oFac.AddKeyUpdateFlag(TFacKeyUFlag::fkufDescription);
        ResortKeys(oFac, {TFacKeyColumnId::fkciDescription});
    }
    return true;
}

bool TFacKey::GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const
{
    VAccess = 0;
    bool fResult = false;
    uint8_t n = 0;
    if (m_pAccessRight && m_pAccessRight->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        fResult = true;
    }
    if (VAccess == 255 || m_fArIndividual || !m_pEmployee)
        return fResult;
    if (m_pEmployee->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        return true;
    }
    return fResult;
}

// ---- the facility's key list ----

void TFacility::_RefileKey(TFacKey* AKey, const TKeyNum& ANewNum)
{
    m_oKeyMap->Remove(AKey);
    AKey->m_rKeyNum = ANewNum;
    m_oKeyMap->Insert(AKey);
}

TFacKey* TFacility::NewKey(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                           TAccessRight* AAccessRight, bool AArIndividual, const QString& ADescription,
                           TDateTime ACreated, int AInsertIdx)
{
    TUpdateGuard<TFacility> upd(*this);
    auto p = std::make_unique<TFacKey>();
    p->m_pFacility = this;
    p->m_rKeyNum = AKeyNum;
    p->m_fFunctional = AFunctional;
    p->m_nKeyType = AKeyType;
    p->m_dtCreated = ACreated == 0 ? Now() : ACreated;
    p->m_sDescription = ADescription;
    p->m_pEmployee = AEmployee;
    p->m_pAccessRight = AAccessRight;
    p->m_fArIndividual = AArIndividual;
    TFacKey* pKey = p.get();
    m_oKeyMap->Insert(pKey);
    m_oKeys.Insert(AInsertIdx, std::move(p));
    try {
        if (AEmployee) {
            AEmployee->_AddKey(pKey);
            AddEmpUpdateFlag(TEmpUFlag::empufKeyList);
        }
        if (TDb* pDb = OpenDb())
            TDbFacRows::AddKey(*pDb, *pKey);
    } catch (...) {
        if (AEmployee)
            AEmployee->_RemoveKey(pKey);
        m_oKeyMap->Remove(pKey);
        m_oKeys.Delete(m_oKeys.IndexOf(pKey));
        throw;
    }
    if (m_nKeySort != 0)
        m_fSortKeys = true;
    AddUpdateFlag(TFacUFlag::facufKeyList);
    SetResetKeyLinks();
    return pKey;
}
