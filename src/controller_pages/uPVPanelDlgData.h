#pragma once

// The rules of "Photo verification panel properties" without its widgets: the panel's event mask and
// direction mask being edited, the rows of the event list toggling their kinds, the direction choice
// ("Any", "Entry", "Exit") read from and written into the direction mask, and the check before OK.
// Main thread only.

#include <QString>

#include <cstdint>
#include <vector>

class TPVPanelDlgData
{
public:
    enum TDirect : int
    {
        dAny,
        dEntry,
        dExit
    };

    uint64_t m_nEventMask = 0;
    uint32_t m_nDirectMask = 3;

    // "Entry" for the mask's low bits 1, "Exit" for 2, else "Any".
    TDirect Direct() const;
    // 1 for "Entry", 2 for "Exit", 3 for "Any".
    void SetDirect(TDirect ADirect);
    // The kind of each row flipped on its own.
    void ToggleRows(const std::vector<int>& ARows);
    // All 64 bits, or none.
    void CheckAll(bool ACheck) { m_nEventMask = ACheck ? ~uint64_t(0) : 0; }
    // Empty when OK may close the dialog, else the error to show ("Need to select the events.").
    QString CheckError() const;
};
