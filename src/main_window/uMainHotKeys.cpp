/*
 * Keeps a table of registered hot keys in step with the configured shortcuts and touches only
 * those that differ. Update counts the kinds wanting each shortcut already held, registers new
 * ones in free slots, then unregisters the unwanted ones and trims the free tail. The look-ups
 * lead from an id to its shortcut and from a shortcut to its action kinds.
 */
#include "main_window/uMainHotKeys.h"

#include <map>

void TGlobalHotKeySlots::Update(bool AActive, const TMyShortcuts& AShortcuts, const TRegister& ARegister,
                                const TUnregister& AUnregister)
{
    if (!AActive) {
        for (size_t i = 0; i < m_aGHKs.size(); ++i)
            if (m_aGHKs[i] != 0)
                AUnregister(int(i) + 1);
        m_aGHKs.clear();
        return;
    }
    // Held shortcuts start at 0; one still at 0 after the registration loop is no longer wanted by
    // any global kind.
    std::map<uint16_t, int> uses; // shortcut -> kinds wanting it
    for (uint16_t sc : m_aGHKs)
        if (sc != 0)
            uses[sc] = 0;
    size_t nPos = 0;
    for (const TMyShortcut& kind : AShortcuts.a) {
        if (!kind.m_fGlobal || kind.m_nHK == 0)
            continue;
        if (const auto it = uses.find(kind.m_nHK); it != uses.end()) {
            ++it->second;
            continue;
        }
        // The search need not restart, as no slot is freed during this loop. With slots {5, 0, 7}
        // a new shortcut takes slot 1 and gets id 2.
        while (nPos < m_aGHKs.size() && m_aGHKs[nPos] != 0)
            ++nPos;
        if (nPos == m_aGHKs.size())
            m_aGHKs.push_back(0);
        if (ARegister(int(nPos) + 1, kind.m_nHK)) {
            m_aGHKs[nPos] = kind.m_nHK;
            uses[kind.m_nHK] = 1;
        }
    }
    size_t nUsed = 0;
    for (size_t i = 0; i < m_aGHKs.size(); ++i) {
        if (m_aGHKs[i] == 0)
            continue;
        if (uses[m_aGHKs[i]] == 0) {
            AUnregister(int(i) + 1);
            m_aGHKs[i] = 0;
        } else {
            // Only the free tail is cut, because ids depend on positions: {5, 0, 7} keeps three
            // slots, {5, 0, 0} shrinks to one.
            nUsed = i + 1;
        }
    }
    m_aGHKs.resize(nUsed);
}

uint16_t TGlobalHotKeySlots::ShortCutOf(int AId) const
{
    if (AId <= 0 || size_t(AId) > m_aGHKs.size())
        return 0;
    return m_aGHKs[size_t(AId) - 1];
}

std::vector<TMyActionKind> TGlobalHotKeySlots::KindsOf(uint16_t AShortCut, const TMyShortcuts& AShortcuts)
{
    std::vector<TMyActionKind> kinds;
    // 0 means no shortcut; without this test it would match the kinds that have none configured.
    if (AShortCut == 0)
        return kinds;
    for (size_t i = 0; i < AShortcuts.a.size(); ++i)
        if (AShortcuts.a[i].m_nHK == AShortCut)
            kinds.push_back(static_cast<TMyActionKind>(i));
    return kinds;
}

bool TGlobalHotKeySlots::AnyGlobal(const TMyShortcuts& AShortcuts)
{
    for (const TMyShortcut& kind : AShortcuts.a)
        if (kind.m_fGlobal && kind.m_nHK != 0)
            return true;
    return false;
}
