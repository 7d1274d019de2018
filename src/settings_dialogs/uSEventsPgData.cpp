/*
 * Reads and writes the filter switch and the 64-bit event mask directly in the working settings,
 * keeping no copy of its own. TEvTypesViewData::RowBit translates list rows into mask bits.
 */
#include "settings_dialogs/uSEventsPgData.h"

#include "foundation/uAppSettings.h"
#include "ui_kit/uEvTypesViewData.h"

#include <algorithm>

bool TSEventsPgData::Filter() const
{
    return m_rDlg.WorkSet().m_fCtrEventFilter;
}

uint64_t TSEventsPgData::Mask() const
{
    return m_rDlg.WorkSet().m_nCtrEventMask;
}

void TSEventsPgData::SetFilter(bool AValue)
{
    m_rDlg.WorkSet().m_fCtrEventFilter = AValue;
    m_rDlg.SetModifiedFlag(true);
}

void TSEventsPgData::ToggleRow(int ARow)
{
    SetEvents(Mask() ^ TEvTypesViewData::RowBit(ARow));
}

void TSEventsPgData::ToggleRows(const std::vector<int>& ARows)
{
    uint64_t n = Mask();
    std::vector<int> a = ARows;
    std::sort(a.rbegin(), a.rend());
    // The bits are gathered first and stored once, so the dialog is marked once; a row listed
    // twice would flip back to its old state.
    for (int nRow : a)
        n ^= TEvTypesViewData::RowBit(nRow);
    SetEvents(n);
}

bool TSEventsPgData::ResetToDefault()
{
    if (!Filter() && Mask() == ~uint64_t(0))
        return false;
    m_rDlg.WorkSet().m_fCtrEventFilter = false;
    m_rDlg.WorkSet().m_nCtrEventMask = ~uint64_t(0);
    m_rDlg.SetModifiedFlag(true);
    return true;
}

void TSEventsPgData::SetEvents(uint64_t AMask)
{
    m_rDlg.WorkSet().m_nCtrEventMask = AMask;
    m_rDlg.SetModifiedFlag(true);
}
