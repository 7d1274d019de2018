/*
 * Holds the data behind the dialog that creates a controller group or edits the selected ones.
 * Prepare fills the fields from the selection and records which parameters all groups share, the
 * dialog changes them, and Apply checks them and writes them to the document. A name clash is
 * settled through OnConfirmReplace before the document update opens. The group pointers belong to
 * the document, so they are valid only while their groups exist.
 */
#include "main_window/connection_page/uCtrGroupDlgData.h"

#include "foundation/uFormat.h"
#include "model/uDbDocDevices.h"
#include "model/uDbTypesCtrGroup.h"
#include "storage/uDbDoc.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString GroupDlgTr(const char* AText)
{
    return QCoreApplication::translate("TfmCtrGroupDlg", AText);
}

// Lists each group directly before its subgroups, with two more spaces of indent per level.
// Sorting is done on a copy of the pointers, so the document's own order is untouched.
void AddGroupListItems(const TCtrGroupList& AList, const QString& APrefix,
                       std::vector<TCtrGroupDlgData::TParentItem>& VItems)
{
    std::vector<TCtrGroup*> aSorted;
    for (const auto& p : AList)
        aSorted.push_back(p.get());
    std::stable_sort(aSorted.begin(), aSorted.end(),
                     [](const TCtrGroup* a, const TCtrGroup* b) { return a->m_sName < b->m_sName; });
    for (TCtrGroup* p : aSorted) {
        VItems.push_back({APrefix + p->m_sName, p});
        if (p->GroupCount() > 0)
            AddGroupListItems(p->m_oGroups, APrefix + QStringLiteral("  "), VItems);
    }
}

} // namespace

std::vector<TCtrGroup*> TCtrGroupDlgData::SelectedGroups() const
{
    std::vector<TCtrGroup*> a;
    if (g_pDocDevices)
        TDbDoc::_EnumAllCtrGroups(g_pDocDevices->m_oCtrGroups, [&a](TCtrGroup* p) {
            if (p->Selected())
                a.push_back(p);
            return true;
        });
    return a;
}

// In edit mode the first selected group supplies the values, and each later one removes the
// parameters in which it differs. Groups "A" and "B" under one parent with equal descriptions
// leave piParent and piDescription, and the name is cleared.
void TCtrGroupDlgData::Prepare()
{
    using P = TParamId;
    if (!m_fCreateMode) {
        m_nItemCount = 0;
        for (TCtrGroup* p : SelectedGroups()) {
            if (++m_nItemCount == 1) {
                m_sName = p->m_sName;
                m_pParentGroup = p->m_pParent;
                m_sDescription = p->m_sDescription;
                m_nParams = TParamIds{P::piName, P::piParent, P::piDescription};
                continue;
            }
            if (p->m_sName != m_sName)
                m_nParams.Exclude(P::piName);
            if (p->m_pParent != m_pParentGroup)
                m_nParams.Exclude(P::piParent);
            if (p->m_sDescription != m_sDescription)
                m_nParams.Exclude(P::piDescription);
        }
    }
    // In create mode m_nParams comes from the caller and says which preset values to keep. The
    // clearing must therefore come before the set is filled with all three parameters below.
    if (!m_nParams.Contains(P::piName))
        m_sName.clear();
    if (!m_nParams.Contains(P::piParent))
        m_pParentGroup = nullptr;
    if (!m_nParams.Contains(P::piDescription))
        m_sDescription.clear();
    if (m_fCreateMode) {
        m_nItemCount = 1;
        m_nParams = TParamIds{P::piName, P::piParent, P::piDescription};
    }
    m_nCurrParams = m_nParams;
}

// An empty result means that the name is acceptable.
QString TCtrGroupDlgData::NameError(const QString& AName)
{
    if (AName.isEmpty())
        return GroupDlgTr("The field must be filled in.");
    if (AName.contains(u'\\'))
        return GroupDlgTr("Wrong name. The '\\' character is not allowed in the name.");
    return {};
}

