// The facility's posts and its key list as a whole: looking up, selecting, deleting one, removing
// flagged keys and clearing. Every change of the key list asks the document to rebuild the links from
// controller keys to facility keys.

#include "database/uDb.h"
#include "foundation/uException.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbFacRows.h"
#include "model/uDbTypesFacility.h"

namespace {
// Valid indexes run from 0 to ACount - 1, so an empty list refuses every index. The callers check
// before they touch the database or memory.
void CheckIndex(int AIdx, int ACount)
{
    if (AIdx < 0 || AIdx >= ACount)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(AIdx));
}
} // namespace

// ---- posts ----

TPost* TFacility::GetPostByTitle(const QString& ATitle, bool ACreate)
{
    int i;
    if (m_oPosts->Find(ATitle, i))
        return (*m_oPosts)[i];
    return ACreate ? NewPost(ATitle) : nullptr;
}

void TFacility::DeletePost(int AIdx)
{
    CheckIndex(AIdx, m_oPosts->Count());
    TUpdateGuard<TFacility> upd(*this);
    TPost* pPost = (*m_oPosts)[AIdx];
    // The row goes first (the database clears the employees' post column itself), so a refused delete
    // changes nothing.
    if (TDb* pDb = OpenDb())
        TDbFacRows::RemovePost(*pDb, pPost->m_nDbRecId);
    // The employees let go of the post before the list does, so none is left pointing at a post
    // that is no longer there.
    for (TEmployee* p : m_oEmps)
        if (p->m_pPost == pPost)
            p->SetPost(nullptr, false);
    m_oPosts->Delete(AIdx);
    AddUpdateFlag(TFacUFlag::facufPostList);
}

// ---- lookups ----

TFacKey* TFacility::GetKeyByNum(const TKeyNum& AKeyNum, bool AExact) const
{
    const TNumToKeyMap<TFacKey>& map = *m_oKeyMap;
    int nLo, nHi;
    // An exact search takes the first key of the range that holds this number.
    if (AExact)
        return map.FindRange(AKeyNum, nLo, nHi) ? map[nLo] : nullptr;
    int nFound;
    if (!map.FindSimilarRange(AKeyNum, nFound, nLo, nHi))
        return nullptr;
    // A similar range can hold several keys, for instance a long number and its 3-byte form. The
    // identical number wins over one that is merely similar. The position found may lie past the
    // end of the index, hence the bound check.
    if (nFound < map.Count() && map[nFound]->m_rKeyNum == AKeyNum)
        return map[nFound];
    // The range only narrows the search: each key in it is still tested, and the first similar one
    // in index order is returned.
    for (int i = nLo; i <= nHi; ++i)
        if (map[i]->m_rKeyNum.Similar(AKeyNum))
            return map[i];
    return nullptr;
}

// Finds the next dual key whose high number is similar to AKeyNum, in list order, or -1. A
// negative start means from the beginning; to go on searching, pass the last result plus one.
int TFacility::FindDualHiNum(const TKeyNum& AKeyNum, int AStartIdx) const
{
    for (int i = AStartIdx < 0 ? 0 : AStartIdx; i < m_oKeys.Count(); ++i) {
        const TKeyNum& n = m_oKeys[i]->m_rKeyNum;
        if (!n.IsDual())
            continue;
        TKeyNum hi;
        n.GetHiNumber(hi);
        if (hi.Similar(AKeyNum))
            return i;
    }
    return -1;
}

TFacKey* TFacility::GetKeyByNumOrNew(const TKeyNum& AKeyNum, bool AFunctional, TKeyType AKeyType, TEmployee* AEmployee,
                                     const QString& ADescription, TDateTime ACreated)
{
    // A key that is already there is returned unchanged, and the other arguments are then ignored.
    if (TFacKey* p = GetKeyByNum(AKeyNum, false))
        return p;
    return NewKey(AKeyNum, AFunctional, AKeyType, AEmployee, nullptr, false, ADescription, ACreated, -1);
}

void TFacility::SetAllKeySelectFlag(bool AValue)
{
    for (TFacKey* p : m_oKeys)
        p->SetSelected(AValue);
}

// ---- deletes ----

