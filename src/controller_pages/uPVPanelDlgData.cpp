/*
 * Translates between the dialog's choices and two bit masks, one for event kinds and one for
 * directions.
 */
#include "controller_pages/uPVPanelDlgData.h"

#include "ui_kit/uEvTypesViewData.h"

#include <QCoreApplication>

TPVPanelDlgData::TDirect TPVPanelDlgData::Direct() const
{
    // 0 and 3 both read as dAny, while SetDirect writes 3 for it.
    switch (m_nDirectMask & 3) {
    case 1:
        return dEntry;
    case 2:
        return dExit;
    default:
        return dAny;
    }
}

void TPVPanelDlgData::SetDirect(TDirect ADirect)
{
    m_nDirectMask = ADirect == dEntry ? 1 : ADirect == dExit ? 2 : 3;
}

void TPVPanelDlgData::ToggleRows(const std::vector<int>& ARows)
{
    // A row listed twice flips back.
    for (const int r : ARows)
        m_nEventMask ^= TEvTypesViewData::RowBit(r);
}

QString TPVPanelDlgData::CheckError() const
{
    return m_nEventMask != 0 ? QString() : QCoreApplication::translate("TfmPVPanelDlg", "Need to select the events.");
}
