// The facility's employee list as a whole: finding, selecting, deleting one, removing flagged
// employees and clearing.

#include "database/uDb.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesFacility.h"

namespace {
// The employee leaves memory: its department counts one less and its keys have no holder. The rows
// are gone already (the database clears the keys' holder column itself).
void UnlinkEmployee(TFacility& AFac, TEmployee& AEmp)
{
    if (AEmp.m_pDepartment)
        AEmp.m_pDepartment->DecEmployeeCount();
    if (AEmp.m_aKeys.empty())
        return;
    for (TFacKey* pKey : AEmp.m_aKeys)
        pKey->m_pEmployee = nullptr;
    AEmp.m_aKeys.clear();
    AFac.AddKeyUpdateFlag(TFacKeyUFlag::fkufEmployee);
    if (AbsSortCol(AFac.m_nKeySort) >= int(TFacKeyColumnId::fkciEmployee) &&
        AbsSortCol(AFac.m_nKeySort) <= int(TFacKeyColumnId::fkciPhoto))
        AFac.m_fSortKeys = true;
}
} // namespace

int TFacility::FindEmployeeByName(const QString& AFirstName, const QString& ALastName, const QString& ASecondName,
                                  int AStartIdx) const
{
    for (int i = AStartIdx < 0 ? 0 : AStartIdx; i < m_oEmps.Count(); ++i)
        if (m_oEmps[i]->SameName(AFirstName, ALastName, ASecondName))
            return i;
    return -1;
}

void TFacility::SetAllEmpSelectFlag(bool AValue)
{
    for (TEmployee* p : m_oEmps)
        p->SetSelected(AValue);
}

void TFacility::DeleteEmployee(int AIdx)
{
    if (AIdx < 0 || AIdx >= m_oEmps.Count())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(AIdx));
    TUpdateGuard<TFacility> upd(*this);
    TEmployee* pEmp = m_oEmps[AIdx];
    // The row goes first: a refused delete changes nothing.
    if (TDb* pDb = OpenDb())
        TDbFacRows::RemoveEmployee(*pDb, pEmp->m_nDbRecId);
    UnlinkEmployee(*this, *pEmp);
    m_oEmps.Delete(AIdx);
    AddUpdateFlag(TFacUFlag::facufEmpList);
}

void TFacility::_RemoveEmployeesWithStateRows(int ABit)
{
    TDb* pDb = OpenDb();
    if (!pDb)
        return;
    for (TEmployee* p : m_oEmps)
        if (p->HasStateBit(ABit) && p->m_nDbRecId != 0)
            TDbFacRows::RemoveEmployee(*pDb, p->m_nDbRecId);
}

bool TFacility::_RemoveEmployeesWithStateMemory(int ABit)
{
    for (TEmployee* p : m_oEmps)
        if (p->HasStateBit(ABit))
            UnlinkEmployee(*this, *p);
    if (m_oEmps.RemoveIf([ABit](const TEmployee* p) { return p->HasStateBit(ABit); }) == 0)
        return false;
    AddUpdateFlag(TFacUFlag::facufEmpList);
    return true;
}

bool TFacility::RemoveEmployeesWithState(int ABit)
{
    if (ABit < 0 || ABit > 7)
        return false;
    TUpdateGuard<TFacility> upd(*this);
    InTransaction([&] { _RemoveEmployeesWithStateRows(ABit); });
    return _RemoveEmployeesWithStateMemory(ABit);
}

void TFacility::ClearEmployees()
{
    if (m_oEmps.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(*this);
    // Deleting the rows clears the keys' holder column by itself.
    if (TDb* pDb = OpenDb())
        TDbFacRows::ClearFacEmployees(*pDb, m_nDbRecId);
    for (TEmployee* p : m_oEmps)
        if (p->m_pDepartment)
            p->m_pDepartment->DecEmployeeCount();
    for (TFacKey* pKey : m_oKeys)
        if (pKey->m_pEmployee)
            pKey->SetEmployee(nullptr, false);
    m_oEmps.Clear();
    AddUpdateFlag(TFacUFlag::facufEmpList);
}
