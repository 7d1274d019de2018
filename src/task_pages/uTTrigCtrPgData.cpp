/*
 * Builds the list of choices for the controller box and finds the row of a given choice.
 * CtrSelRecords puts "<Any>" first, then the group tree flattened by AddCtrGroups, then the
 * controllers. The records point to the document's own groups and controllers, so they are usable
 * only while those exist. FindCtrSelRec compares by kind and object, not by caption.
 */
#include "task_pages/uTTrigCtrPgData.h"

#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "model/uDbTypesCtrInfo.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using TType = TCtrSel::TType;

// The groups of one level in name order (ordinal, case counts), each followed at once by its own.
void AddCtrGroups(const TCtrGroupList& AGroups, std::vector<TCtrSelRec>& VRecs)
{
    // Sorts a list of plain pointers, so the document's own order of groups is not touched.
    std::vector<TCtrGroup*> aLevel;
    aLevel.reserve(AGroups.size());
    for (const auto& p : AGroups)
        aLevel.push_back(p.get());
    std::stable_sort(aLevel.begin(), aLevel.end(),
                     [](const TCtrGroup* a, const TCtrGroup* b) { return a->m_sName < b->m_sName; });
    // With A holding A1, and B beside A, the rows come out as A, A1, B. A name sorts only among
    // its siblings, and an empty level ends the recursion.
    for (TCtrGroup* pGroup : aLevel) {
        VRecs.push_back({{TType::cstGroup, pGroup, nullptr}, pGroup->GetPath(), TCtrSelRec::TImage::Group});
        AddCtrGroups(pGroup->m_oGroups, VRecs);
    }
}

} // namespace

TCtrSel TCtrSel::Of(const TCtrTaskTrigger& ATrigger)
{
    return {ATrigger.m_nSelType, ATrigger.SelGroup(), ATrigger.SelCtr()};
}

std::vector<TCtrSelRec> CtrSelRecords(const TDbDoc& ADoc)
{
    std::vector<TCtrSelRec> aRecs;
    aRecs.push_back({{TType::cstAllCtrs, nullptr, nullptr},
                     QCoreApplication::translate("TfmTTrigCtrPg", "<Any>"),
                     TCtrSelRec::TImage::None});
    AddCtrGroups(ADoc.Devs().m_oCtrGroups, aRecs);
    // Display names are fetched once per controller, not at each comparison of the sort.
    std::vector<std::pair<QString, TCtrInfo*>> aCtrs;
    aCtrs.reserve(ADoc.m_oCtrs.size());
    for (TCtrInfo* pCtr : ADoc.m_oCtrs)
        aCtrs.emplace_back(pCtr->GetDisplayName(), pCtr);
    // Compares names alone; controllers of the same name keep the document's order.
    std::stable_sort(aCtrs.begin(), aCtrs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [sName, pCtr] : aCtrs)
        aRecs.push_back({{TType::cstCtr, nullptr, pCtr}, sName, TCtrSelRec::TImage::Ctr});
    return aRecs;
}

int FindCtrSelRec(const std::vector<TCtrSelRec>& ARecs, const TCtrSel& ASel)
{
    if (ASel.m_nType == TType::cstNone)
        return -1;
    // Equality covers the kind and both pointers. For any controller the pointers are reset to
    // null, so that a leftover group or controller in ASel does not hide the "<Any>" row.
    const TCtrSel key = ASel.m_nType == TType::cstAllCtrs ? TCtrSel{} : ASel;
    const auto it = std::find_if(ARecs.begin(), ARecs.end(), [&](const TCtrSelRec& r) { return r.m_rSel == key; });
    return it != ARecs.end() ? int(it - ARecs.begin()) : -1;
}
