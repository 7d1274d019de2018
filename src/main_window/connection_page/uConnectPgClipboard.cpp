/*
 * Turns the selection of controllers and groups into a JSON document, removes it, and rebuilds it
 * elsewhere in the group tree. Copying walks the tree recursively and shares one set of written
 * ids, so each controller appears once. Cutting walks the same tree and deletes selected groups
 * and memberships. Pasting first checks the whole payload, then clears the old selection and adds
 * groups and members, selecting them as it goes. Cutting and pasting each make their changes under
 * one TCtrGroupsChange, which has to be committed at the end.
 */
#include "main_window/connection_page/uConnectPgClipboard.h"

#include "foundation/uException.h"
#include "foundation/uJsonCheck.h"
#include "main_window/connection_page/uConnectPgGroups.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "model/uDbTypesCvtInfo.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <set>

namespace {

using TWrittenIds = std::set<uint32_t>;

// The selection is a state of the membership, not of the controller, so a controller in two groups
// can be selected in one and not in the other.
bool MemberSelected(const TCtrGroup::TCGCtr& AEntry)
{
    return AEntry.m_nState.Contains(TCGCtrState::cgcsCtrSelected);
}

// The first place to write an id keeps it; later ones are skipped. The order in which the callers
// walk the selection therefore decides where a controller ends up.
void AddId(TJSONArray& VArr, uint32_t AId, TWrittenIds& VWritten)
{
    if (VWritten.insert(AId).second)
        VArr.push_back(AId);
}

// An included group becomes an object of its own. One that is not included writes no object, and
// passes its selected subgroups and members on to the lists it was given. If A is unselected,
// holds a selected B, and B holds an unselected C, the result is B with C inside.
void WriteGroup(const TCtrGroup& AGroup, bool AIncluded, TJSONArray& VGroups, TJSONArray& VTopCtrs,
                TWrittenIds& VWritten)
{
    if (!AIncluded) {
        for (const auto& p : AGroup.m_oGroups)
            WriteGroup(*p, p->Selected(), VGroups, VTopCtrs, VWritten);
        for (const TCtrGroup::TCGCtr& e : AGroup.m_oCtrs)
            if (MemberSelected(e))
                AddId(VTopCtrs, e.m_pCtrI->m_nId, VWritten);
        return;
    }
    TJSONObject o = TJSONObject::object();
    JsonAddStr(o, "name", AGroup.m_sName, true);
    JsonAddStr(o, "comment", AGroup.m_sDescription, true);
    JsonAddBool(o, "collapsed", AGroup.Collapsed());
    if (AGroup.GroupCount() > 0) {
        TJSONArray aChildren = TJSONArray::array();
        // Subgroups of an included group are written whether or not they are selected themselves,
        // while controllers are written only when their membership is selected.
        for (const auto& p : AGroup.m_oGroups)
            WriteGroup(*p, true, aChildren, VTopCtrs, VWritten);
        o["ctrGroups"] = std::move(aChildren);
    }
    // The list is written whenever the group has members, so it is empty if none of them is
    // selected or their ids were written earlier.
    if (AGroup.CtrCount() > 0) {
        TJSONArray aCtrs = TJSONArray::array();
        for (const TCtrGroup::TCGCtr& e : AGroup.m_oCtrs)
            if (MemberSelected(e))
                AddId(aCtrs, e.m_pCtrI->m_nId, VWritten);
        o["ctrs"] = std::move(aCtrs);
    }
    VGroups.push_back(std::move(o));
}

// Deletes the selected parts of a group that itself stays. Both loops run from the end, because a
// deletion shifts only the entries behind it and the indices still to come remain right.
void CleanGroup(TCtrGroup& AGroup)
{
    for (int i = AGroup.GroupCount() - 1; i >= 0; --i) {
        if (AGroup.Group(i)->Selected())
            AGroup.DeleteGroup(i);
        else
            CleanGroup(*AGroup.Group(i));
    }
    for (int i = AGroup.CtrCount() - 1; i >= 0; --i)
        if (MemberSelected(AGroup.m_oCtrs[size_t(i)]))
            AGroup.DeleteCtr(i);
}

// Finds the controller for an id of the payload. It gives null for an item that is not an unsigned
// number, without a document, or for an unknown id; the callers skip such items, so pasting
// creates no controllers.
TCtrInfo* PayloadCtr(const TJSONValue& AItem)
{
    uint32_t nId = 0;
    if (!JsonTryGetUInt(&AItem, nId) || !g_pDbDoc)
        return nullptr;
    return g_pDbDoc->GetCtrInfo(nId);
}

void SelectMember(TCtrGroup& AGroup, int AIdx)
{
    AGroup.m_oCtrs[size_t(AIdx)].m_nState.Include(TCGCtrState::cgcsCtrSelected);
}

// The functions here are not members of the page, so the texts are looked up explicitly in its
// translation context.
QString TrCtrsPaste(const char* AText)
{
    return QCoreApplication::translate("TfmConnectPg", AText);
}

// A controller of the payload is named by its 32-bit id.
QString CtrIdsFault(const TJSONValue& AObj)
{
    return JsonListFault(AObj, "ctrs", false, {TrCtrsPaste("controller %1")}, [](const TJSONValue& AId) {
        return JsonValueFault(AId, JsonNumberMember("ctrs", 0, kJsonUInt32Max));
    });
}

// Returns the first fault found, or an empty text. It checks the group's own members, then its
// controller ids, then its subgroups by passing itself on, so the whole depth is checked before
// anything is pasted.
QString GroupFault(const TJSONValue& AGroup)
{
    if (QString s = JsonMembersFault(AGroup, {JsonTextMember("name", true), JsonTextMember("comment"),
                                              JsonBoolMember("collapsed")});
        !s.isEmpty())
        return s;
    if (QString s = CtrIdsFault(AGroup); !s.isEmpty())
        return s;
    return JsonListFault(AGroup, "ctrGroups", false, {TrCtrsPaste("group %1"), "name"}, &GroupFault);
}

// Finds each group by name among the children of AParent, or at the top level when that is null,
// and creates it if there is none. Subgroups and controllers are then added to whichever group was
// found or made.
void PasteGroups(const TJSONValue& AArr, TCtrGroup* AParent, int AInsertIdx)
{
    for (const TJSONValue& item : AArr) {
        QString sName;
        if (!item.is_object() || !JsonTryGetStr(item, "name", sName))
            continue;
        QString sComment;
        JsonTryGetStr(item, "comment", sComment);
        bool fCollapsed = false;
        JsonTryGetBool(item, "collapsed", fCollapsed);
        TCtrGroupList& rList = g_pDocDevices->GroupListOf(AParent);
        const int nFound = AParent ? AParent->FindGroupByName(sName) : g_pDbDoc->FindCtrGroupByName(sName);
        TCtrGroup* pGroup = nFound >= 0 ? rList[size_t(nFound)].get() : nullptr;
        if (!pGroup) {
            pGroup = g_pDocDevices->NewCtrGroup(sName, sComment, fCollapsed, AParent, AInsertIdx);
            if (fCollapsed)
                pGroup->SetCollapseFlag(true);
            // Moves on only after a new group, which keeps the order of the payload. With index 2
            // and the groups X, Y and Z, where X already exists, Y goes to 2 and Z to 3.
            if (AInsertIdx >= 0)
                ++AInsertIdx;
        }
        pGroup->SetSelected(true);
        const TJSONValue* pChildren = nullptr;
        if (JsonTryGetArray(item, "ctrGroups", pChildren))
            PasteGroups(*pChildren, pGroup, -1);
        const TJSONValue* pCtrs = nullptr;
        if (JsonTryGetArray(item, "ctrs", pCtrs))
            for (const TJSONValue& id : *pCtrs) {
                TCtrInfo* pCtr = PayloadCtr(id);
                // A controller that is already a member is passed over and stays unselected, since
                // this paste did not add it.
                if (pCtr && pGroup->IndexOfCtr(pCtr) < 0)
                    SelectMember(*pGroup, pGroup->AddCtr(pCtr));
            }
    }
}

} // namespace

