/*
 * Adds the access right to the name, base and description handled by the tree dialog rules. Two
 * parameter sets steer it: m_nParams tells what the edited departments share, m_nCurrParams what
 * will be written to them. TakeNode collects the shared right, Open settles both sets, and the
 * list methods translate between combo positions and rights through one cached list. The outcome
 * is used by NewNode or SetNodeProperties.
 */
#include "facility_pages/uFacDepDlgData.h"

#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

using TDepParam = TFacTreeDlgState::TParamId;

void AddArItems(const TFacOwnList<TAccessRight>& AList, int ALevel, std::vector<TFacDepDlgData::TArItem>& VItems)
{
    // Sorts a copy of the pointers, so the facility's own order stays as it is. The stable sort
    // keeps rights of equal name in list order.
    std::vector<TAccessRight*> aSorted(AList.begin(), AList.end());
    std::stable_sort(aSorted.begin(), aSorted.end(),
                     [](const TAccessRight* a, const TAccessRight* b) { return a->m_sName < b->m_sName; });
    for (TAccessRight* p : aSorted) {
        // Each right goes in before its children, which keeps a branch together: "Lab" at level 2
        // gets six blanks in front.
        VItems.push_back({QString(3 * ALevel, QLatin1Char(' ')) + p->m_sName, p});
        AddArItems(p->m_oARs, ALevel + 1, VItems);
    }
}

} // namespace

void TFacDepDlgData::Open()
{
    if (m_fCreateMode)
        m_pAccessRight = nullptr;
    TFacTreeDlgData::Open();
    // A new department always takes the chosen right. When edited departments differ, the first
    // one's right, still held from TakeNode, is dropped so that the list starts at "<None>".
    if (m_fCreateMode)
        m_nParams.Include(TDepParam::piAccessRight);
    else if (!m_nParams.Contains(TDepParam::piAccessRight))
        m_pAccessRight = nullptr;
    m_nCurrParams = m_nParams;
}

// Later departments are compared with the first. For rights A, B, A the first includes the
// parameter, the second excludes it, and the third does not bring it back.
void TFacDepDlgData::TakeNode(const TDepartment* ADep, bool AFirst)
{
    if (AFirst) {
        m_pAccessRight = ADep->m_pAccessRight;
        m_nParams.Include(TDepParam::piAccessRight);
    } else if (ADep->m_pAccessRight != m_pAccessRight) {
        m_nParams.Exclude(TDepParam::piAccessRight);
    }
}

std::vector<TFacDepDlgData::TArItem> TFacDepDlgData::AccessRightList() const
{
    std::vector<TArItem> aItems{{NoneText(), nullptr}};
    AddArItems(m_rFacility.m_oARs, 0, aItems);
    return aItems;
}

QStringList TFacDepDlgData::AccessRightTexts()
{
    // Rebuilds the cache that AccessRightIndex and ChooseAccessRight work on, so it has to run
    // before them and its texts must fill the combo box in this order.
    m_aArItems = AccessRightList();
    QStringList a;
    for (const TArItem& item : m_aArItems)
        a << item.m_sText;
    return a;
}

int TFacDepDlgData::AccessRightIndex() const
{
    for (size_t i = 0; i < m_aArItems.size(); ++i)
        if (m_aArItems[i].m_pRight == m_pAccessRight)
            return int(i);
    return 0;
}

void TFacDepDlgData::ChooseAccessRight(int AIndex)
{
    // An index outside the list, such as -1, leaves the current right unchanged.
    if (AIndex >= 0 && size_t(AIndex) < m_aArItems.size())
        m_pAccessRight = m_aArItems[size_t(AIndex)].m_pRight;
}

QString TFacDepDlgData::ReplacesAncestorText(const QString& AName) const
{
    return QCoreApplication::translate("TfmFacDepartmentDlg",
                                       "\"%1\" cannot be replaced: the department being edited lies within it.")
        .arg(AName);
}

const TFacDepDlgData::TNodeList& TFacDepDlgData::TopList() const
{
    return m_rFacility.m_oDeps;
}

void TFacDepDlgData::DeleteNode(TDepartment* ADep)
{
    // A nested department is in its parent's list and a top one in the facility's, so the position
    // must be taken from the same list that deletes it.
    if (TDepartment* pParent = ADep->m_pParent)
        pParent->DeleteDepartment(pParent->m_oDeps.IndexOf(ADep));
    else
        m_rFacility.DeleteDepartment(m_rFacility.m_oDeps.IndexOf(ADep));
}

void TFacDepDlgData::SetAllSelected(bool ASelected)
{
    m_rFacility.SetAllDepSelectFlag(ASelected);
}

TDepartment* TFacDepDlgData::NewNode()
{
    return m_rFacility.NewDepartment(m_sName, m_sDescription, false, m_pParentItem, m_pAccessRight, -1);
}

void TFacDepDlgData::SetNodeProperties(TDepartment* ADep, const QString& AName, TDepartment* AParent,
                                       const QString& ADescription)
{
    // Unless the parameter is included, a department is handed its own right back: departments
    // with rights A and B keep A and B.
    ADep->SetProperties(AName, AParent,
                        m_nCurrParams.Contains(TDepParam::piAccessRight) ? m_pAccessRight : ADep->m_pAccessRight,
                        ADescription);
}
