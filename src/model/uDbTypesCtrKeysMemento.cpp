/*
 * Takes a copy of a controller's key memory and puts it back unless the work in between is
 * committed. The constructor copies the keys and flags, then begins a database transaction and
 * takes the facility's memento when these exist. After that, either Commit or Restore ends the
 * object's work, and the destructor calls Restore if neither has finished; m_fDone is what tells
 * them apart.
 */
#include "model/uDbTypesCtrKeysMemento.h"

#include "model/uDbDocBase.h"
#include "model/uDbTypesCtrFlags.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesFacMemento.h"
#include "model/uDbTypesFacility.h"

#include <exception>

// The key memory must already be open, as it is read without a check. Keys are copied by value, so
// later deletions cannot reach the copies.
TCtrKeysMemento::TCtrKeysMemento(TCtrInfo& ACtrI) : m_rCtrI(ACtrI)
{
    const TCardsDump& d = *m_rCtrI.m_oCardsDump;
    m_aKeys.reserve(size_t(d.m_oKeys.Count()));
    for (const auto& p : d.m_oKeys)
        m_aKeys.push_back(*p);
    m_aSync = {d.m_aBanks[0].m_oKeySync, d.m_aBanks[1].m_oKeySync};
    m_nKeySort = d.m_nKeySort;
    m_fModified = d.m_fModified;
    m_fNeedAutoCell = d.m_fNeedAutoCell;
    m_fNeedSortKeys = d.m_fNeedSortKeys;
    m_fCardsSync = m_rCtrI.m_fCardsSync;
    TFacility* pFac = m_rCtrI.GetFacility();
    m_pDb = pFac != nullptr ? pFac->OpenDb() : nullptr;
    if (m_pDb != nullptr)
        m_pTrans = m_pDb->BeginTransaction();
    if (pFac != nullptr)
        m_oFac = std::make_unique<TFacMemento>(*pFac);
}

TCtrKeysMemento::~TCtrKeysMemento()
{
    if (m_fDone)
        return;
    // An exception must not leave a destructor, as that would end the program.
    try {
        Restore();
    } catch (...) {
    }
}

void TCtrKeysMemento::Commit()
{
    // A commit that fails has rolled back; the objects then go back when this object goes.
    if (m_pDb != nullptr)
        m_pDb->EndTransaction(m_pTrans, true);
    // Set only after the transaction has ended without an exception, otherwise the destructor
    // would skip the restore.
    m_fDone = true;
}

void TCtrKeysMemento::Restore()
{
    // Set first, so that an error passed on from here does not make the destructor restore a
    // second time.
    m_fDone = true;
    TDocUpdateGuard oDocUpdate;
    // The objects go back even when the rollback fails, whose error is passed on after.
    std::exception_ptr pError;
    try {
        if (m_pDb != nullptr)
            m_pDb->EndTransaction(m_pTrans, false);
    } catch (...) {
        pError = std::current_exception();
    }
    if (m_oFac)
        m_oFac->Restore();
    RestoreKeyMemory();
    if (pError)
        std::rethrow_exception(pError);
}

void TCtrKeysMemento::RestoreKeyMemory()
{
    if (!m_rCtrI.m_oCardsDump)
        return;
    TCtrUpdateGuard oUpdate(m_rCtrI);
    TCardsDump& d = *m_rCtrI.m_oCardsDump;
    d.m_oKeys.Clear();
    d.m_oKeys.Reserve(int(m_aKeys.size()));
    for (const TDKey& k : m_aKeys) {
        auto p = std::make_unique<TDKey>(k);
        // The facility may have lost keys the import made: each key looks its facility key up again.
        p->m_pKey = nullptr;
        p->m_nFlags &= ~dkmFacKeyKnown;
        d.m_oKeys.Add(std::move(p));
    }
    d.CorrectKeyCells(m_rCtrI.JoinMode());
    // The saved bits and flags are put back after CorrectKeyCells, so whatever that call does to
    // them is overwritten.
    for (size_t b = 0; b < m_aSync.size(); ++b)
        d.m_aBanks[b].m_oKeySync = m_aSync[b];
    d.UpdateKeyNumMap();
    d.m_nKeySort = m_nKeySort;
    d.m_fNeedAutoCell = m_fNeedAutoCell;
    d.m_fNeedSortKeys = m_fNeedSortKeys;
    m_rCtrI.m_fCardsSync = m_fCardsSync;
    m_rCtrI.AddUpdateFlag(TCtrIUFlag::ciufKeys);
    m_rCtrI.SetCardsDumpModifiedFlag(m_fModified);
}