TJSONObject BuildCtrsClipboardPayload()
{
    TJSONObject oInfo = TJSONObject::object();
    JsonAddStr(oInfo, "name", QStringLiteral("Brelvapp.Controllers"));
    JsonAddStr(oInfo, "version", QStringLiteral("1.0"));
    TJSONArray aCtrs = TJSONArray::array();
    TJSONArray aGroups = TJSONArray::array();
    TWrittenIds oWritten;
    // Controllers selected at the top level come first and claim their ids, so one that is also
    // selected inside a group appears only in the top list.
    if (g_pDbDoc)
        for (const TCtrInfo* p : g_pDbDoc->m_oCtrs)
            if (p->CtrSelected())
                AddId(aCtrs, p->m_nId, oWritten);
    if (g_pDocDevices)
        for (const auto& p : g_pDocDevices->m_oCtrGroups)
            WriteGroup(*p, p->Selected(), aGroups, aCtrs, oWritten);
    TJSONObject o = TJSONObject::object();
    o["info"] = std::move(oInfo);
    o["ctrs"] = std::move(aCtrs);
    o["ctrGroups"] = std::move(aGroups);
    return o;
}

void CutCopiedCtrs()
{
    if (!g_pDocDevices)
        return;
    // Opened before the first deletion and committed after the last, so that all removals form one
    // change.
    TCtrGroupsChange oChange;
    TCtrGroupList& rTop = g_pDocDevices->m_oCtrGroups;
    for (int i = int(rTop.size()) - 1; i >= 0; --i) {
        if (rTop[size_t(i)]->Selected())
            g_pDocDevices->DeleteCtrGroup(i);
        else
            CleanGroup(*rTop[size_t(i)]);
    }
    oChange.Commit();
}