// Looks only among the direct children of the chosen parent, or among the top-level groups when it
// is null. ASelf is left out so that a group does not clash with itself.
TCtrGroup* TCtrGroupDlgData::FindSameName(const TCtrGroup* ASelf) const
{
    if (!g_pDocDevices || !g_pDbDoc)
        return nullptr;
    const int nIdx = m_pParentGroup ? m_pParentGroup->FindGroupByName(m_sName) : g_pDbDoc->FindCtrGroupByName(m_sName);
    if (nIdx < 0)
        return nullptr;
    TCtrGroup* p = g_pDocDevices->GroupListOf(m_pParentGroup)[size_t(nIdx)].get();
    return p == ASelf ? nullptr : p;
}

// With no handler set, the replacement counts as confirmed.
bool TCtrGroupDlgData::ConfirmReplace() const
{
    return !OnConfirmReplace ||
           OnConfirmReplace(Format(GroupDlgTr("\"%s\" is already in the list. Replace it?"), {m_sName}));
}

bool TCtrGroupDlgData::Apply()
{
    if (!g_pDocDevices || !g_pDbDoc)
        return false;
    // When several groups are edited each keeps its own name, so the name field is not checked.
    const bool fOne = m_fCreateMode || m_nItemCount == 1;
    if (fOne) {
        const QString sError = NameError(m_sName);
        if (!sError.isEmpty()) {
            if (OnNameError)
                OnNameError(sError);
            return false;
        }
    }
    if (m_fCreateMode) {
        TCtrGroup* pOld = FindSameName(nullptr);
        if (pOld && !ConfirmReplace())
            return false;
        TDocUpdateGuard upd;
        if (pOld)
            g_pDocDevices->RemoveCtrGroup(pOld);
        // The old selection is cleared first, so that the new group ends up as the only one
        // selected.
        g_pDbDoc->SetAllCtrGroupAndCtrSelectFlag(false);
        m_pNewGroup = g_pDocDevices->NewCtrGroup(m_sName, m_sDescription, false, m_pParentGroup, -1);
        m_pNewGroup->SetSelected(true);
        // From here the object is in edit mode, and a further Apply changes the new group instead
        // of creating another.
        m_fCreateMode = false;
        m_nItemCount = 1;
        return true;
    }
    const std::vector<TCtrGroup*> aGroups = SelectedGroups();
    if (aGroups.empty())
        return true;
    if (aGroups.size() == 1) {
        TCtrGroup* pGroup = aGroups.front();
        TCtrGroup* pOld = pGroup->m_sName != m_sName ? FindSameName(pGroup) : nullptr;
        if (pOld && !ConfirmReplace())
            return false;
        TDocUpdateGuard upd;
        // The edited group leaves first: the group it replaces may be one of its ancestors.
        pGroup->SetProperties(m_sName, m_pParentGroup, m_sDescription);
        // If the edited group still lies below pOld, pOld is kept, as removing it would take the
        // edited group along.
        if (pOld && pOld != pGroup && !pGroup->IsChildOf(pOld))
            g_pDocDevices->RemoveCtrGroup(pOld);
        return true;
    }
    TDocUpdateGuard upd;
    for (TCtrGroup* p : aGroups) {
        // Only parameters in m_nCurrParams are written to all groups; for the others each group
        // gets its own current value back.
        TCtrGroup* pParent = m_nCurrParams.Contains(TParamId::piParent) ? m_pParentGroup : p->m_pParent;
        const QString sDesc = m_nCurrParams.Contains(TParamId::piDescription) ? m_sDescription : p->m_sDescription;
        p->SetProperties(p->m_sName, pParent, sDesc);
    }
    return true;
}

std::vector<TCtrGroupDlgData::TParentItem> TCtrGroupDlgData::ParentItems()
{
    std::vector<TParentItem> a;
    if (g_pDocDevices)
        AddGroupListItems(g_pDocDevices->m_oCtrGroups, QString(), a);
    return a;
}
