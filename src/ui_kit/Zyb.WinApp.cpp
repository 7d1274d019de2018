/*
 * Holds the event lock counter, a column lookup by tag and the timed text buffer for searching a
 * list by typing.
 */
#include "ui_kit/Zyb.WinApp.h"

#include <QApplication>
#include <QDateTime>

#include <algorithm>

int g_nLockCtrlEvents = 0;

void TVirtualListViewData::UpdateAllView()
{
    if (OnUpdateAllView)
        OnUpdateAllView(this);
}

int FindColumnByTag(const TListColumns& AColumns, int ATag)
{
    for (size_t i = 0; i < AColumns.size(); ++i)
        if (AColumns[i].m_nTag == ATag)
            return int(i);
    return -1;
}

bool TTypeAhead::Add(const QString& AKeys, int AFocused, int ACount, int& VStart)
{
    if (AKeys.isEmpty() || ACount <= 0)
        return false;
    const qint64 nNow = QDateTime::currentMSecsSinceEpoch();
    const bool fGoOn = nNow - m_nTime <= QApplication::keyboardInputInterval();
    m_nTime = nNow;
    m_sText = fGoOn ? m_sText + AKeys : AKeys;
    // With row 4 focused, a new text searches from row 5 and a growing one from row 4; past the
    // last row the clamp stays on it.
    VStart = !fGoOn || AFocused < 0 ? AFocused + 1 : AFocused;
    VStart = std::clamp(VStart, 0, ACount - 1);
    return true;
}
