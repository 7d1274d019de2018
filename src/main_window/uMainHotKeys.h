#pragma once

// The main window's registered global hot keys: slot i holds the shortcut registered with the hot-key
// id i + 1 (0 = a free slot). A shortcut that several action kinds flag global is registered once; a
// slot freed by an unregistration is reused by the next new registration. Plain logic: registering
// goes through the functions the caller passes. Main thread only.

#include "foundation/uGuiTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

class TGlobalHotKeySlots
{
public:
    // Registers AShortCut under AId; false when the system refuses (the slot then stays free).
    using TRegister = std::function<bool(int AId, uint16_t AShortCut)>;
    using TUnregister = std::function<void(int AId)>;

    // Brings the registrations in step with AShortcuts while AActive; unregisters everything otherwise.
    void Update(bool AActive, const TMyShortcuts& AShortcuts, const TRegister& ARegister,
                const TUnregister& AUnregister);

    const std::vector<uint16_t>& Slots() const { return m_aGHKs; }
    // The shortcut registered under AId; 0 for id 0, an id beyond the slots or a free slot.
    uint16_t ShortCutOf(int AId) const;
    // The kinds whose configured shortcut is that of hot key AId, in kind order.
    static std::vector<TMyActionKind> KindsOf(uint16_t AShortCut, const TMyShortcuts& AShortcuts);
    // Whether any kind flags a shortcut global.
    static bool AnyGlobal(const TMyShortcuts& AShortcuts);

private:
    std::vector<uint16_t> m_aGHKs;
};
