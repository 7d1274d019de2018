// The links from a controller's keys to the facility keys of the same number and their holders.

#include "model/uDbTypesCtrInfo.h"

#include "database/uDb.h"
#include "model/uDbDocBase.h"
#include "model/uDbTypesFacPeople.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"

// Finds the facility record that belongs to a controller key, and the employee who holds it. The
// facility comes from the area on the in side, then the one on the out side, then the document
// base's default, and may be null. The lookup by TDKey remembers its answer in the key, while the
// lookup by number searches each time. The setters go through GetOrNewFacKey, which makes the
// missing facility key before a holder, description or photo is set on it.
TFacility* TCtrInfo::GetFacility() const
{
    if (m_pInArea && m_pInArea->m_pFacility)
        return m_pInArea->m_pFacility;
    if (m_pOutArea && m_pOutArea->m_pFacility)
        return m_pOutArea->m_pFacility;
    return g_pDbDocBase ? g_pDbDocBase->GetDefFacility(true) : nullptr;
}

TFacKey* TCtrInfo::GetFacKey(const TKeyNum& ANum, bool AExact) const
{
    TFacility* pFac = GetFacility();
    if (!pFac || !pFac->m_oKeyMap)
        return nullptr;
    return FindKeyByNum(*pFac->m_oKeyMap, ANum, AExact, [](const TFacKey*) { return true; });
}

TFacKey* TCtrInfo::GetFacKey(TDKey* AKey)
{
    // The flag records that the search was made, even when it found nothing, so a null m_pKey is
    // not looked up again while the flag stays set.
    if (!(AKey->m_nFlags & dkmFacKeyKnown)) {
        AKey->m_pKey = GetFacKey(AKey->m_rKeyNum, false);
        AKey->m_nFlags |= dkmFacKeyKnown;
    }
    return AKey->m_pKey;
}

TEmployee* TCtrInfo::GetEmployee(TDKey* AKey)
{
    TFacKey* pFacKey = GetFacKey(AKey);
    return pFacKey ? pFacKey->m_pEmployee : nullptr;
}

TEmployee* TCtrInfo::GetEmployee(const TKeyNum& ANum, bool AExact) const
{
    TFacKey* pFacKey = GetFacKey(ANum, AExact);
    return pFacKey ? pFacKey->m_pEmployee : nullptr;
}

TFacKey* TCtrInfo::GetOrNewFacKey(TDKey* AKey, const QString& ADescription)
{
    if (TFacKey* pFacKey = GetFacKey(AKey))
        return pFacKey;
    TFacility* pFac = GetFacility();
    // Without a facility there is nowhere to make the key.
    if (!pFac)
        return nullptr;
    AKey->m_pKey = pFac->NewKey(AKey->m_rKeyNum, AKey->Functional(), AKey->m_nKeyType, nullptr, nullptr, false,
                                ADescription, 0, -1);
    AKey->m_nFlags |= dkmFacKeyKnown;
    return AKey->m_pKey;
}

// Returns the first employee with the same three name parts. APhoto is used just for an employee
// made here; one that was found keeps its own photo.
TEmployee* TCtrInfo::FindOrNewEmployee(TFacility& AFac, const QString& AFirstName, const QString& ALastName,
                                       const QString& ASecondName, const QString& APhoto)
{
    for (int i = 0; i < AFac.m_oEmps.Count(); ++i)
        if (AFac.m_oEmps[i]->SameName(AFirstName, ALastName, ASecondName))
            return AFac.m_oEmps[i];
    return AFac.NewEmployee(AFirstName, ALastName, ASecondName, 0, nullptr, nullptr, nullptr, false, QString(),
                            QString(), APhoto, QString());
}

bool TCtrInfo::SetKeyEmployee(TDKey* Key, uint32_t AMask, const QString& AName, const QString& ADescription,
                              const QString& APhoto)
{
    TCtrUpdateGuard upd(*this);
    TDb* pDb = OpenedDb();
    TDbTransactionPtr pTrans = pDb ? pDb->BeginTransaction() : nullptr;
    bool fResult = false;
    TFacKey* pFacKey = GetOrNewFacKey(Key, ADescription);
    if (!pFacKey)
        return false;
    TFacility& rFac = *pFacKey->m_pFacility;
    if ((AMask & ckmDescription) && pFacKey->SetDescription(ADescription)) {
        fResult = true;
        AddUpdateFlag(TCtrIUFlag::ciufXParam);
        ResortMarkIf(TCtrKeyColumnId::ckciDescription);
    }
    if (AMask & ckmEmployee) {
        TEmployee* pEmp = nullptr;
        QString sFirst, sLast, sSecond;
        // An empty name leaves pEmp null, and SetEmployee below then takes the holder off the key.
        if (!AName.isEmpty()) {
            TEmployee::SplitFullName(AName, sFirst, sLast, sSecond);
            pEmp = pFacKey->m_pEmployee;
            if (!pEmp || !pEmp->SameName(sFirst, sLast, sSecond))
                pEmp = FindOrNewEmployee(rFac, sFirst, sLast, sSecond, APhoto);
        }
        pFacKey->SetEmployee(pEmp, true);
    }
    // Comes after the holder step, so the photo goes to the new holder; a key left without one
    // ignores it.
    if ((AMask & ckmPhoto) && pFacKey->m_pEmployee) {
        TEmployee* pEmp = pFacKey->m_pEmployee;
        pEmp->SetNameAndPhoto(pEmp->FirstName(), pEmp->LastName(), pEmp->SecondName(), APhoto);
    }
    if (pDb)
        pDb->EndTransaction(pTrans, true);
    return fResult;
}

bool TCtrInfo::SetKeyEmployee2(TDKey* AKey, const QString& AFirstName, const QString& ALastName,
                               const QString& ASecondName)
{
    TCtrUpdateGuard upd(*this);
    TFacKey* pFacKey = GetOrNewFacKey(AKey, QString());
    if (!pFacKey)
        return false;
    TEmployee* pEmp = nullptr;
    if (!AFirstName.isEmpty() || !ALastName.isEmpty() || !ASecondName.isEmpty()) {
        // The present holder is kept when the names agree, so a namesake earlier in the list does
        // not replace it.
        pEmp = pFacKey->m_pEmployee;
        if (!pEmp || !pEmp->SameName(AFirstName, ALastName, ASecondName))
            pEmp = FindOrNewEmployee(*pFacKey->m_pFacility, AFirstName, ALastName, ASecondName, QString());
    }
    return pFacKey->SetEmployee(pEmp, true);
}
