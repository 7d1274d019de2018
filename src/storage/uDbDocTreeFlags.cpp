// The document's bulk operations on the device tree (presence, selection, collapse) and the reset of
// task triggers that select removed controllers or groups.

#include "storage/uDbDoc.h"

#include "database/uDb.h"
#include "foundation/uAppSettings.h"
#include "foundation/uUpdateBracket.h"
#include "model/uDbCtrRows.h"
#include "model/uDbDevRows.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "model/uDbTypesFacTrees.h"
#include "model/uDbTypesFacility.h"
#include "model/uTaskTriggers.h"
#include "storage/uDbDocTrans.h"

#include <QStringList>
#include <algorithm>

// ---- flags in bulk ----

void TDbDoc::ResetCvtsPresent(bool AResetCtrs)
{
    // The guard is a local, so it closes after both loops and the flag added at the end:
    // everything below falls inside one update bracket.
    TUpdateGuard<TDbDoc> upd(*this);
    bool fChanged = false;
    for (const auto& pCvt : m_oDevs->m_oCvts) {
        // Having either state counts as a change, and both are cleared together. Ports and
        // controllers below are reset without touching fChanged, so it speaks for the converters'
        // own states alone.
        if (pCvt->HasState(TCvtInfoState::cvisPresentInit) || pCvt->HasState(TCvtInfoState::cvisPresent)) {
            pCvt->SetState(TCvtInfoState::cvisPresentInit, false);
            pCvt->SetState(TCvtInfoState::cvisPresent, false);
            fChanged = true;
        }
        for (const auto& pPort : pCvt->m_oPorts) {
            pPort->SetPresentFlag(false, false, false);
            // Without AResetCtrs the controllers keep their present flags although the port above
            // them has lost its own.
            if (AResetCtrs)
                for (const auto& pCtr : pPort->m_oCtrs)
                    pCtr->SetPresentFlag(false, false);
        }
    }
    if (fChanged)
        AddCvtInfoUpdateFlag(TCvtIUFlag::cviufPresent);
}

void TDbDoc::ResetCtrsPresent(TCvtPortInfo* APortI)
{
    // APortI is dereferenced unchecked in the loop, so the caller must pass an existing port.
    TUpdateGuard<TDbDoc> upd(*this);
    for (const auto& pCtr : APortI->m_oCtrs)
        pCtr->SetPresentFlag(false, false);
}

void TDbDoc::SetAllCtrGroupAndCtrSelectFlag(bool ASelected)
{
    // Selection lives in two places, the group's own flag and a state bit in each controller row
    // of that group, and both are set here to keep them in step.
    _EnumAllCtrGroups(m_oDevs->m_oCtrGroups, [ASelected](TCtrGroup* AGroup) {
        AGroup->SetSelected(ASelected);
        // The row is taken by reference because the bit is stored in the row itself; a copy would
        // lose the change.
        for (auto& r : AGroup->m_oCtrs) {
            if (ASelected)
                r.m_nState.Include(TCGCtrState::cgcsCtrSelected);
            else
                r.m_nState.Exclude(TCGCtrState::cgcsCtrSelected);
        }
        return true;
    });
}

void TDbDoc::SetAllDevicesCollapseFlag(bool ACollapsed)
{
    TUpdateGuard<TDbDoc> upd(*this);
    for (const auto& pCvt : m_oDevs->m_oCvts) {
        pCvt->SetDevCollapseFlag(ACollapsed);
        // Ports get the same value as their converter, whether or not either is selected.
        for (const auto& pPort : pCvt->m_oPorts)
            pPort->SetDevCollapseFlag(ACollapsed);
    }
}

void TDbDoc::SetSelDevicesCollapseFlag(bool ACollapsed)
{
    TUpdateGuard<TDbDoc> upd(*this);
    for (const auto& pCvt : m_oDevs->m_oCvts) {
        if (pCvt->DevSelected())
            pCvt->SetDevCollapseFlag(ACollapsed);
        // A port is judged by its own selection: a selected port under an unselected converter
        // changes, while a selected converter does not carry its unselected ports along.
        for (const auto& pPort : pCvt->m_oPorts)
            if (pPort->DevSelected())
                pPort->SetDevCollapseFlag(ACollapsed);
    }
}

void TDbDoc::ExpandBranchSelDevices()
{
    TUpdateGuard<TDbDoc> upd(*this);
    for (const auto& pCvt : m_oDevs->m_oCvts) {
        // A selected converter opens its whole branch, so its collapsed ports expand even when
        // they are not selected themselves.
        if (pCvt->DevSelected()) {
            pCvt->SetDevCollapseFlag(false);
            for (const auto& pPort : pCvt->m_oPorts)
                if (pPort->DevCollapsed())
                    pPort->SetDevCollapseFlag(false);
        } else {
            // Here the converter is left as it was: if it is collapsed, it stays so although a
            // selected port under it is expanded.
            for (const auto& pPort : pCvt->m_oPorts)
                if (pPort->DevSelected())
                    pPort->SetDevCollapseFlag(false);
        }
    }
}

// ---- task triggers ----

bool TDbDoc::ResetCtrTriggers(const std::function<bool(TCtrTaskTrigger&)>& AMatch)
{
    // Locals are destroyed in reverse order, so the transaction object goes first and the update
    // bracket closes after it.
    TUpdateGuard<TDbDoc> upd(*this);
    TDocTrans trans(Db());
    bool fChanged = false;
    for (int t = 0; t < m_oTasks.Count(); ++t) {
        TTask* pTask = m_oTasks[t];
        for (int i = 0; i < pTask->m_oTriggers.Count(); ++i) {
            // The list mixes trigger types; the cast gives null for those that select no
            // controller or group, and they are passed over.
            auto* pTrig = dynamic_cast<TCtrTaskTrigger*>(pTask->m_oTriggers[i]);
            if (pTrig && AMatch(*pTrig)) {
                // The trigger loses its selection but is not taken out of the list here, so the
                // index loop can simply go on.
                pTrig->SetCtr(TCtrTaskTrigger::TCtrSelType::cstNone, nullptr, nullptr);
                fChanged = true;
            }
        }
    }
    trans.Commit();
    // True means at least one trigger matched and was reset; the commit above runs either way.
    return fChanged;
}

bool TDbDoc::RemoveCtrGroupFromTasks(TCtrGroup* AGroup)
{
    // The test of AGroup matters because a trigger without a group yields null, which would equal
    // a null argument and match every such trigger.
    return ResetCtrTriggers([AGroup](TCtrTaskTrigger& T) { return T.SelGroup() == AGroup && AGroup; });
}

bool TDbDoc::RemoveCtrFromTasks(TCtrInfo* ACtrI)
{
    // The match is by address, so call this while ACtrI still identifies the controller. A null
    // argument matches nothing, as with groups.
    return ResetCtrTriggers([ACtrI](TCtrTaskTrigger& T) { return T.SelCtr() == ACtrI && ACtrI; });
}

bool TDbDoc::RemoveCtrWithStateFromTasks(TCtrIStateFlag AFlag)
{
    // Controllers must carry AFlag before this call. The null test comes first because a trigger
    // may have no controller selected.
    return ResetCtrTriggers([AFlag](TCtrTaskTrigger& T) { return T.SelCtr() && T.SelCtr()->HasState(AFlag); });
}