void TFacility::DeleteKey(int AIdx)
{
    CheckIndex(AIdx, m_oKeys.Count());
    TUpdateGuard<TFacility> upd(*this);
    TFacKey* pKey = m_oKeys[AIdx];
    if (TDb* pDb = OpenDb())
        TDbFacRows::RemoveKey(*pDb, pKey->m_nDbRecId);
    // The holder and the number index drop the key before the list does, so neither keeps a
    // pointer to a removed key.
    if (pKey->m_pEmployee) {
        pKey->m_pEmployee->_RemoveKey(pKey);
        AddEmpUpdateFlag(TEmpUFlag::empufKeyList);
    }
    m_oKeyMap->Remove(pKey);
    m_oKeys.Delete(AIdx);
    SetResetKeyLinks();
    AddUpdateFlag(TFacUFlag::facufKeyList);
}

bool TFacility::RemoveKey(TFacKey* AKey)
{
    const int i = m_oKeys.IndexOf(AKey);
    if (i < 0)
        return false;
    DeleteKey(i);
    return true;
}

void TFacility::_RemoveKeysWithStateRows(int ABit)
{
    TDb* pDb = OpenDb();
    if (!pDb)
        return;
    // A record id of 0 means that the key has no row to delete. The keys themselves stay as they
    // are, so the memory half can still find them by the same bit.
    for (TFacKey* p : m_oKeys)
        if (p->HasStateBit(ABit) && p->m_nDbRecId != 0)
            TDbFacRows::RemoveKey(*pDb, p->m_nDbRecId);
}

bool TFacility::_RemoveKeysWithStateMemory(int ABit)
{
    const auto Flagged = [ABit](const TFacKey* p) { return p->HasStateBit(ABit); };
    bool fHolders = false;
    std::vector<TFacKey*> aKept;
    aKept.reserve(size_t(m_oKeyMap->Count()));
    // Walking the index rather than the list collects the kept keys in index order, ready to be
    // put back as they stood.
    for (TFacKey* p : *m_oKeyMap) {
        if (!Flagged(p)) {
            aKept.push_back(p);
        } else if (p->m_pEmployee) {
            p->m_pEmployee->_RemoveKey(p);
            fHolders = true;
        }
    }
    // Nothing was flagged, so the index stays and no change is reported.
    if (aKept.size() == size_t(m_oKeyMap->Count()))
        return false;
    // One pass over the index instead of a search per key: a clearing import may drop most of a large list.
    m_oKeyMap->Clear();
    m_oKeyMap->AddRange(aKept);
    m_oKeys.RemoveIf(Flagged);
    if (fHolders)
        AddEmpUpdateFlag(TEmpUFlag::empufKeyList);
    SetResetKeyLinks();
    AddUpdateFlag(TFacUFlag::facufKeyList);
    return true;
}

bool TFacility::RemoveKeysWithState(int ABit)
{
    // The state bits are numbered 0 to 7; any other number removes nothing.
    if (ABit < 0 || ABit > 7)
        return false;
    TUpdateGuard<TFacility> upd(*this);
    // The rows go first, in one transaction. If that throws, the memory half is not reached and
    // the key list stays complete.
    InTransaction([&] { _RemoveKeysWithStateRows(ABit); });
    return _RemoveKeysWithStateMemory(ABit);
}

void TFacility::ClearKeys()
{
    if (m_oKeys.IsEmpty())
        return;
    TUpdateGuard<TFacility> upd(*this);
    if (TDb* pDb = OpenDb())
        TDbFacRows::ClearFacKeys(*pDb, m_nDbRecId);
    bool fHolders = false;
    // All keys go, so each employee's list is emptied at once instead of searching it key by key.
    // This comes before the keys are cleared, so that no list is left with pointers to them.
    for (TEmployee* p : m_oEmps) {
        fHolders = fHolders || !p->m_aKeys.empty();
        p->m_aKeys.clear();
    }
    if (fHolders)
        AddEmpUpdateFlag(TEmpUFlag::empufKeyList);
    m_oKeyMap->Clear();
    m_oKeys.Clear();
    SetResetKeyLinks();
    AddUpdateFlag(TFacUFlag::facufKeyList);
}
