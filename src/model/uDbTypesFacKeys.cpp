// Facility keys: setters, holder links, the key index and access; adding keys.

#include "database/uDb.h"
#include "foundation/uGuiTypes.h"
#include "foundation/uSlabPool.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesFacility.h"
#include "model/uRecordWriteThrough.h"

#include <initializer_list>

namespace {
// Only raises m_fSortKeys and never clears it, so requests from several setters add up; the list
// is not reordered here.
void ResortKeys(TFacility& AFac, std::initializer_list<TFacKeyColumnId> ACols)
{
    const int nCol = AbsSortCol(AFac.m_nKeySort);
    for (TFacKeyColumnId c : ACols)
        if (static_cast<int>(c) == nCol)
            AFac.m_fSortKeys = true;
}

// Raises the key flag and the resort of the key list when it is sorted by one of ASortCols.
void Announce(TFacility& AFac, TFacKeyUFlag AFlag, std::initializer_list<TFacKeyColumnId> ASortCols)
{
    AFac.AddKeyUpdateFlag(AFlag);
    ResortKeys(AFac, ASortCols);
}
} // namespace

// Pairs with the operator delete below: both name TFacKey's slab, so a block returns to where it
// came from. Copies held by value in a vector do not pass through here.
void* TFacKey::operator new(std::size_t ASize)
{
    return SlabNew<TFacKey>(ASize);
}

void TFacKey::operator delete(void* AP, std::size_t ASize) noexcept
{
    SlabDelete<TFacKey>(AP, ASize);
}

bool TFacKey::SetDescription(const QString& AValue)
{
    // The text is read and stored through accessors, so the comparison and the store are spelled
    // out here instead of handing a field to WriteThroughField.
    return WriteThrough(
        *m_pFacility, AValue != Description(), m_pFacility->OpenDb(),
        [&](TDb& db) { TDbFacRows::SetKeyDescription(db, m_nDbRecId, AValue); },
        [&] {
            SetDescriptionField(AValue);
            Announce(*m_pFacility, TFacKeyUFlag::fkufDescription, {TFacKeyColumnId::fkciDescription});
        });
}

bool TFacKey::SetFunctional(bool AValue)
{
    return WriteThroughField(
        *m_pFacility, m_fFunctional, AValue, m_pFacility->OpenDb(),
        [&](TDb& db) { TDbFacRows::SetKeyFunctional(db, m_nDbRecId, AValue); },
        [&] { Announce(*m_pFacility, TFacKeyUFlag::fkufXParam, {TFacKeyColumnId::fkciFunctional}); });
}

// With AWrite false a null database is passed on, so the change concerns memory only. A null
// AValue takes the right away.
bool TFacKey::SetAccessRight(TAccessRight* AValue, bool AWrite)
{
    return WriteThroughField(
        *m_pFacility, m_pAccessRight, AValue, AWrite ? m_pFacility->OpenDb() : nullptr,
        [&](TDb& db) { TDbFacRows::SetKeyAccessRight(db, m_nDbRecId, RecId(AValue)); },
        [&] { Announce(*m_pFacility, TFacKeyUFlag::fkufXParam, {TFacKeyColumnId::fkciAccessRight}); });
}

bool TFacKey::SetArIndividual(bool AValue)
{
    return WriteThroughField(
        *m_pFacility, m_fArIndividual, AValue, m_pFacility->OpenDb(),
        [&](TDb& db) { TDbFacRows::SetKeyArIndividual(db, m_nDbRecId, AValue); },
        [&] { Announce(*m_pFacility, TFacKeyUFlag::fkufXParam, {TFacKeyColumnId::fkciArIndividual}); });
}

// Every change of the number of a listed key has to come through here, since the index must be
// refiled and the key links reset with it. Three columns are passed, so a list sorted by any of
// them is flagged for a resort.
void TFacKey::RefileKeyNum(const TKeyNum& AValue)
{
    m_pFacility->_RefileKey(this, AValue);
    m_pFacility->SetResetKeyLinks();
    Announce(*m_pFacility, TFacKeyUFlag::fkufKeyNum,
             {TFacKeyColumnId::fkciNumber, TFacKeyColumnId::fkciShort, TFacKeyColumnId::fkciDual});
}

bool TFacKey::SetKeyNum(const TKeyNum& AValue)
{
    return WriteThrough(
        *m_pFacility, AValue != m_rKeyNum, m_pFacility->OpenDb(),
        [&](TDb& db) {
            // The statement covers all the properties, so the current values of the other fields
            // go along with the new number.
            TDbFacRows::SetKeyProperties(db, m_nDbRecId, AValue, m_fFunctional, m_nKeyType, RecId(m_pEmployee),
                                         RecId(m_pAccessRight), m_fArIndividual, Description());
        },
        [&] { RefileKeyNum(AValue); });
}

// Callers check first that the holder really changes. Either side may be null: a key without a
// holder skips the removal, and a null AValue only detaches it.
void TFacKey::MoveToHolder(TEmployee* AValue)
{
    // The new holder comes first: if _AddKey throws, the old holder's list and m_pEmployee have
    // not been touched.
    if (AValue)
        AValue->_AddKey(this);
    if (m_pEmployee)
        m_pEmployee->_RemoveKey(this);
    m_pEmployee = AValue;
    m_pFacility->AddEmpUpdateFlag(TEmpUFlag::empufKeyList);
    Announce(*m_pFacility, TFacKeyUFlag::fkufEmployee, {TFacKeyColumnId::fkciEmployee});
}

