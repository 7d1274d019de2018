/*
 * Computes where a dragged row lands and moves it there.
 */
#include "settings_dialogs/uSettingsCheckRows.h"

#include <algorithm>

int TSettingsCheckRows::DropTarget(int ARowUnderMouse) const
{
    if (ARowUnderMouse < 0 || ARowUnderMouse >= Count())
        return Count() - 1;
    return std::max(ARowUnderMouse, m_nFixed);
}

bool TSettingsCheckRows::Move(int AFrom, int ATarget)
{
    if (!CanDrag(AFrom) || ATarget < m_nFixed || ATarget >= Count() || ATarget == AFrom)
        return false;
    const TSettingsCheckRow r = m_aRows[size_t(AFrom)];
    m_aRows.erase(m_aRows.begin() + AFrom);
    // ATarget is the row's final position: moving row 0 of A B C D to 2 gives B C A D.
    m_aRows.insert(m_aRows.begin() + ATarget, r);
    return true;
}
