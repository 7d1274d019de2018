/*
 * Connects the shared tree dialog rules to the facility's areas: where they are listed, created,
 * deleted and selected.
 */
#include "facility_pages/uFacAreaDlgData.h"

#include "model/uDbTypesFacility.h"

#include <QCoreApplication>

QString TFacAreaDlgData::ReplacesAncestorText(const QString& AName) const
{
    return QCoreApplication::translate("TfmFacAreaDlg", "\"%1\" cannot be replaced: the area being edited lies within it.")
        .arg(AName);
}

const TFacAreaDlgData::TNodeList& TFacAreaDlgData::TopList() const
{
    return m_rFacility.m_oAreas;
}

// A nested area is deleted through its base area and a top one through the facility, since the
// index is valid only in the list it was looked up in.
void TFacAreaDlgData::DeleteNode(TArea* AArea)
{
    if (TArea* pParent = AArea->m_pParent)
        pParent->DeleteArea(pParent->m_oAreas.IndexOf(AArea));
    else
        m_rFacility.DeleteArea(m_rFacility.m_oAreas.IndexOf(AArea));
}

void TFacAreaDlgData::SetAllSelected(bool ASelected)
{
    m_rFacility.SetAllAreaSelectFlag(ASelected);
}

TArea* TFacAreaDlgData::NewNode()
{
    return m_rFacility.NewArea(m_sName, m_sDescription, false, m_pParentItem, -1);
}