bool TFacKey::SetEmployee(TEmployee* AValue, bool AWrite)
{
    return WriteThrough(
        *m_pFacility, AValue != m_pEmployee, AWrite ? m_pFacility->OpenDb() : nullptr,
        [&](TDb& db) { TDbFacRows::SetKeyEmployee(db, m_nDbRecId, RecId(AValue)); },
        [&] { MoveToHolder(AValue); });
}

// Changes several properties with one database statement. The memory step then goes field by
// field, so that only what differs raises its flag and resort.
bool TFacKey::SetProperties(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                            TAccessRight* AAccessRight, bool AArIndividual, const QString& ADescription)
{
    const bool fChanged = AKeyNum != m_rKeyNum || AFunctional != m_fFunctional || AKeyType != m_nKeyType ||
                          AEmployee != m_pEmployee || AAccessRight != m_pAccessRight ||
                          AArIndividual != m_fArIndividual || ADescription != Description();
    TFacility& oFac = *m_pFacility;
    return WriteThrough(
        oFac, fChanged, oFac.OpenDb(),
        [&](TDb& db) {
            TDbFacRows::SetKeyProperties(db, m_nDbRecId, AKeyNum, AFunctional, AKeyType, RecId(AEmployee),
                                         RecId(AAccessRight), AArIndividual, ADescription);
        },
        [&] {
            // Stores one plain field and announces it, or does nothing when the value is the same.
            // The number, the holder and the description need more than an assignment and are
            // handled separately below.
            const auto Store = [&oFac](auto& VField, const auto& AValue, TFacKeyUFlag AFlag, TFacKeyColumnId ACol) {
                if (VField == AValue)
                    return;
                VField = AValue;
                Announce(oFac, AFlag, {ACol});
            };
            // m_rKeyNum must still hold the old number here, as _RefileKey sets the new one itself
            // between leaving and re-entering the index.
            if (AKeyNum != m_rKeyNum)
                RefileKeyNum(AKeyNum);
            Store(m_fFunctional, AFunctional, TFacKeyUFlag::fkufXParam, TFacKeyColumnId::fkciFunctional);
            Store(m_nKeyType, AKeyType, TFacKeyUFlag::fkufXParam, TFacKeyColumnId::fkciType);
            if (AEmployee != m_pEmployee)
                MoveToHolder(AEmployee);
            Store(m_fArIndividual, AArIndividual, TFacKeyUFlag::fkufXParam, TFacKeyColumnId::fkciArIndividual);
            Store(m_pAccessRight, AAccessRight, TFacKeyUFlag::fkufXParam, TFacKeyColumnId::fkciAccessRight);
            if (ADescription != Description()) {
                SetDescriptionField(ADescription);
                Announce(oFac, TFacKeyUFlag::fkufDescription, {TFacKeyColumnId::fkciDescription});
            }
        });
}

// Joins the key's own right with its holder's by OR: 0x03 from the key and 0x04 from the holder
// give 0x07. The result is true if at least one of them answered; otherwise VAccess stays 0.
bool TFacKey::GetAccessForCtr(const TCtrInfo* ACtr, int ADirection, uint8_t& VAccess) const
{
    VAccess = 0;
    bool fResult = false;
    uint8_t n = 0;
    if (m_pAccessRight && m_pAccessRight->GetAccessForCtr(ACtr, ADirection, n)) {
        VAccess |= n;
        fResult = true;
    }
    // The holder is not asked when all eight bits are already set, when the key's right is
    // individual, or when there is no holder.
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
    // The key leaves the index under its old number and returns under the new one, so its number
    // never changes while it is filed.
    m_oKeyMap->Remove(AKey);
    AKey->m_rKeyNum = ANewNum;
    m_oKeyMap->Insert(AKey);
}

// Creates a key, files it in the index, the list and the holder's keys, then writes it to the
// database if one is open. An ACreated of 0 means now; an AInsertIdx of -1 appends.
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
    p->SetDescriptionField(ADescription);
    p->m_pEmployee = AEmployee;
    p->m_pAccessRight = AAccessRight;
    p->m_fArIndividual = AArIndividual;
    // The bare pointer is taken before the list gets ownership, because p is empty after the move.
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
        // Undoes the steps above in reverse. The key must be out of the holder and the index
        // before Delete frees it.
        if (AEmployee)
            AEmployee->_RemoveKey(pKey);
        m_oKeyMap->Remove(pKey);
        // The position is looked up because AInsertIdx may have been -1 or outside the list.
        m_oKeys.Delete(m_oKeys.IndexOf(pKey));
        throw;
    }
    // A new key brings a value for every column, so any sorting calls for a resort, whichever
    // column it uses.
    if (m_nKeySort != 0)
        m_fSortKeys = true;
    AddUpdateFlag(TFacUFlag::facufKeyList);
    SetResetKeyLinks();
    return pKey;
}
