#pragma once

// The rules of the settings dialog's events page over the working copy: the general event filter and
// the mask of the event kinds it lets through. The list shows the mask through TEvTypesViewData and
// is enabled only while the filter is on; every change marks the dialog modified. Main thread only.

#include "settings_dialogs/uSettingsTab.h"

#include <cstdint>
#include <vector>

class TSEventsPgData
{
public:
    explicit TSEventsPgData(ISettingsDlg& ADlg) : m_rDlg(ADlg) {}

    bool Filter() const;
    uint64_t Mask() const;
    bool ListEnabled() const { return Filter(); }

    void SetFilter(bool AValue);
    // A click on a row's check box.
    void ToggleRow(int ARow);
    // Space: the bit of every selected row inverted on its own.
    void ToggleRows(const std::vector<int>& ARows);
    // All 64 bits, also those no row shows, or none.
    void CheckAll() { SetEvents(~uint64_t(0)); }
    void UncheckAll() { SetEvents(0); }
    // The filter off and every bit set; false when they were so already.
    bool ResetToDefault();

private:
    void SetEvents(uint64_t AMask);

    ISettingsDlg& m_rDlg;
};
