#pragma once

// What every tool-bar item is: the action it stands for (if any) and what it can do. Shared by the
// tool bars and the tool-bar dialog.

#include "foundation/uGuiTypes.h"

#include <cstdint>
#include <optional>

// Capabilities of a tool.
enum TMyToolCap : uint8_t
{
    mtcCheck = 0x01,         // toggles a mode (a check button)
    mtcDropDown = 0x02,      // may drop down a menu
    mtcOnce = 0x04,          // at most one per tool bar
    mtcPanel = 0x08,         // a panel, not a button
    mtcLayout = 0x10,        // separator, stretch interval or row break
    mtcTextFirst = 0x20,     // shown as a text button when first added
    mtcDropDownFirst = 0x40, // drops down when first added
};

struct TMyToolInfo
{
    std::optional<TMyActionKind> m_nAction; // none for the layout items and the unused ordinal
    uint8_t m_nCaps = 0;

    bool Has(TMyToolCap ACap) const { return (m_nCaps & ACap) != 0; }
};

// A type the program does not know (the unused ordinal or beyond the last) is not valid.
bool IsValidMyToolType(TMyToolType AType);
// The table entry of a tool; an invalid type has no action and no capability.
const TMyToolInfo& MyToolInfo(TMyToolType AType);