// The order matters: the payload is checked, the old selection cleared, the groups pasted, then
// the loose controllers. Unless the payload is an object and both documents exist, it returns
// without a change.
void PasteCtrsClipboardPayload(const TJSONValue& APayload, const TCtrPasteTarget& ATarget)
{
    if (!APayload.is_object() || !g_pDbDoc || !g_pDocDevices)
        return;
    // A payload that does not read is pasted in none of its parts.
    QString sFault = CtrIdsFault(APayload);
    if (sFault.isEmpty())
        sFault = JsonListFault(APayload, "ctrGroups", false, {TrCtrsPaste("group %1"), "name"}, &GroupFault);
    // Thrown before the change is opened and before the selection is cleared, so a faulty payload
    // leaves both the document and the selection as they were.
    if (!sFault.isEmpty())
        throw Exception(TrCtrsPaste("Nothing is pasted; the data does not read: %1.").arg(sFault));
    TCtrGroupsChange oChange;
    // The selection is kept in several places: on groups and memberships, on controllers and on
    // ports. All are cleared, so that afterwards only what is pasted below is selected.
    g_pDbDoc->SetAllCtrGroupAndCtrSelectFlag(false);
    g_pDbDoc->ExcludeAllCtrStateFlag(TCtrIStateFlag::ctrisCtrSelected);
    for (const auto& pCvt : g_pDocDevices->m_oCvts)
        for (const auto& pPort : pCvt->m_oPorts)
            pPort->m_nCtrSelected = 0;
    const TJSONValue* pGroups = nullptr;
    if (JsonTryGetArray(APayload, "ctrGroups", pGroups))
        PasteGroups(*pGroups, ATarget.m_pParent, ATarget.m_nGroupIdx);
    const TJSONValue* pCtrs = nullptr;
    // Loose controllers are pasted only into a group. At the top level there is no membership to
    // add, so the list is ignored.
    if (TCtrGroup* pParent = ATarget.m_pParent; pParent && JsonTryGetArray(APayload, "ctrs", pCtrs)) {
        int nIdx = ATarget.m_nCtrIdx;
        for (const TJSONValue& id : *pCtrs) {
            TCtrInfo* pCtr = PayloadCtr(id);
            if (!pCtr || pParent->IndexOfCtr(pCtr) >= 0)
                continue;
            // A negative index appends. Otherwise the index advances only after an insertion: with
            // index 1 and ids 7, 8 and 9, where 8 is already a member, 7 goes to 1 and 9 to 2.
            if (nIdx < 0) {
                SelectMember(*pParent, pParent->AddCtr(pCtr));
            } else {
                pParent->InsertCtr(nIdx, pCtr);
                SelectMember(*pParent, nIdx);
                ++nIdx;
            }
        }
    }
    oChange.Commit();
}
